/*
 * Gives a test a running application and a scene on top of a folder that lives as long as the
 * fixture. TempDir owns the folder, HeadlessOptions turns its path into application settings, and
 * SetUp builds the application before the scene; TearDown removes them in reverse order. Flat
 * makes simple textures as test input.
 */
#pragma once
// A headless application for engine tests: dummy video and audio drivers, software renderer,
// fixed 1/60 s step, a store and resources in a fresh temporary folder.

#include "engine/app/Application.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace EngineTest {

class TempDir {
public:
    TempDir() {
        // The process id and a random number keep test processes that run at the same time in
        // separate folders.
        std::random_device rd;
        Path = std::filesystem::temp_directory_path() /
               ("brindlemoor-engine-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(Path);
    }
    ~TempDir() {
        // With an error code, remove_all reports a failed delete without throwing; an exception
        // leaving a destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    void Write(const std::string& relative, const std::string& content) const {
        const auto file = Path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    std::filesystem::path Path;
};

inline Brindlemoor::Engine::ApplicationOptions HeadlessOptions(const std::filesystem::path& dir, int w = 540, int h = 960) {
    Brindlemoor::Engine::ApplicationOptions o;
    o.Headless = true;
    o.Width = w;
    o.Height = h;
    o.FixedDeltaTime = 1.0f / 60.0f;
    o.DataDir = dir / "data";
    o.ResourceRoot = dir / "resources";
    o.RendererDriver = "software";
    return o;
}

// A texture of one flat colour.
inline std::shared_ptr<Brindlemoor::Engine::Texture> Flat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                          std::uint8_t a = 255) {
    // Four bytes per pixel: 2 by 3 pixels take 24 bytes.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return Brindlemoor::Engine::Texture::FromPixels(w, h, std::move(px));
}

// Headless app + scene per test.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<Brindlemoor::Engine::Application>(HeadlessOptions(dir.Path, Width(), Height()));
        // On failure this leaves SetUp and gtest skips the test body; TearDown still runs, and
        // resetting the empty scene pointer does nothing.
        ASSERT_TRUE(app->Ok()) << app->InitError();
        scene = std::make_unique<Brindlemoor::Engine::Scene>();
    }
    void TearDown() override {
        scene.reset();
        app.reset();
    }
    // Override these for another window size. They are called from SetUp, not a constructor, so
    // the derived version is used.
    virtual int Width() const { return 540; }
    virtual int Height() const { return 960; }

    // Declared first, so destroyed last: the folder outlasts the application and scene that were
    // given it.
    TempDir dir;
    std::unique_ptr<Brindlemoor::Engine::Application> app;
    std::unique_ptr<Brindlemoor::Engine::Scene> scene;
};

}  // namespace EngineTest

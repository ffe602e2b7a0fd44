#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Brindlemoor::Engine;

namespace {

std::vector<std::string> g_log;

class Logger : public Component {
public:
    explicit Logger(std::string tag) : Tag(std::move(tag)) {}
    std::string Tag;
    void Awake() override { g_log.push_back(Tag + ".Awake"); }
    void Update() override { g_log.push_back(Tag + ".Update"); }
    void LateUpdate() override { g_log.push_back(Tag + ".LateUpdate"); }
    void OnDestroy() override { g_log.push_back(Tag + ".OnDestroy"); }
};

class EngineSceneTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    Scene scene;
};

TEST_F(EngineSceneTest, AwakeRunsInsideAddComponentAndUpdatesPrecedeLateUpdatesInCreationOrder) {
    GameObject* a = GameObject::Create("A");
    a->AddComponent<Logger>("a");
    EXPECT_EQ(g_log, std::vector<std::string>{"a.Awake"});
    GameObject::Create("B", a)->AddComponent<Logger>("b");
    g_log.clear();
    scene.RunUpdate();
    scene.RunLateUpdate();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

}  // namespace

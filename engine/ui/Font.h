#pragma once
// A font family found through fontconfig: regular and bold faces, opened by SDL2_ttf at each pixel
// size asked for and kept. "Arial" resolves to Liberation Sans (fonts-liberation2); when a name
// finds nothing, DejaVu Sans is used.

#include <map>
#include <memory>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace Brindlemoor::Engine {

class Font {
public:
    // The engine's built-in UI font (Liberation Sans); nullptr only when no font file exists at all.
    static Font* BuiltIn();
    // An operating-system font by family name; size is the default size (texts give their own).
    // nullptr when neither the name nor the fallback resolves to a file.
    static Font* FromOs(const std::string& familyName, int size = 32);
    // A font from files (tests, or the game's own font).
    static std::unique_ptr<Font> FromFiles(std::string regularPath, std::string boldPath, int size = 32);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& RegularPath() const { return _regular; }
    const std::string& BoldPath() const { return _bold; }
    int DefaultSize() const { return _size; }

    // fontconfig's file for a family and style ("" when nothing matched).
    static std::string Resolve(const std::string& familyName, bool bold);

    // fontconfig reads its configuration and caches (several milliseconds) on a thread of its
    // own, so the first font asked for waits less or not at all; FinishPreparing joins it
    // (before the program ends). Both may be called more than once.
    static void PrepareInBackground();
    static void FinishPreparing();

    // Engine use: the face at a pixel size (opened once, kept).
    TTF_Font* Face(int pixelSize, bool bold);

private:
    Font(std::string regular, std::string bold, int size);
    std::string _regular;
    std::string _bold;
    int _size;
    std::map<std::pair<int, bool>, TTF_Font*> _faces;
};

}  // namespace Brindlemoor::Engine

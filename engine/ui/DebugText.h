#pragma once
// Engine use: a message drawn straight onto the frame (a failed start-up), without any scene.

#include <string>

struct SDL_Renderer;

namespace Brindlemoor::Engine {

class DebugText {
public:
    static void DrawMessage(SDL_Renderer* renderer, const std::string& message);
};

}  // namespace Brindlemoor::Engine

#pragma once
// What the presentation tests share: the options they run the application with (headless, so
// dummy drivers and the software renderer, a fixed frame time, the store and the resources in
// the given folders) and a search of the scene by object name.

#include <filesystem>
#include <string>

#include "engine/app/Application.h"
#include "engine/scene/GameObject.h"

namespace Brindlemoor::Testing {

inline Engine::ApplicationOptions HeadlessGameOptions(const std::filesystem::path& storeFolder,
                                                      const std::filesystem::path& resourceRoot, int width = 540,
                                                      int height = 960, float frameTime = 1.0f / 60.0f) {
  Engine::ApplicationOptions o;
  o.Headless = true;
  o.Width = width;
  o.Height = height;
  o.FixedDeltaTime = frameTime;
  o.RendererDriver = "software";
  o.DataDir = storeFolder;
  o.ResourceRoot = resourceRoot;
  return o;
}

// Depth-first search for an object by name below root (root itself not included).
inline Engine::GameObject* FindBelow(Engine::GameObject* root, const std::string& name) {
  if (root == nullptr) return nullptr;
  for (Engine::GameObject* child : root->Children()) {
    if (child->Name() == name) return child;
    if (Engine::GameObject* hit = FindBelow(child, name)) return hit;
  }
  return nullptr;
}

}  // namespace Brindlemoor::Testing

#pragma once

namespace Brindlemoor::Presentation {

// What the HUD may ask of the game's start-up object; the bootstrap implements it, so the HUD
// never includes the bootstrap.
class IHudHost {
public:
  virtual ~IHudHost() = default;
  virtual void StartLevel(int groupId, int levelNum) = 0;
  virtual void LoadNextLevel() = 0;
  virtual void ToggleSpeedAndSave() = 0;
  virtual bool IsPaused() const = 0;
  virtual void SetPaused(bool paused) = 0;
};

}  // namespace Brindlemoor::Presentation

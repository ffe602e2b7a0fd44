#pragma once
// The world views and the HUD as the bootstrap and the input see them.

#include "presentation/hud/GameHudController.h"
#include "presentation/views/BoardRenderer.h"
#include "presentation/views/TrainView.h"
#include "presentation/views/TrayAndWarehouseView.h"
#include "presentation/views/WorkerPoolView.h"

namespace Brindlemoor::Presentation {

using BoardRendererType = BoardRenderer;
using TrainViewType = TrainView;
using WorkerPoolViewType = WorkerPoolView;
using TrayAndWarehouseViewType = TrayAndWarehouseView;
using GameHudControllerType = GameHudController;

}  // namespace Brindlemoor::Presentation

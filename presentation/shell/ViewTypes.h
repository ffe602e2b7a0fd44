#pragma once
// The world views and the HUD as the bootstrap and the input see them.

#include "presentation/shell/StandIns.h"

namespace Brindlemoor::Presentation {

using BoardRendererType = StandIn::BoardRenderer;
using TrainViewType = StandIn::TrainView;
using WorkerPoolViewType = StandIn::WorkerPoolView;
using TrayAndWarehouseViewType = StandIn::TrayAndWarehouseView;
using GameHudControllerType = StandIn::GameHudController;

}  // namespace Brindlemoor::Presentation

/*
 * Defines the id string that stands for game-controller events.
 */
#include "kite/base/events/EventListenerController.h"

namespace kite {

const std::string EventListenerController::LISTENER_ID = "__kt_controller";

} // namespace kite

#pragma once
// The stop-token waits are the utility library's, re-exported.
#include "utility/systems/StopWaits.h"

namespace engine {

using RAZoro::Orbit::Tools::Systems::CountingSemaphore;
using RAZoro::Orbit::Tools::Systems::waitFor;

}  // namespace engine

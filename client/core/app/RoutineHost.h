#pragma once
// Where managers run their per-frame routines: on the application root when it is there and active,
// otherwise on a persistent host of their own (tools and tests that run without the root).
#include "engine/core/Routine.h"

namespace engine {
class Behaviour;
}

namespace ROZazuvi {

// Null only when no host can be made (no player).
engine::Behaviour* ApplicationRoutineHost();
// Starts the routine there; false when there is no host.
bool StartOnApplicationRoot(engine::Routine routine);

}  // namespace ROZazuvi

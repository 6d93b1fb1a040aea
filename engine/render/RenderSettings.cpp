/*
 * Keeps one process-wide fog switch in a function-local static, off until setFog first turns it
 * on.
 */
#include "engine/render/RenderSettings.h"

namespace engine {

namespace {
bool& fogOn() {
    static bool on = false;
    return on;
}
}  // namespace

bool RenderSettings::fog() {
    return fogOn();
}

void RenderSettings::setFog(bool on) {
    fogOn() = on;
}

}  // namespace engine

/*
 * Binds a class whose one static function gives scripts the number 42.
 */
#include "engine/lua/Bind.h"

namespace {
struct LinkedSample {
    static int Answer() { return 42; }
};
}  // namespace

FISH_LUA_BINDINGS(LinkedSample) {
    r.beginClass<LinkedSample>("LinkedSample").staticFunction("Answer", &LinkedSample::Answer);
}

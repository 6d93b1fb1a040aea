#pragma once
// Calls into callers' callbacks (often Lua functions) from the update code: an absent callback is
// not called, and a failing one is logged with its cause while the caller goes on.
#include <exception>
#include <utility>

#include "client/core/log/DIDid.h"

namespace ROZazuvi {

template <class F, class... A>
void invokeCallback(const F& fn, A&&... args) {
    if (!fn) return;
    try {
        fn(std::forward<A>(args)...);
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
}

}  // namespace ROZazuvi

// What scripts see of the input room: the touch relay's switches, its touch records and the easing
// curves authored in the scene.
#include "client/core/input/AnimationEaseCurves.h"
#include "client/core/input/QKTouch.h"
#include "client/core/input/QKTouchSource.h"
#include "client/core/lua/SingletonBindings.h"
#include "engine/lua/Bind.h"
#include "engine/render/AnimationCurve.h"

FISH_LUA_BINDINGS(CoreInput) {
    using namespace ROZazuvi;

    r.enumeration<EGestureType>("EGestureType", {{"NoneGesture", EGestureType::NoneGesture},
                                                 {"SwipeGesture", EGestureType::SwipeGesture},
                                                 {"CancelGesture", EGestureType::CancelGesture},
                                                 {"AcquisitionGesture", EGestureType::AcquisitionGesture}});
    // The relay hands scripts its own record by reference; one made here is the script's.
    r.beginClass<QKTouch>("QKTouch")
        .constructor<>()
        .field("Index", &QKTouch::Index)
        .field("Position", &QKTouch::Position)
        .field("Delta", &QKTouch::Delta)
        .field("Gesture", &QKTouch::Gesture)
        .field("Phase", &QKTouch::Phase);

    auto relay = r.beginClass<QKTouchSource, engine::Behaviour>("QKTouchSource");
    bindComponentSingleton(relay)
        .field("Enable", &QKTouchSource::Enable)
        .field("EnableRemote", &QKTouchSource::EnableRemote);

    // Curves are values (the engine binds them): reading one gives a copy, and a script replaces a
    // curve by assigning one.
    r.beginClass<AnimationEaseCurves, engine::Behaviour>("AnimationEaseCurves")
        .field("animCurve1", &AnimationEaseCurves::animCurve1)
        .field("animCurve2", &AnimationEaseCurves::animCurve2)
        .field("animCurve3", &AnimationEaseCurves::animCurve3);
}

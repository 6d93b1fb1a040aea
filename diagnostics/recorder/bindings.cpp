// What scripts reach of the load recorder: attaching it to a host object and marking milestones.
#include <optional>
#include <string>

#include "diagnostics/recorder/RuntimeLoadRecorder.h"
#include "engine/core/GameObject.h"
#include "engine/lua/Bind.h"

FISH_LUA_BINDINGS(DiagnosticsRecorder) {
    using ROZazuvi::RuntimeLoadRecorder;
    r.beginClass<RuntimeLoadRecorder, engine::Behaviour>("RuntimeLoadRecorder")
        .staticFunction("EnsureStarted",
                        [](engine::GameObject* host) { RuntimeLoadRecorder::EnsureStarted(host); })
        .staticFunction("MarkOptimizationMilestone", [](std::optional<std::string> tag) {
            if (tag) RuntimeLoadRecorder::MarkOptimizationMilestone(*tag);
        });
}

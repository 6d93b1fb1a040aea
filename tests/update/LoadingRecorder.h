#pragma once
// What the update-flow tests record of a run, as texts: the analytics rows ("event key=value ...")
// and the loading screen's pause and prompt events ("pause true", "prompt <text>").
#include <string>
#include <variant>
#include <vector>

#include "client/core/app/ClientServices.h"
#include "client/core/app/EventManager.h"

namespace ROZazuvi::updatetest {

inline std::string analyticsText(const AnalyticsValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    return std::to_string(std::get<float>(v));
}

inline void recordAnalytics(std::vector<std::string>& rows) {
    ClientServices::current().ThinkTrack = [&rows](const std::string& event,
                                                   const AnalyticsProperties& props) {
        std::string row = event;
        for (const auto& [k, v] : props) row += " " + k + "=" + analyticsText(v);
        rows.push_back(row);
    };
}

// The handlers are tied to `owner`, which removes them with its other events.
inline void recordPausesAndPrompts(const void* owner, std::vector<std::string>& events) {
    auto& bus = EventManager::Instance();
    bus.AddEvent(RIDizadAdiv::LOADING_PAUSE, EventHandler<bool>::Of(owner, "pause", [&events](bool on) {
                     events.push_back(std::string("pause ") + (on ? "true" : "false"));
                 }));
    bus.AddEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT,
                 EventHandler<std::string>::Of(
                     owner, "prompt", [&events](std::string t) { events.push_back("prompt " + t); }));
}

}  // namespace ROZazuvi::updatetest

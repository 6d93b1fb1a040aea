/*
 * Owns the single adaptive-performance service, created by the first Instance call made while
 * gAvailable is true. Setting either frame-rate limit ends in apply, which hands the smaller one
 * to Application as its target frame rate.
 */
#include "engine/device/Device.h"

#include <algorithm>
#include <memory>

#include "engine/core/Log.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"

namespace engine {

namespace {
bool gAvailable = true;
std::unique_ptr<AdaptivePerformance>& instance() {
    static std::unique_ptr<AdaptivePerformance> p;
    return p;
}
}  // namespace

AdaptivePerformance* AdaptivePerformance::Instance() {
    // Unavailability hides the service but does not destroy it: its limits and handlers are back
    // once it is available again.
    if (!gAvailable) return nullptr;
    if (!instance()) instance() = std::make_unique<AdaptivePerformance>();
    return instance().get();
}

void AdaptivePerformance::setAvailable(bool available) {
    gAvailable = available;
}

int AdaptivePerformance::addThermalHandler(std::function<void(const ThermalMetrics&)> fn) {
    handlers_[nextHandler_] = std::move(fn);
    return nextHandler_++;
}
void AdaptivePerformance::removeThermalHandler(int id) {
    handlers_.erase(id);
}
void AdaptivePerformance::raiseThermalEvent(const ThermalMetrics& m) {
    // Walks a copy, so a handler may remove itself while it runs.
    for (auto& [id, fn] : std::map(handlers_)) runGuarded("a thermal handler", [&fn = fn, &m] { fn(m); });
}

void AdaptivePerformance::setGameLimit(int fps) {
    gameLimit_ = fps;
    apply();
}
void AdaptivePerformance::setAdaptiveTarget(int fps) {
    adaptiveTarget_ = fps;
    apply();
}
int AdaptivePerformance::appliedFrameRate() const {
    // A game limit of 60 with an adaptive target of 30 gives 30.
    return std::min(gameLimit_, adaptiveTarget_);
}
void AdaptivePerformance::apply() {
    Application::setTargetFrameRate(appliedFrameRate());
}

void resetDeviceServices() {
    // Pointers obtained from Instance are invalid from here on; the next call builds a service
    // with default limits and no handlers.
    instance().reset();
    gAvailable = true;
    Physics::setSimulationMode(SimulationMode::FixedUpdate);
    SplashScreen::setFinished(true);
    SystemInfo::resetIdentity();
    Clipboard::setText({});
}

}  // namespace engine

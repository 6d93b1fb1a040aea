/*
 * Keeps one process-wide service behind a lock, while each service guards its own values with a
 * second lock. Getters return copies, so a caller never holds a reference to values being changed.
 */
#include "platform/AdaptivePerformance.h"

namespace platform {

namespace {
struct Installed {
    std::mutex mutex;
    std::shared_ptr<AdaptivePerformance> service;
};
Installed& installed() {
    static Installed i;
    return i;
}
}  // namespace

std::shared_ptr<AdaptivePerformance> AdaptivePerformance::current() {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    // The caller shares ownership: a service replaced by install() lives on until its last user
    // lets go.
    return i.service;
}

void AdaptivePerformance::install(std::shared_ptr<AdaptivePerformance> service) {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    i.service = std::move(service);
}

ThermalMetrics AdaptivePerformance::thermalMetrics() const {
    std::lock_guard lock(mutex_);
    return thermal_;
}

void AdaptivePerformance::setThermalMetrics(const ThermalMetrics& metrics) {
    std::lock_guard lock(mutex_);
    thermal_ = metrics;
}

PerformanceFrameTiming AdaptivePerformance::frameTiming() const {
    std::lock_guard lock(mutex_);
    return timing_;
}

void AdaptivePerformance::setFrameTiming(const PerformanceFrameTiming& timing) {
    std::lock_guard lock(mutex_);
    timing_ = timing;
}

}  // namespace platform

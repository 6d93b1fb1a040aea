#pragma once
// The records of the "ActionEnd" notification through which action clips tell the staged player that
// an action ended, and the wall clock they are stamped with.
#include <cstdint>
#include <string>

#include "engine/timeline/Graph.h"

namespace RAZoro::Timeline {

class TimelineNotification : public engine::INotification {
public:
    explicit TimelineNotification(std::string notificationId) : id_(std::move(notificationId)) {}
    std::string id() const override { return id_; }

private:
    std::string id_;
};

struct ActionNotifyContext {
    int64_t endTime = 0;  // UTC Unix milliseconds at which the clip's end was crossed
    std::string actionName;
    bool pauseOnExit = false;
    double playableTime = 0, duration = 0, frameDelta = 0;
    bool seekOccurred = false, isEvaluate = false;
};

// The current UTC time in Unix milliseconds.
int64_t UtcNowMilliseconds();

}  // namespace RAZoro::Timeline

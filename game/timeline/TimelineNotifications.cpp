/*
 * Reads the system clock as whole milliseconds since the epoch, dropping any fraction.
 */
#include "game/timeline/TimelineNotifications.h"

#include <chrono>

namespace RAZoro::Timeline {

int64_t UtcNowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace RAZoro::Timeline

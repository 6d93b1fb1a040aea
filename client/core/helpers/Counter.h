#pragma once
// Running count toward a period; the period -1 never fills.

namespace ROZazuvi {

class Counter {
public:
    explicit Counter(float period = 0) : period(period) {}

    void SetPeriod(float p) { period = p; }
    void SetPause(bool p) { pause = p; }
    bool IsFull() const { return period != -1 && period <= counter; }
    void Reset(bool full) { counter = full ? period : 0; }
    // Adds unless paused; true once full. A period of -1 never changes.
    bool IncCounter(float amount) {
        if (period == -1) return false;
        if (!pause) counter += amount;
        return period <= counter;
    }
    // Takes away unless paused; true once empty.
    bool DecCounter(float amount) {
        if (period == -1 || pause) return false;
        counter = amount >= counter ? 0 : counter - amount;
        return counter == 0;
    }

    float counter = 0;
    float period = 0;
    bool pause = false;
};

}  // namespace ROZazuvi

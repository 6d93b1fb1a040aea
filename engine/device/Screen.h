/*
 * Keeps the display's properties in one static State shared by the whole program and reached
 * through s(). Setters store values unchecked and notify nobody, so whoever needs a new value has
 * to read it again.
 */
#pragma once
// The display the player draws to.
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class ScreenOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};

class SleepTimeout {
public:
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

struct RefreshRate {
    unsigned numerator = 60;
    unsigned denominator = 1;
    // 60000 over 1001 gives about 59.94; a zero denominator gives 0 instead of a division by zero.
    double value() const { return denominator ? double(numerator) / denominator : 0.0; }
};

class Screen {
public:
    static int width() { return s().width; }
    static int height() { return s().height; }
    static void setResolution(int w, int h) {
        s().width = w;
        s().height = h;
    }
    // No setter exists, so this stays at the 320 from State.
    static float dpi() { return s().dpi; }
    static RefreshRate refreshRate() { return s().refresh; }
    static void setRefreshRate(RefreshRate r) { s().refresh = r; }
    static int sleepTimeout() { return s().sleepTimeout; }
    static void setSleepTimeout(int v) { s().sleepTimeout = v; }
    // A safe area of zero width counts as unset and the whole display is returned, {0, 0, 1920,
    // 1080} at the start size. Once set, it is kept as given and does not follow setResolution.
    static Rect safeArea() {
        return s().safeArea.width > 0 ? s().safeArea : Rect{0, 0, float(s().width), float(s().height)};
    }
    static void setSafeArea(Rect r) { s().safeArea = r; }
    // The reference is to the shared vector, so its contents change with the next setCutouts or
    // reset.
    static const std::vector<Rect>& cutouts() { return s().cutouts; }
    static void setCutouts(std::vector<Rect> c) { s().cutouts = std::move(c); }
    static ScreenOrientation orientation() { return s().orientation; }
    static void setOrientation(ScreenOrientation o) { s().orientation = o; }
    static void reset() { s() = State{}; }

private:
    struct State {
        int width = 1920, height = 1080;
        float dpi = 320;
        RefreshRate refresh{};
        int sleepTimeout = SleepTimeout::SystemSetting;
        Rect safeArea{};
        std::vector<Rect> cutouts;
        ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    };
    static State& s() {
        static State st;
        return st;
    }
};

}  // namespace engine

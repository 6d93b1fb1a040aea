#pragma once
// Touches, mouse and keys as the current frame sees them. Tests and the platform inject events; the
// player applies them at the start of the next frame.
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position{0, 0};
    Vector2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

enum class KeyCode { None = 0, Escape = 27, Space = 32, Return = 13, Backspace = 8, A = 97, Z = 122 };

class Input {
public:
    static int touchCount() { return static_cast<int>(s().touches.size()); }
    static Touch GetTouch(int index) { return s().touches.at(static_cast<size_t>(index)); }
    static const std::vector<Touch>& touches() { return s().touches; }
    static bool multiTouchEnabled() { return s().multiTouch; }
    static void setMultiTouchEnabled(bool v) { s().multiTouch = v; }
    static bool touchSupported() { return true; }

    static Vector3 mousePosition() { return s().mouse; }
    static bool GetMouseButton(int button) { return button >= 0 && button < 3 && s().held[button]; }
    static bool GetMouseButtonDown(int button) { return button >= 0 && button < 3 && s().down[button]; }
    static bool GetMouseButtonUp(int button) { return button >= 0 && button < 3 && s().up[button]; }
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);

    // --- injection: takes effect at the next frame's input step ---
    // The touches of the next frame (as the device reports them, phases included).
    static void injectTouches(std::vector<Touch> touches);
    static void injectMouseMove(Vector3 position);
    static void injectMouseButton(int button, bool pressed);
    static void injectKey(KeyCode key, bool pressed);
    // Presses and releases a key within the next frame (one "down" frame).
    static void injectKeyTap(KeyCode key);

private:
    friend class Player;
    static void beginFrame();
    static void reset();
    struct State {
        std::vector<Touch> touches, pendingTouches;
        bool touchesPending = false;
        bool multiTouch = true;
        Vector3 mouse{0, 0, 0}, pendingMouse{0, 0, 0};
        bool mousePending = false;
        bool held[3] = {false, false, false}, down[3] = {false, false, false}, up[3] = {false, false, false};
        std::vector<std::pair<int, bool>> pendingButtons;
        std::vector<int> keysHeld, keysDown, keysUp;
        std::vector<std::pair<int, bool>> pendingKeys;
    };
    static State& s();
};

}  // namespace engine

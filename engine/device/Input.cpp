/*
 * Collects injected events in a pending part of the state and turns them into the current frame's
 * view in beginFrame. The query functions read only that view, so an injected event stays
 * invisible until the next beginFrame.
 */
#include "engine/device/Input.h"

#include <algorithm>

namespace engine {

Input::State& Input::s() {
    static State st;
    return st;
}

namespace {
bool has(const std::vector<int>& v, int k) {
    return std::find(v.begin(), v.end(), k) != v.end();
}
}  // namespace

bool Input::GetKeyDown(KeyCode key) {
    return has(s().keysDown, static_cast<int>(key));
}
bool Input::GetKey(KeyCode key) {
    return has(s().keysHeld, static_cast<int>(key));
}
bool Input::GetKeyUp(KeyCode key) {
    return has(s().keysUp, static_cast<int>(key));
}

void Input::injectTouches(std::vector<Touch> touches) {
    // Replaces rather than appends: of several calls before a frame, only the last one counts.
    s().pendingTouches = std::move(touches);
    s().touchesPending = true;
}
void Input::injectMouseMove(Vector3 position) {
    s().pendingMouse = position;
    s().mousePending = true;
}
void Input::injectMouseButton(int button, bool pressed) {
    s().pendingButtons.push_back({button, pressed});
}
void Input::injectKey(KeyCode key, bool pressed) {
    s().pendingKeys.push_back({static_cast<int>(key), pressed});
}
void Input::injectKeyTap(KeyCode key) {
    injectKey(key, true);
    injectKey(key, false);
}

void Input::beginFrame() {
    State& st = s();
    // Touches last one frame and are empty without a new injection, whereas the mouse keeps its
    // last position.
    st.touches = st.touchesPending ? std::move(st.pendingTouches) : std::vector<Touch>{};
    st.pendingTouches.clear();
    st.touchesPending = false;
    if (st.mousePending) st.mouse = st.pendingMouse;
    st.mousePending = false;

    for (int b = 0; b < 3; ++b) st.down[b] = st.up[b] = false;
    for (auto [b, pressed] : st.pendingButtons) {
        // Other button numbers would index outside the three-element arrays.
        if (b < 0 || b >= 3) continue;
        // Compared with the held state, so a repeated press gives no second down edge.
        if (pressed && !st.held[b]) st.down[b] = true;
        if (!pressed && st.held[b]) st.up[b] = true;
        st.held[b] = pressed;
    }
    st.pendingButtons.clear();

    st.keysDown.clear();
    st.keysUp.clear();
    // Events apply in order, so a tap puts its key in both keysDown and keysUp and leaves it not
    // held.
    for (auto [k, pressed] : st.pendingKeys) {
        bool held = has(st.keysHeld, k);
        if (pressed && !held) {
            st.keysHeld.push_back(k);
            st.keysDown.push_back(k);
        } else if (!pressed && held) {
            st.keysHeld.erase(std::find(st.keysHeld.begin(), st.keysHeld.end(), k));
            st.keysUp.push_back(k);
        }
    }
    st.pendingKeys.clear();
}

void Input::reset() {
    s() = State{};
}

}  // namespace engine

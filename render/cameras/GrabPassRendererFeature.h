#pragma once
// The render feature that grabs the screen for effects that distort what lies behind them. Effects
// register as users while they are shown; the feature instances are on while there is a user.
// Main thread only.
class GrabPassRendererFeature {
public:
    // A new instance is on when there are users already.
    GrabPassRendererFeature();
    ~GrabPassRendererFeature();
    GrabPassRendererFeature(const GrabPassRendererFeature&) = delete;
    GrabPassRendererFeature& operator=(const GrabPassRendererFeature&) = delete;

    bool isActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }

    // One more user; going from 0 to 1 switches every instance on.
    static void UseGrabPass();
    // One user fewer; going from 1 to 0 switches every instance off. The count has no floor, so each
    // call must balance a `UseGrabPass`.
    static void UseGrabPassEnd();
    static int users();

private:
    bool active_ = false;
};

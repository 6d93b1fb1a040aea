/*
 * Runs the shared lifecycle of an animation behaviour: the public calls keep its clocks and flags,
 * then hand over to underscore hooks that do nothing by default. The flags let Awake and Exit run
 * their hooks once, until Reset clears both or Replay clears the awake flag.
 */
#pragma once
// The stepping base shared by directors, stages, tracks and clips.
namespace Fishing::FishAnim {

class AnimBehaviour {
public:
    explicit AnimBehaviour(int repeat = 1) {
        // Zero or a negative repeat is ignored, which leaves the count at 1.
        if (repeat > 0) repeatCount = repeat;
    }
    virtual ~AnimBehaviour() = default;
    AnimBehaviour(const AnimBehaviour&) = delete;
    AnimBehaviour& operator=(const AnimBehaviour&) = delete;

    // One step. `time` is passed through to _Update unchanged.
    void Update(float deltaTime, float t) {
        if (isWaited) waitTime -= deltaTime;
        if (isExited || isPaused || isWaited) return;
        time += deltaTime;
        localTime += deltaTime;
        // Both clocks have already moved on, even when the condition refuses the step.
        if (CheckAdditionalCondition()) _Update(deltaTime, t);
    }
    void Awake() {
        if (isAwaked) return;
        isAwaked = true;
        _Awake();
    }
    void Exit() {
        if (isExited) return;
        isExited = true;
        _Exit();
    }
    void Reset() {
        time = 0;
        localTime = 0;
        isAwaked = false;
        isPaused = false;
        isExited = false;
        repeatIndex = 1;
        _Reset();
    }
    // Unlike Reset, this keeps the total time and isExited and calls no hook, so an exited
    // behaviour stays exited.
    void Replay() {
        localTime = 0;
        isAwaked = false;
        isPaused = false;
        ++repeatIndex;
    }
    void Waited() { isWaited = true; }
    void Play() { isPaused = false; }
    void Pause() {}
    void Stop() {}
    void Wait() {}
    void Resume() {}

    float time = 0;
    float localTime = 0;
    float waitTime = 0;
    int repeatCount = 1;
    int repeatIndex = 1;
    bool isAwaked = false;
    bool isPaused = false;
    bool isWaited = false;
    bool isWaiting = false;
    bool isExited = false;
    bool isDisposed = false;

protected:
    virtual bool CheckAdditionalCondition() { return true; }
    virtual void _Update(float /*deltaTime*/, float /*time*/) {}
    virtual void _Awake() {}
    virtual void _Exit() {}
    virtual void _Reset() {}
    virtual void BehaviourUpdate(float /*deltaTime*/, float /*time*/) {}
};

}  // namespace Fishing::FishAnim

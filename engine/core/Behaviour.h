#pragma once
// Components with an enabled switch, lifecycle hooks and routines.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {

class Behaviour;

// Handle of a started routine; empty once it has ended.
class Coroutine {
public:
    Coroutine() = default;
    bool running() const;

private:
    friend class Behaviour;
    struct Slot;
    explicit Coroutine(std::weak_ptr<Slot> s) : slot_(std::move(s)) {}
    std::weak_ptr<Slot> slot_;
};

class Behaviour : public Component {
public:
    Behaviour();
    Behaviour(const Behaviour& other);
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void setEnabled(bool value);
    // Enabled, on an object that is active in hierarchy, and awake.
    bool isActiveAndEnabled() const;

    // Starts a routine: it runs at once up to its first wait, then once per frame until it ends, its
    // object is deactivated or destroyed, or it is stopped. Not started on an inactive object.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();
    std::size_t routineCount() const;

    // Process-wide hooks dispatched by the player; public so that other layers can forward them.
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationFocus(bool /*focus*/) {}
    virtual void onApplicationQuit() {}

    // Notices about the object's place in the hierarchy and its shape, sent to every behaviour of the
    // object concerned (enabled or not, as the engine sends them); each call is guarded.
    enum class Notice {
        BeforeTransformParentChanged,  // the object is about to move under another parent
        TransformParentChanged,        // it has moved
        TransformChildrenChanged,      // its list of children changed (added, removed, reordered)
        RectTransformDimensionsChange  // its interface rectangle changed size
    };
    static void Notify(GameObject* target, Notice notice);

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onBeforeTransformParentChanged() {}
    virtual void onTransformParentChanged() {}
    virtual void onTransformChildrenChanged() {}
    virtual void onRectTransformDimensionsChange() {}

private:
    friend class GameObject;
    friend class Player;
    void attached() override;
    void runAwake();
    // Fires onEnable / onDisable when the effective state changed.
    void refreshEnabled();
    void runStart();
    // The per-frame hooks; a failure is logged and the frame goes on.
    void runUpdate();
    void runLateUpdate();
    void runFixedUpdate();
    // The process-wide hooks as the player sends them, guarded the same way.
    void runApplicationPause(bool paused);
    void runApplicationFocus(bool focus);
    void runApplicationQuit();
    void stepRoutines();
    void teardown();
    bool routineRunning() const;
    // The frame hooks the player runs over every live behaviour, in creation order. A behaviour with
    // no work in a hook (its class does not override it, it has started, it has no routines) is
    // skipped without being touched, so that a frame's cost follows the behaviours that do work.
    enum class FrameHook : uint8_t { FixedUpdate, Start, Update, LateUpdate, Routines };
    static void runFrameHook(FrameHook hook);
    uint8_t frameHooks() const;
    // Keeps the count of behaviours with routines in step after routines_ changed.
    void noteRoutines();

    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledFired_ = false;
    bool started_ = false;
    bool tornDown_ = false;
    bool listed_ = false;           // in detail::BehaviourList
    bool countedRoutines_ = false;  // counted in detail::BehaviourList::routineOwners
    std::vector<std::shared_ptr<Coroutine::Slot>> routines_;
};

using MonoBehaviour = Behaviour;

namespace detail {
// Every behaviour ever attached, in creation order; dead entries are dropped only while no walk runs.
struct BehaviourList {
    std::vector<std::shared_ptr<Life>> lives;
    // By place in `lives`: the frame hooks its behaviour has work in, worked out when a frame walk
    // first meets it (0 until then).
    std::vector<uint8_t> hooks;
    int walks = 0;
    std::size_t dead = 0;           // listed behaviours destroyed since the last compaction
    std::size_t routineOwners = 0;  // live behaviours with routines
};
BehaviourList& behaviourList();
// Drops the dead entries when they are a good part of the list (when the outermost walk ends).
void compactBehaviourList();
// A walk over the list in progress: entries keep their places until the outermost one ends.
struct BehaviourWalk {
    BehaviourList& list;
    explicit BehaviourWalk(BehaviourList& l) : list(l) { ++list.walks; }
    ~BehaviourWalk() {
        if (--list.walks == 0) compactBehaviourList();
    }
    BehaviourWalk(const BehaviourWalk&) = delete;
    BehaviourWalk& operator=(const BehaviourWalk&) = delete;
};
}  // namespace detail

// Calls fn for each live behaviour in creation order (main thread), walking the list in place:
// behaviours attached during the walk wait for the next walk, ones destroyed during it are skipped.
template <class F>
void forEachLiveBehaviour(F&& fn) {
    detail::BehaviourList& list = detail::behaviourList();
    const detail::BehaviourWalk walk(list);
    const std::size_t count = list.lives.size();
    for (std::size_t i = 0; i < count; ++i) {
        Object* obj = list.lives[i]->obj;
        if (!obj) continue;
        auto* b = static_cast<Behaviour*>(obj);
        if (b->alive()) fn(b);
    }
}

}  // namespace engine

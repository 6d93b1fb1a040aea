/*
 * Drives the lifecycle, frame hooks and routines of behaviours through one process-wide list.
 * Attaching adds an entry to that list and, on an active object, runs awake and then onEnable; the
 * per-frame walks later call start, the update hooks and the routine steps. The hooks run inside
 * guarded, so an exception is logged and the walk goes on. Flags on each behaviour record which
 * hooks have fired, and they are set before the hook is called so that re-entrant calls see the
 * new state. Walks go by index and the list is compacted only when no walk is running.
 */
#include "engine/core/Behaviour.h"

#include <algorithm>

#include "engine/async/Task.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Shared by the behaviour's routines_ and by whichever call is stepping it, while Coroutine
// handles hold it weakly. running is true while a step is on the stack; such a slot may be marked
// stopped but must stay listed until the step returns.
struct Coroutine::Slot {
    Routine routine;
    bool running = false;
    bool stopped = false;
};

// An expired slot counts as ended, so a default-constructed handle gives false as well.
bool Coroutine::running() const {
    auto s = slot_.lock();
    return s && !s->stopped && !s->routine.done();
}

namespace {
template <class F>
void guarded(const Behaviour* b, const char* hook, F&& fn) {
    try {
        fn();
    } catch (...) {
        logException(std::string(hook) + " of " + b->typeName() + " on '" + b->name() + "'",
                     std::current_exception());
    }
}

void reportRoutineError(const Behaviour* b, const Routine& r) {
    if (auto e = r.error())
        Debug::LogError("Exception in a routine of " + b->typeName() + " on '" + b->name() +
                        "': " + describeException(e));
}
}  // namespace

namespace detail {
BehaviourList& behaviourList() {
    static BehaviourList l;
    return l;
}

// Lists of 64 entries or fewer are left alone. With 100 entries, 25 dead ones are not enough (25 *
// 4 = 100, not above 100) but 26 are. Call it only when no walk is running, since it moves entries
// to new places.
void compactBehaviourList() {
    BehaviourList& list = behaviourList();
    auto& lives = list.lives;
    // A quarter dead: each compaction drops at least that many, so its cost stays bounded per entry.
    if (lives.size() <= 64 || list.dead * 4 <= lives.size()) return;
    // Live entries slide down in order, each with its hooks byte, so creation order and the
    // pairing by index both survive.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lives.size(); ++i)
        if (lives[i]->obj) {
            lives[kept] = std::move(lives[i]);
            list.hooks[kept++] = list.hooks[i];
        }
    lives.resize(kept);
    list.hooks.resize(kept);
    list.dead = 0;
}
}  // namespace detail

namespace {
// BehaviourList::hooks
constexpr uint8_t kHooksKnown = 1, kNotStarted = 2, kHasUpdate = 4, kHasLateUpdate = 8, kHasFixedUpdate = 16;
}  // namespace

Behaviour::Behaviour() = default;
// Only the enabled switch is copied. The lifecycle flags, the list membership and the routines
// start fresh, so a clone goes through its own awake and start.
Behaviour::Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}
// The list entry itself stays until compaction; here it is only counted as dead. The flags keep
// the counters right for a behaviour that was never attached or has no routines.
Behaviour::~Behaviour() {
    auto& list = detail::behaviourList();
    if (listed_) ++list.dead;
    if (countedRoutines_) --list.routineOwners;
}

// Builds the mask cached in BehaviourList::hooks. A behaviour that overrides only update and has
// not started gets 1 + 2 + 4 = 7. kHooksKnown is always set, so a computed mask differs from the 0
// of an entry not yet examined.
uint8_t Behaviour::frameHooks() const {
    uint8_t hooks = kHooksKnown | (started_ ? 0 : kNotStarted);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    // The function each hook calls for this object against the one the base class has.
    using Hook = void (*)(Behaviour*);
    // GCC lets a bound member pointer be converted to the plain function it would call, which
    // resolves the virtual override without calling it.
    auto* self = const_cast<Behaviour*>(this);
    if (reinterpret_cast<Hook>(self->*(&Behaviour::update)) != reinterpret_cast<Hook>(&Behaviour::update))
        hooks |= kHasUpdate;
    if (reinterpret_cast<Hook>(self->*(&Behaviour::lateUpdate)) !=
        reinterpret_cast<Hook>(&Behaviour::lateUpdate))
        hooks |= kHasLateUpdate;
    if (reinterpret_cast<Hook>(self->*(&Behaviour::fixedUpdate)) !=
        reinterpret_cast<Hook>(&Behaviour::fixedUpdate))
        hooks |= kHasFixedUpdate;
#pragma GCC diagnostic pop
#else
    hooks |= kHasUpdate | kHasLateUpdate | kHasFixedUpdate;  // where the compiler cannot tell
#endif
    return hooks;
}

void Behaviour::runFrameHook(FrameHook hook) {
    detail::BehaviourList& list = detail::behaviourList();
    // The Routines hook has no bit in the mask, so its walk would visit every live behaviour; the
    // owner count avoids that when no behaviour has a routine.
    if (hook == FrameHook::Routines && list.routineOwners == 0) return;
    const uint8_t need = hook == FrameHook::Start         ? kNotStarted
                         : hook == FrameHook::Update      ? kHasUpdate
                         : hook == FrameHook::LateUpdate  ? kHasLateUpdate
                         : hook == FrameHook::FixedUpdate ? kHasFixedUpdate
                                                          : 0;
    const detail::BehaviourWalk walk(list);
    // Behaviours attached meanwhile wait for the next walk; `list` may grow under a call, so its
    // entries are read by place after each.
    const std::size_t count = list.lives.size();
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t known = list.hooks[i];
        // Skips on the cached byte alone: for LateUpdate, a mask of 7 has no bit 8 and the object
        // is not touched. A byte of 0 falls through and is worked out below.
        if (need && (known & kHooksKnown) && !(known & need)) continue;
        Object* obj = list.lives[i]->obj;
        if (!obj) continue;
        auto* b = static_cast<Behaviour*>(obj);
        if (!b->alive()) continue;
        if (!(known & kHooksKnown)) {
            list.hooks[i] = b->frameHooks();
            if (need && !(list.hooks[i] & need)) continue;
        }
        switch (hook) {
            case FrameHook::FixedUpdate:
                b->runFixedUpdate();
                break;
            case FrameHook::Update:
                b->runUpdate();
                break;
            case FrameHook::LateUpdate:
                b->runLateUpdate();
                break;
            case FrameHook::Routines:
                b->stepRoutines();
                break;
            case FrameHook::Start:
                // A behaviour that is inactive or disabled does not start here; it keeps
                // kNotStarted and is tried again on the next walk.
                b->runStart();
                // Started once for good (its start may have destroyed it).
                if (list.lives[i]->obj && b->started_) list.hooks[i] &= static_cast<uint8_t>(~kNotStarted);
                break;
        }
    }
}

// Counts a behaviour once however many routines it has, and changes the total only when routines_
// turns empty or non-empty. Call it after each change to routines_.
void Behaviour::noteRoutines() {
    const bool has = !routines_.empty();
    if (has == countedRoutines_) return;
    countedRoutines_ = has;
    auto& owners = detail::behaviourList().routineOwners;
    has ? ++owners : --owners;
}

void Behaviour::attached() {
    // lives and hooks must grow together because they are matched by index.
    detail::behaviourList().lives.push_back(life());
    detail::behaviourList().hooks.push_back(0);
    listed_ = true;
    if (gameObject()->activeInHierarchy()) {
        runAwake();
        refreshEnabled();
    }
}

bool Behaviour::isActiveAndEnabled() const {
    return enabledFired_ && alive();
}

void Behaviour::setEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    refreshEnabled();
}

void Behaviour::runAwake() {
    if (awoken_ || tornDown_) return;
    awoken_ = true;
    guarded(this, "Awake", [&] { awake(); });
}

// Compares the wanted state with the last one fired, so repeated calls fire nothing. Because
// enabledFired_ flips first, an onEnable that calls setEnabled(false) gets its onDisable at once,
// nested inside it.
void Behaviour::refreshEnabled() {
    if (tornDown_) return;
    bool want = enabled_ && awoken_ && alive() && gameObject()->activeInHierarchy();
    if (want && !enabledFired_) {
        enabledFired_ = true;
        guarded(this, "OnEnable", [&] { onEnable(); });
    } else if (!want && enabledFired_) {
        enabledFired_ = false;
        guarded(this, "OnDisable", [&] { onDisable(); });
    }
}

void Behaviour::runStart() {
    if (started_ || !isActiveAndEnabled()) return;
    started_ = true;
    guarded(this, "Start", [&] { start(); });
}

void Behaviour::runUpdate() {
    if (isActiveAndEnabled() && started_) guarded(this, "Update", [&] { update(); });
}
void Behaviour::runLateUpdate() {
    if (isActiveAndEnabled() && started_) guarded(this, "LateUpdate", [&] { lateUpdate(); });
}
// Unlike update and lateUpdate this does not require started_, so fixedUpdate can run before
// start.
void Behaviour::runFixedUpdate() {
    if (isActiveAndEnabled()) guarded(this, "FixedUpdate", [&] { fixedUpdate(); });
}

void Behaviour::Notify(GameObject* target, Notice notice) {
    if (isNull(target)) return;
    // Handles: a behaviour may destroy itself or its neighbours from its notice.
    std::vector<Ref<Behaviour>> receivers;
    // Receivers are collected first because a notice may change the component list while it is
    // being delivered.
    for (Component* c : target->components())
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->tornDown_) receivers.emplace_back(b);
    for (const auto& handle : receivers) {
        Behaviour* b = handle.get();
        if (!b || b->tornDown_) continue;
        switch (notice) {
            case Notice::BeforeTransformParentChanged:
                guarded(b, "OnBeforeTransformParentChanged", [&] { b->onBeforeTransformParentChanged(); });
                break;
            case Notice::TransformParentChanged:
                guarded(b, "OnTransformParentChanged", [&] { b->onTransformParentChanged(); });
                break;
            case Notice::TransformChildrenChanged:
                guarded(b, "OnTransformChildrenChanged", [&] { b->onTransformChildrenChanged(); });
                break;
            case Notice::RectTransformDimensionsChange:
                guarded(b, "OnRectTransformDimensionsChange", [&] { b->onRectTransformDimensionsChange(); });
                break;
        }
    }
}

void Behaviour::runApplicationPause(bool paused) {
    guarded(this, "OnApplicationPause", [&] { onApplicationPause(paused); });
}
void Behaviour::runApplicationFocus(bool focus) {
    guarded(this, "OnApplicationFocus", [&] { onApplicationFocus(focus); });
}
void Behaviour::runApplicationQuit() {
    guarded(this, "OnApplicationQuit", [&] { onApplicationQuit(); });
}

// Order matters: routines stop first, then onDisable fires if onEnable had, then onDestroy. Once
// tornDown_ is set, refreshEnabled does nothing, so onDestroy cannot enable the behaviour again.
// One that never awoke gets no onDestroy.
void Behaviour::teardown() {
    if (tornDown_) return;
    StopAllCoroutines();
    if (enabledFired_) {
        enabledFired_ = false;
        guarded(this, "OnDisable", [&] { onDisable(); });
    }
    tornDown_ = true;
    if (awoken_) guarded(this, "OnDestroy", [&] { onDestroy(); });
}

Coroutine Behaviour::StartCoroutine(Routine routine) {
    if (!routine.valid()) return {};
    if (!alive() || !gameObject()->activeInHierarchy()) {
        Debug::LogError("Coroutine couldn't be started because the game object '" + name() +
                        "' is inactive!");
        return {};
    }
    auto slot = std::make_shared<Coroutine::Slot>();
    slot->routine = std::move(routine);
    // Listed before its first step, so a StopAllCoroutines call made from inside the routine
    // reaches it.
    routines_.push_back(slot);
    noteRoutines();
    slot->running = true;
    slot->routine.step();
    slot->running = false;
    // A routine that ends or is stopped during its first step is removed here, and the caller gets
    // an empty handle.
    if (slot->routine.done() || slot->stopped) {
        if (slot->routine.done()) reportRoutineError(this, slot->routine);
        auto it = std::find(routines_.begin(), routines_.end(), slot);
        if (it != routines_.end()) routines_.erase(it);
        noteRoutines();
        return {};
    }
    return Coroutine(slot);
}

void Behaviour::StopCoroutine(const Coroutine& c) {
    auto slot = c.slot_.lock();
    if (!slot) return;
    slot->stopped = true;
    if (slot->running) return;  // removed once it next suspends
    auto it = std::find(routines_.begin(), routines_.end(), slot);
    if (it != routines_.end()) routines_.erase(it);
    noteRoutines();
}

// Running slots are only marked; the call stepping them erases them after the step returns.
void Behaviour::StopAllCoroutines() {
    for (auto& s : routines_) s->stopped = true;
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& s) { return !s->running; }),
                    routines_.end());
    noteRoutines();
}

// Stopped slots can still be listed while their step is on the stack, so they are left out of the
// count.
std::size_t Behaviour::routineCount() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](auto& s) { return !s->stopped; }));
}

bool Behaviour::routineRunning() const {
    return std::any_of(routines_.begin(), routines_.end(), [](auto& s) { return s->running; });
}

void Behaviour::stepRoutines() {
    if (routines_.empty()) return;
    // The copy keeps each slot alive and the loop valid while routines start or stop others. One
    // started during this pass has already had its first step and waits for the next pass.
    auto snapshot = routines_;
    Ref<Behaviour> self(this);
    for (auto& slot : snapshot) {
        if (!self) return;
        if (slot->stopped || slot->routine.done()) continue;
        slot->running = true;
        slot->routine.step();
        slot->running = false;
        if (slot->routine.done()) reportRoutineError(this, slot->routine);
    }
    if (!self) return;
    // A slot still running belongs to a step further up the stack and is left for that call to
    // remove.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](auto& s) { return !s->running && (s->stopped || s->routine.done()); }),
                    routines_.end());
    noteRoutines();
}

}  // namespace engine

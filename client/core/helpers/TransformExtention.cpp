/*
 * Implements operations on scene transforms: searches through the hierarchy, component lookups,
 * and setters and getters for position, rotation and scale. Two maps keyed by instance id keep
 * data beside the transforms, one for hierarchy paths and one for position callbacks. The traced
 * setters ignore a null transform, log the old value, write the new one and, for positions, then
 * run the callback if asked. The callback is run only by these functions, so moving a transform
 * directly does not trigger it. The untraced functions at the end throw on a null transform and
 * neither log nor notify. The maps have no lock, so calls that use them must not overlap between
 * threads.
 */
#include "client/core/helpers/TransformExtention.h"

#include <fmt/format.h>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "client/core/helpers/GameObjectExtention.h"
#include "client/core/log/DIDid.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"

namespace ROZazuvi {

using engine::Component;
using engine::ComponentType;
using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {

// Values kept per transform, keyed by its never-reused instance id. Entries of destroyed transforms
// are swept out whenever the map has doubled since the last sweep, so it stays proportional to the
// live transforms it serves and a dropped value (a callback and what it holds) is released soon.
template <class V>
class PerTransform {
public:
    // The pointer leads into the map. Adding other entries leaves it valid, but erasing or
    // sweeping its own entry does not.
    V* find(const Transform* t) {
        auto it = map_.find(t->GetInstanceID());
        return it == map_.end() ? nullptr : &it->second.value;
    }
    void set(Transform* t, V value) {
        auto [it, inserted] =
            map_.insert_or_assign(t->GetInstanceID(), Entry{engine::Ref<Transform>(t), std::move(value)});
        // Only a new key makes the map grow, so replacing a value never needs a sweep.
        if (inserted && map_.size() >= sweepAt_) sweep();
    }
    void erase(const Transform* t) { map_.erase(t->GetInstanceID()); }

private:
    static constexpr std::size_t kMinSweep = 64;
    struct Entry {
        engine::Ref<Transform> owner;
        V value;
    };
    void sweep() {
        // The owner reference tests false once its transform is destroyed, which marks the entry
        // as dead.
        std::erase_if(map_, [](const auto& kv) { return !kv.second.owner; });
        // The next sweep waits for twice the survivors: 100 left means a sweep at 200, while 10
        // left means 64, the minimum. This spreads the cost of a sweep over many insertions.
        sweepAt_ = std::max(kMinSweep, map_.size() * 2);
    }
    std::unordered_map<int32_t, Entry> map_;
    std::size_t sweepAt_ = kMinSweep;
};

// A function-local static is built on first use, so the map is ready even for a call made during
// static initialization.
PerTransform<std::string>& msCachedHierarchys() {
    static PerTransform<std::string> m;
    return m;
}

// Shared so that a callback that replaces or clears itself keeps running to its end.
using CallbackPtr = std::shared_ptr<const TransformExtention::PositionChanged>;
PerTransform<CallbackPtr>& msPositionChangedDic() {
    static PerTransform<CallbackPtr> m;
    return m;
}

// Returns its argument so that a caller can check and use the transform in one expression; `op`
// names the rejected call in the message.
Transform* require(Transform* trans, const char* op) {
    if (engine::isNull(trans))
        throw std::invalid_argument(std::string("TransformExtention.") + op + ": transform is null");
    return trans;
}

// `current` is the value before the change, so callers have to trace before they write.
void trace(const Transform* trans, const std::string& current, const char* op, const std::string& arg) {
    if (TransformExtention::IS_SHOW_LOG) engine::Debug::LogError(trans->name() + " : " + current + op + arg);
}

void notify(Transform* trans, bool sendMessage) {
    if (!sendMessage) return;
    CallbackPtr* slot = msPositionChangedDic().find(trans);
    // Nothing runs for a transform without an entry, nor for one whose stored function is empty.
    if (!slot || !*slot || !**slot) return;
    // The slot must not be used after this copy, because the callback may erase or replace the
    // very entry it points to.
    CallbackPtr keep = *slot;
    (*keep)();
}

// Depth first, each transform before its children; stops when fn returns true.
template <class F>
Transform* findInSubtree(Transform* t, F&& fn) {
    if (fn(t)) return t;
    for (Transform* c : t->children())
        if (Transform* hit = findInSubtree(c, fn)) return hit;
    return nullptr;
}

// Same order as findInSubtree, but it visits the whole subtree. Callers rely on the order when
// several transforms share a name.
template <class F>
void forSubtree(Transform* t, F&& fn) {
    fn(t);
    for (Transform* c : t->children()) forSubtree(c, fn);
}

// Empty parts are kept: "a//b" gives "a", "" and "b", and empty text gives one empty part. The
// result therefore always has a last element. The parts are views into `text` and must not outlive
// it.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t at = text.find(sep);
        // When no separator is left, `at` is npos and substr takes the whole remainder.
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Compares the parents of `t`, nearest first, with the parts before the last one; the caller has
// already matched the last part with `t` itself.
bool ancestorsMatch(const Transform* t, const std::vector<std::string_view>& parts) {
    const Transform* p = t->parent();
    // For "a/b/c" i takes the values 1 and 0, so the parent must be "b" and the grandparent "a". A
    // single part skips the loop and matches.
    for (std::size_t i = parts.size() - 1; i-- > 0;) {
        if (!p || p->name() != parts[i]) return false;
        p = p->parent();
    }
    return true;
}

}  // namespace

// --- hierarchy, layer and search ---

void TransformExtention::SetLayer(Transform* trans, int layer) {
    // A negative layer changes nothing in the subtree. The overload taking a name passes its
    // lookup result through here, so a negative result is ignored too.
    if (engine::isNull(trans) || layer < 0) return;
    GameObject* go = trans->gameObject();
    if (go->layer() != layer) go->setLayer(layer);
    // Children are visited even when this object already had the layer, since theirs may differ.
    for (Transform* child : trans->children()) SetLayer(child, layer);
}

void TransformExtention::SetLayer(Transform* trans, const std::string& layerName) {
    SetLayer(trans, engine::LayerMask::NameToLayer(layerName));
}

void TransformExtention::SetActive(Transform* trans, bool value) {
    if (!engine::isNull(trans)) trans->gameObject()->SetActive(value);
}

Transform* TransformExtention::GetParent(Transform* trans) {
    return engine::isNull(trans) ? nullptr : trans->parent();
}

void TransformExtention::SetRoot(Transform* trans) {
    if (!engine::isNull(trans)) trans->SetParent(nullptr, true);
}

bool TransformExtention::IsParent(Transform* trans, Transform* child, bool checkDescendants) {
    if (engine::isNull(trans) || engine::isNull(child)) return false;
    return checkDescendants ? child->IsChildOf(trans) : child->parent() == trans;
}

// Matches the path from its end: "a/b" finds the first transform, depth first and at any depth
// below `trans`, that is named "b" and has a parent named "a". `trans` itself is never returned,
// but the parents compared may include it and those above it.
Transform* TransformExtention::FindChildByPath(Transform* trans, std::string_view path) {
    if (engine::isNull(trans)) return nullptr;
    const auto parts = split(path, '/');
    const std::string_view name = parts.back();
    for (Transform* child : trans->children()) {
        Transform* hit = findInSubtree(
            child, [&](const Transform* t) { return t->name() == name && ancestorsMatch(t, parts); });
        if (hit) return hit;
    }
    return nullptr;
}

// A string_view cannot be built from a null pointer, so that case throws here. The transform is
// checked first: when both are null the result is null and nothing is thrown.
Transform* TransformExtention::FindChildByPath(Transform* trans, const char* path) {
    if (engine::isNull(trans)) return nullptr;
    if (!path) throw std::invalid_argument("TransformExtention.FindChildByPath: path is null");
    return FindChildByPath(trans, std::string_view(path));
}

Transform* TransformExtention::GetChild(Transform* trans, std::string_view name) {
    // Returns null where GetChildTransformByName would throw, and keeps an empty name from
    // matching an unnamed transform.
    if (engine::isNull(trans) || name.empty()) return nullptr;
    return GetChildTransformByName(trans, name);
}

// The search starts with `trans` itself, so a transform that bears the name is returned before any
// of its children.
Transform* TransformExtention::GetChildTransformByName(Transform* trans, std::string_view name) {
    require(trans, "GetChildTransformByName");
    return findInSubtree(trans, [&](const Transform* t) { return t->name() == name; });
}

std::vector<Transform*> TransformExtention::GetChildTransformByBones(Transform* trans,
                                                                     std::string_view bones) {
    require(trans, "GetChildTransformByBones");
    // One walk builds the index, and each bone is then a single lookup. The keys are views, so
    // they hold only while the names stay unchanged.
    std::unordered_map<std::string_view, Transform*> byName;
    // Assignment overwrites, so of several transforms with one name the last visited wins, whereas
    // GetChildTransformByName returns the first.
    forSubtree(trans, [&](Transform* t) { byName[t->name()] = t; });
    std::vector<Transform*> out;
    // Element i of the result belongs to part i. A name that is not found adds a null and an error
    // line instead of shortening the list: "a;b;c" without a "b" gives a, null, c.
    for (std::string_view part : split(bones, ';')) {
        auto it = byName.find(part);
        if (it == byName.end()) {
            out.push_back(nullptr);
            DIDid::Error("[Collision][Bones]:骨骼未找到：" + trans->name() + "-" + std::string(part));
        } else {
            out.push_back(it->second);
        }
    }
    return out;
}

Transform* TransformExtention::GetFirstChild(Transform* trans) {
    return engine::isNull(trans) || trans->childCount() == 0 ? nullptr : trans->GetChild(0);
}

// The count is tested first because an empty transform would otherwise ask for child -1; with
// three children the index is 2.
Transform* TransformExtention::GetLastChild(Transform* trans) {
    return engine::isNull(trans) || trans->childCount() == 0 ? nullptr
                                                             : trans->GetChild(trans->childCount() - 1);
}

GameObject* TransformExtention::CreateChild(Transform* trans, const engine::Object* original, bool identity,
                                            bool changeLayer) {
    require(trans, "CreateChild");
    return GameObjectExtention::CreateChild(trans->gameObject(), original, identity, changeLayer, false);
}

void TransformExtention::DestroyAllChildren(Transform* trans, bool includeSelf) {
    if (engine::isNull(trans)) return;
    GameObjectExtention::DestroyAllChildren(trans->gameObject(), includeSelf);
}

std::string TransformExtention::GetHierarchy(Transform* trans, bool useCache, std::string_view seperator) {
    if (engine::isNull(trans)) return {};
    // A cached path comes back just as it was stored, without walking the parents again.
    if (useCache)
        if (const std::string* cached = msCachedHierarchys().find(trans)) return *cached;
    // The chain runs from `trans` up to the root and is read backwards, so C under B under A gives
    // "A/B/C" with "/" as the separator.
    std::vector<const Transform*> chain;
    for (const Transform* t = trans; t; t = t->parent()) chain.push_back(t);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) path += seperator;
        path += (*it)->name();
    }
    // Double quotes are dropped before the path is stored, so the call that fills the cache and
    // later ones return the same text.
    std::erase(path, '"');
    if (useCache) msCachedHierarchys().set(trans, path);
    return path;
}

Component* TransformExtention::GetComponentInChildrenByName(Transform* trans, const ComponentType& type,
                                                            std::string_view name, bool includeInactive) {
    if (engine::isNull(trans) || name.empty()) return nullptr;
    // A hit by Find settles the result: only that object is asked for the component, and the wider
    // search below is not tried if it has none.
    if (Transform* direct = trans->Find(name)) return direct->gameObject()->GetComponent(type);
    // The final false leaves `trans` itself out of the search.
    auto list = ComponentExtention::GetComponentsInChildren(trans, type, includeInactive, false);
    if (!list) return nullptr;
    for (Component* c : *list)
        if (c->alive() && c->name() == name) return c;
    return nullptr;
}

// Appends to `comps` and does not clear it, so a caller can gather from several transforms into
// one list.
void TransformExtention::GetComponentsInChildrenExclude(Transform* trans, const ComponentType& type,
                                                        std::vector<Component*>& comps, bool includeInactive,
                                                        bool includeSelf, const NameList& exclude) {
    if (engine::isNull(trans)) return;
    // Without an exclusion list the bulk lookup does the work; the walk below is needed only to
    // test names.
    if (!exclude) {
        if (auto all = ComponentExtention::GetComponentsInChildren(trans, type, includeInactive, includeSelf))
            comps.insert(comps.end(), all->begin(), all->end());
        return;
    }
    auto excluded = [&](const std::string& name) {
        return std::find(exclude->begin(), exclude->end(), name) != exclude->end();
    };
    // An excluded name drops only that transform's own component, and its children are still
    // visited. Each transform adds at most one component here.
    forSubtree(trans, [&](Transform* t) {
        // For `trans` itself only includeSelf decides; its name is not compared with the
        // exclusions.
        bool contributes = t == trans ? includeSelf : !excluded(t->name());
        if (!contributes) return;
        if (Component* c = t->gameObject()->GetComponent(type)) comps.push_back(c);
    });
}

Component* TransformExtention::GetComponentInParent(Transform* trans, const ComponentType& type,
                                                    bool includeInactive, bool includeSelf) {
    if (engine::isNull(trans)) return nullptr;
    // This combination is left to the engine's own lookup; the others are walked by hand below.
    if (!includeInactive && includeSelf) return trans->gameObject()->GetComponentInParent(type, false);
    // Goes upwards one parent at a time, so the nearest match wins.
    for (Transform* t = includeSelf ? trans : trans->parent(); t; t = t->parent()) {
        GameObject* go = t->gameObject();
        // Tests each object's own active flag. An inactive object is passed over, but the walk
        // goes on to its parents.
        if (includeInactive || go->activeSelf())
            if (Component* c = go->GetComponent(type)) return c;
    }
    return nullptr;
}

void TransformExtention::SetOnPositionChanged(Transform* trans, PositionChanged onChange) {
    require(trans, "SetOnPositionChanged");
    // Replaces any earlier callback of this transform. If the earlier one is running at that
    // moment, the copy held by notify keeps it alive. An empty function may be stored; notify
    // skips it.
    msPositionChangedDic().set(trans, std::make_shared<const PositionChanged>(std::move(onChange)));
}

void TransformExtention::ClearPositionChangedCallback(Transform* trans) {
    require(trans, "ClearPositionChangedCallback");
    // Erasing does nothing when no callback was set, so a caller need not check first.
    msPositionChangedDic().erase(trans);
}

// --- traced setters ---

void TransformExtention::SetPosition(Transform* trans, float x, float y, float z, bool sendMessage) {
    SetPosition(trans, Vector3(x, y, z), sendMessage);
}
// The overload taking three floats ends up here, so null handling, logging and notification exist
// once per operation. The other pairs of overloads work the same way.
void TransformExtention::SetPosition(Transform* trans, const Vector3& value, bool sendMessage) {
    if (engine::isNull(trans)) return;
    trace(trans, engine::toString(trans->position()), " position = ", engine::toString(value));
    trans->setPosition(value);
    // Comes after the write, so the callback already reads the new position.
    notify(trans, sendMessage);
}

void TransformExtention::AddPosition(Transform* trans, float x, float y, float z, bool sendMessage) {
    AddPosition(trans, Vector3(x, y, z), sendMessage);
}
void TransformExtention::AddPosition(Transform* trans, const Vector3& value, bool sendMessage) {
    if (engine::isNull(trans)) return;
    trace(trans, engine::toString(trans->position()), " position += ", engine::toString(value));
    // The sum starts from the world position; AddLocalPosition does the same relative to the
    // parent.
    trans->setPosition(trans->position() + value);
    notify(trans, sendMessage);
}

void TransformExtention::SubPosition(Transform* trans, float x, float y, float z, bool sendMessage) {
    SubPosition(trans, Vector3(x, y, z), sendMessage);
}
void TransformExtention::SubPosition(Transform* trans, const Vector3& value, bool sendMessage) {
    if (engine::isNull(trans)) return;
    trace(trans, engine::toString(trans->position()), " position -= ", engine::toString(value));
    trans->setPosition(trans->position() - value);
    notify(trans, sendMessage);
}

void TransformExtention::SetLocalPosition(Transform* trans, float x, float y, float z, bool sendMessage) {
    SetLocalPosition(trans, Vector3(x, y, z), sendMessage);
}
void TransformExtention::SetLocalPosition(Transform* trans, const Vector3& value, bool sendMessage) {
    if (engine::isNull(trans)) return;
    trace(trans, engine::toString(trans->localPosition()), " localPosition = ", engine::toString(value));
    trans->setLocalPosition(value);
    // Local moves run the same callback as world moves, since a transform has just one.
    notify(trans, sendMessage);
}

void TransformExtention::AddLocalPosition(Transform* trans, float x, float y, float z, bool sendMessage) {
    AddLocalPosition(trans, Vector3(x, y, z), sendMessage);
}
void TransformExtention::AddLocalPosition(Transform* trans, const Vector3& value, bool sendMessage) {
    if (engine::isNull(trans)) return;
    trace(trans, engine::toString(trans->localPosition()), " localPosition += ", engine::toString(value));
    trans->setLocalPosition(trans->localPosition() + value);
    notify(trans, sendMessage);
}

void TransformExtention::SubLocalPosition(Transform* trans, float x, float y, float z, bool sendMessage) {
    SubLocalPosition(trans, Vector3(x, y, z), sendMessage);
}
void TransformExtention::SubLocalPosition(Transform* trans, const Vector3& value, bool sendMessage) {
    if (engine::isNull(trans)) return;
    trace(trans, engine::toString(trans->localPosition()), " localPosition -= ", engine::toString(value));
    trans->setLocalPosition(trans->localPosition() - value);
    notify(trans, sendMessage);
}

void TransformExtention::SetPositionRotation(Transform* trans, const Vector3& position,
                                             const engine::Quaternion& rotation, bool sendMessage) {
    if (engine::isNull(trans)) return;
    // Only the position is logged; the rotation is written without a trace.
    trace(trans, engine::toString(trans->position()), " position = ", engine::toString(position));
    trans->SetPositionAndRotation(position, rotation);
    // One notification covers both changes, and the callback sees position and rotation already
    // updated.
    notify(trans, sendMessage);
}

void TransformExtention::SetLocalScale(Transform* trans, float x, float y, float z) {
    SetLocalScale(trans, Vector3(x, y, z));
}
// The scale setters take no sendMessage and never run the callback, which concerns position only.
void TransformExtention::SetLocalScale(Transform* trans, const Vector3& value) {
    if (engine::isNull(trans)) return;
    trace(trans, engine::toString(trans->localScale()), " localScale = ", engine::toString(value));
    trans->setLocalScale(value);
}

void TransformExtention::AddLocalScale(Transform* trans, float x, float y, float z) {
    AddLocalScale(trans, Vector3(x, y, z));
}
void TransformExtention::AddLocalScale(Transform* trans, const Vector3& value) {
    if (engine::isNull(trans)) return;
    trace(trans, engine::toString(trans->localScale()), " localScale += ", engine::toString(value));
    trans->setLocalScale(trans->localScale() + value);
}

void TransformExtention::SubLocalScale(Transform* trans, float x, float y, float z) {
    SubLocalScale(trans, Vector3(x, y, z));
}
void TransformExtention::SubLocalScale(Transform* trans, const Vector3& value) {
    if (engine::isNull(trans)) return;
    trace(trans, engine::toString(trans->localScale()), " localScale -= ", engine::toString(value));
    trans->setLocalScale(trans->localScale() - value);
}

void TransformExtention::MulLocalScale(Transform* trans, float number) {
    if (engine::isNull(trans)) return;
    trace(trans, engine::toString(trans->localScale()), " localScale *= ", fmt::format("{}", number));
    // Scales the three axes by the same factor, so proportions stay: (1, 2, 3) times 2 gives (2,
    // 4, 6).
    trans->setLocalScale(trans->localScale() * number);
}

// Goes through SetLocalScale and so shares its null check and its trace.
void TransformExtention::SetScale(Transform* trans, float val) {
    SetLocalScale(trans, val, val, val);
}

void TransformExtention::ResetLocalIdentity(Transform* trans, bool sendMessage) {
    if (engine::isNull(trans)) return;
    if (IS_SHOW_LOG) engine::Debug::LogError(trans->name() + " : reset transform local identity .");
    // Passes false so that the callback does not run while scale and rotation still hold their old
    // values; the notify at the end runs it once, with everything reset.
    SetLocalPosition(trans, 0, 0, 0, false);
    SetLocalScale(trans, 1, 1, 1);
    trans->setLocalRotation(engine::identityQuaternion());
    notify(trans, sendMessage);
}

// --- untraced ---

namespace {
// Spreads one vector over the three output parameters of the getters below. Because require runs
// first, a null transform throws before any output is written.
void out3(const Vector3& v, float& x, float& y, float& z) {
    x = v.x;
    y = v.y;
    z = v.z;
}
}  // namespace

void TransformExtention::GetPosition(Transform* trans, float& x, float& y, float& z) {
    out3(require(trans, "GetPosition")->position(), x, y, z);
}
void TransformExtention::GetLocalPosition(Transform* trans, float& x, float& y, float& z) {
    out3(require(trans, "GetLocalPosition")->localPosition(), x, y, z);
}
void TransformExtention::GetLocalScale(Transform* trans, float& x, float& y, float& z) {
    out3(require(trans, "GetLocalScale")->localScale(), x, y, z);
}
// Reads x alone, which is the full answer after SetScale has made the axes equal; differing y and
// z are not reflected.
float TransformExtention::GetScale(Transform* trans) {
    return require(trans, "GetScale")->localScale().x;
}

// The four numbers are quaternion components, not angles; the functions named for angles below
// take Euler angles.
void TransformExtention::SetRotation(Transform* trans, float x, float y, float z, float w) {
    require(trans, "SetRotation")->setRotation(engine::makeQuaternion(x, y, z, w));
}
void TransformExtention::SetLocalRotation(Transform* trans, float x, float y, float z, float w) {
    require(trans, "SetLocalRotation")->setLocalRotation(engine::makeQuaternion(x, y, z, w));
}
void TransformExtention::SetAngles(Transform* trans, float x, float y, float z) {
    require(trans, "SetAngles")->setEulerAngles(Vector3(x, y, z));
}
void TransformExtention::SetLocalAngles(Transform* trans, float x, float y, float z) {
    require(trans, "SetLocalAngles")->setLocalEulerAngles(Vector3(x, y, z));
}
// Writes the local angles, exactly as SetLocalAngles does; SetAngles is the one that sets world
// angles.
void TransformExtention::SetEulerAngles(Transform* trans, float x, float y, float z) {
    require(trans, "SetEulerAngles")->setLocalEulerAngles(Vector3(x, y, z));
}
void TransformExtention::GetAngles(Transform* trans, float& x, float& y, float& z) {
    out3(require(trans, "GetAngles")->eulerAngles(), x, y, z);
}
void TransformExtention::GetLocalAngles(Transform* trans, float& x, float& y, float& z) {
    out3(require(trans, "GetLocalAngles")->localEulerAngles(), x, y, z);
}
// Reads the local angles and so pairs with SetEulerAngles, as GetAngles pairs with SetAngles.
void TransformExtention::GetEulerAngles(Transform* trans, float& x, float& y, float& z) {
    out3(require(trans, "GetEulerAngles")->localEulerAngles(), x, y, z);
}

void TransformExtention::RotateSlerpTo(Transform* trans, float x, float y, float z, float t) {
    require(trans, "RotateSlerpTo");
    // Starts from the current world rotation on each call, so repeated calls with the same t cover
    // a share of what is left: with t 0.5, a gap of 90 degrees shrinks to 45 and then to 22.5.
    trans->setRotation(engine::slerp(trans->rotation(), engine::eulerToQuaternion(Vector3(x, y, z)), t));
}

}  // namespace ROZazuvi

/*
 * Keeps the tree of transforms and converts between local and world space. Only local position,
 * rotation and scale are stored; world values are worked out on each call by going up the parents,
 * so moving a parent moves its children with no further update. An object is listed either among
 * its parent's children or, as a root, in its scene, and SetParent moves it between the two and
 * sends the notices.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Transform);
ENGINE_REGISTER_COMPONENT(Behaviour);

Transform::~Transform() = default;

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// A root asks its scene, which counts the roots before it; a child is searched for in its parent's
// list.
int Transform::GetSiblingIndex() const {
    if (!parent_) {
        Scene* sc = gameObject()->scene_;
        if (!sc) return 0;
        return sc->rootIndexOf(gameObject());
    }
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

// Does nothing for a root. The index is the place after the move: in [A, B, C, D], moving A to 2
// first leaves [B, C, D], then gives [B, C, A, D].
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    const auto was = std::find(v.begin(), v.end(), this);
    const int from = static_cast<int>(was - v.begin());
    v.erase(was);
    index = std::clamp(index, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + index, this);
    // Compared after clamping, so a request that leaves the child where it was sends no notice.
    if (index != from) Behaviour::Notify(parent_->gameObject(), Behaviour::Notice::TransformChildrenChanged);
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    // The count is one past the last place and gets clamped: with four children, 4 becomes 3.
    SetSiblingIndex(parent_->childCount());
}

// Takes one name per level and the first live child that has it, without going back: if two
// children are called "Arm" and only the second has "Hand", "Arm/Hand" gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->alive() && c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next || slash == std::string_view::npos) return const_cast<Transform*>(next);
        cur = next;
        path = path.substr(slash + 1);
    }
    return nullptr;
}

// A transform counts as a child of itself, which is how SetParent also refuses a transform as its
// own parent.
bool Transform::IsChildOf(const Transform* parent) const {
    if (!parent) return false;
    for (const Transform* t = this; t; t = t->parent_)
        if (t == parent) return true;
    return false;
}

// Changes the list only; the caller must set the child's parent_.
void Transform::detachChild(Transform* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(this)) {
        Debug::LogError("Cannot make a transform the child of its own descendant.");
        return;
    }
    GameObject* go = gameObject();
    // The notice may destroy or move things: go on only when both ends are still there and unchanged.
    const Ref<Transform> self(this), wanted(parent);
    // Only compared after the notice, never followed, as the old parent may be gone by then.
    const Transform* before = parent_;
    Behaviour::Notify(go, Behaviour::Notice::BeforeTransformParentChanged);
    // The descendant test is repeated because a hook may have moved the new parent below this
    // transform.
    if (!self || (parent && !wanted) || parent_ != before || (parent && parent->IsChildOf(this))) return;
    const Ref<Transform> oldParent(parent_);
    // World values depend on the parent chain, so they are read before any link changes.
    Vector3 pos = position();
    Quaternion rot = rotation();
    Vector3 scale = lossyScale();
    // Also read while still linked: a child's own scene_ is null, so once detached it couldn't
    // tell which scene to become a root of.
    Scene* oldScene = go->scene();

    if (parent_)
        parent_->detachChild(this);
    else if (go->scene_)
        go->scene_->removeRoot(go);
    parent_ = parent;
    detail::touchScene();
    if (parent) {
        parent->children_.push_back(this);
        go->scene_ = nullptr;
    } else {
        go->scene_ = oldScene;
        if (oldScene) oldScene->addRoot(go);
    }
    if (worldPositionStays) {
        // These run with the new parent linked, as they convert through parent_.
        setPosition(pos);
        setRotation(rot);
        Vector3 ps = parent ? parent->lossyScale() : Vector3(1, 1, 1);
        // World scale 2 under a parent scale of 4 gives local 0.5; an axis where the parent's
        // scale is 0 gets 0 rather than infinity.
        auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
        localScale_ = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
    }
    go->refreshActivity();
    // Each notice can destroy objects, so every target is checked through its Ref just before its
    // turn.
    if (auto* old = oldParent.get())
        Behaviour::Notify(old->gameObject(), Behaviour::Notice::TransformChildrenChanged);
    if (auto* now = wanted.get())
        Behaviour::Notify(now->gameObject(), Behaviour::Notice::TransformChildrenChanged);
    if (self) Behaviour::Notify(go, Behaviour::Notice::TransformParentChanged);
}

// Scale applies first, then rotation, then translation: with position (1,0,0) and scale 2,
// unrotated, the point (3,0,0) lands at (7,0,0).
Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = glm::translate(Matrix4x4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(Matrix4x4(1.0f), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    // The 1 as fourth component makes the translation count; with 0 it would be a direction.
    return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(worldToLocalMatrix() * Vector4(world, 1.0f));
}

// The local position is in the parent's space, so this transform's own rotation and scale play no
// part.
Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vector3& world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(const Quaternion& world) {
    // Solves world = parent * local for local; normalising keeps rounding errors from building up
    // over many calls.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    setPosition(p);
    setRotation(q);
}

// Multiplies axis by axis and ignores rotation, so below a rotated, unevenly scaled chain it only
// approximates the scale in localToWorldMatrix().
Vector3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

}  // namespace engine

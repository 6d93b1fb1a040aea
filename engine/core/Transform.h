#pragma once
// Position, rotation and scale of a scene object, with its parent and ordered children.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform final : public Component {
public:
    Transform() = default;
    ~Transform() override;

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world pose is kept, else the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Direct child by name, or a relative path "a/b"; inactive children included.
    Transform* Find(std::string_view path) const;
    // Whether this is `parent` or one of its descendants.
    bool IsChildOf(const Transform* parent) const;

    const Vector3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vector3& v) { localPosition_ = v; }
    const Quaternion& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quaternion& q) { localRotation_ = glm::normalize(q); }
    const Vector3& localScale() const { return localScale_; }
    void setLocalScale(const Vector3& v) { localScale_ = v; }
    Vector3 localEulerAngles() const { return quaternionToEuler(localRotation_); }
    void setLocalEulerAngles(const Vector3& deg) { localRotation_ = eulerToQuaternion(deg); }
    // Turns about the object's own axes by Euler angles in degrees.
    void Rotate(const Vector3& eulers) { setLocalRotation(localRotation_ * eulerToQuaternion(eulers)); }

    Vector3 position() const;
    void setPosition(const Vector3& world);
    Quaternion rotation() const;
    void setRotation(const Quaternion& world);
    Vector3 eulerAngles() const { return quaternionToEuler(rotation()); }
    void setEulerAngles(const Vector3& deg) { setRotation(eulerToQuaternion(deg)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 lossyScale() const;

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;

    ENGINE_CLONEABLE(Transform)
    Transform(const Transform& other)
        : Component(other),
          localPosition_(other.localPosition_),
          localRotation_(other.localRotation_),
          localScale_(other.localScale_) {}

private:
    friend class GameObject;
    void detachChild(Transform* child);

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_ = identityQuaternion();
    Vector3 localScale_{1, 1, 1};
};

}  // namespace engine

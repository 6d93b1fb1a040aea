#pragma once
// Post-processing volumes: a volume component carries a profile, a profile holds effect settings
// (volume components) whose typed parameters each have a value and an override flag. Each camera
// sees the blend of the volumes in its volume layer mask (VolumeManager::stack).
//
// The blend: every component of the stack starts from its defaults; the volumes are then applied
// in ascending priority (equal priorities in the order GetVolumes gives them), and for each
// overridden parameter of an active component the stack's value moves toward the volume's by the
// volume's weight (0 to 1): numbers, colours and vectors interpolate, other values (bools,
// integers, enumerations, textures) take the volume's value when the weight is above 0. A value
// that any volume overrides is overridden in the stack.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace engine {

class VolumeComponent;

class VolumeParameterBase {
public:
    virtual ~VolumeParameterBase() = default;
    bool overrideState = false;
    // Moves this value toward `to`'s by t (0 to 1); `to` has this parameter's type.
    virtual void Interp(const VolumeParameterBase& to, float t) = 0;
    virtual void CopyValue(const VolumeParameterBase& from) = 0;

protected:
    // Parameters declared as members register with the component being constructed.
    VolumeParameterBase();
    VolumeParameterBase(const VolumeParameterBase&) = delete;
    VolumeParameterBase& operator=(const VolumeParameterBase&) = delete;
};

template <class T>
class VolumeParameter : public VolumeParameterBase {
public:
    explicit VolumeParameter(T value = T{}, bool overrideState = false) : value_(value) {
        this->overrideState = overrideState;
    }
    const T& value() const { return value_; }
    virtual void setValue(const T& v) { value_ = v; }
    // Sets the value and the override flag.
    void Override(const T& v) {
        overrideState = true;
        setValue(v);
    }
    // Reads and writes as the value itself.
    operator const T&() const { return value_; }  // NOLINT
    VolumeParameter& operator=(const T& v) {
        setValue(v);
        return *this;
    }
    void Interp(const VolumeParameterBase& to, float t) override {
        const auto& other = static_cast<const VolumeParameter&>(to);
        if constexpr (std::is_floating_point_v<T>)
            value_ = value_ + (other.value_ - value_) * t;
        else if constexpr (std::is_same_v<T, Color>)
            value_ = {value_.r + (other.value_.r - value_.r) * t, value_.g + (other.value_.g - value_.g) * t,
                      value_.b + (other.value_.b - value_.b) * t, value_.a + (other.value_.a - value_.a) * t};
        else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector4>)
            value_ = value_ + (other.value_ - value_) * t;
        else if (t > 0)
            value_ = other.value_;
    }
    void CopyValue(const VolumeParameterBase& from) override {
        value_ = static_cast<const VolumeParameter&>(from).value_;
    }

protected:
    T value_;
};

using BoolParameter = VolumeParameter<bool>;
using IntParameter = VolumeParameter<int>;
using FloatParameter = VolumeParameter<float>;
using ColorParameter = VolumeParameter<Color>;
using Vector2Parameter = VolumeParameter<Vector2>;
using Vector4Parameter = VolumeParameter<Vector4>;
using TextureParameter = VolumeParameter<Texture*>;

// A number kept in [min, max] whenever it is set; the default is stored as given.
template <class T>
class ClampedParameter : public VolumeParameter<T> {
public:
    ClampedParameter(T value, T min, T max, bool overrideState = false)
        : VolumeParameter<T>(value, overrideState), min(min), max(max) {}
    using VolumeParameter<T>::operator=;
    void setValue(const T& v) override { this->value_ = v < min ? min : (v > max ? max : v); }
    const T min, max;
};
using ClampedFloatParameter = ClampedParameter<float>;
using ClampedIntParameter = ClampedParameter<int>;

// A number kept at or above min whenever it is set.
class MinFloatParameter : public VolumeParameter<float> {
public:
    MinFloatParameter(float value, float min, bool overrideState = false)
        : VolumeParameter<float>(value, overrideState), min(min) {}
    using VolumeParameter<float>::operator=;
    void setValue(const float& v) override { value_ = v < min ? min : v; }
    const float min;
};

// A value of an enumeration; blends like an integer.
template <class E>
class EnumParameter : public VolumeParameter<E> {
public:
    explicit EnumParameter(E value, bool overrideState = false) : VolumeParameter<E>(value, overrideState) {}
    using VolumeParameter<E>::operator=;
};

class VolumeComponent {
public:
    VolumeComponent();
    virtual ~VolumeComponent();
    VolumeComponent(const VolumeComponent&) = delete;
    VolumeComponent& operator=(const VolumeComponent&) = delete;

    bool active = true;
    // The parameters in declaration order.
    const std::vector<VolumeParameterBase*>& parameters() const { return parameters_; }
    // Every parameter's override flag.
    void SetAllOverridesTo(bool state);

private:
    friend class VolumeParameterBase;
    std::vector<VolumeParameterBase*> parameters_;
};

// The engine's own bloom settings: pixels brighter than `threshold` (at most `clamp`) spread by
// `scatter` and are added back `intensity` times, tinted by `tint`.
class Bloom : public VolumeComponent {
public:
    MinFloatParameter intensity{0.0f, 0.0f};
    MinFloatParameter threshold{0.9f, 0.0f};
    ColorParameter tint{Color{1, 1, 1, 1}};
    ClampedFloatParameter scatter{0.7f, 0.0f, 1.0f};
    MinFloatParameter clamp{65472.0f, 0.0f};
    // Switched on with some intensity.
    bool IsActive() const { return active && intensity.value() > 0; }
};

class VolumeProfile {
public:
    // A new component of the type with every override off (the one already there when it has one).
    template <class T>
    T* Add(bool overrides = false) {
        if (T* existing = TryGet<T>()) return existing;
        auto c = std::make_unique<T>();
        c->SetAllOverridesTo(overrides);
        T* raw = c.get();
        components.push_back(std::move(c));
        return raw;
    }
    // The first effect of that type, or null.
    template <class T>
    T* TryGet() const {
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    bool Has() const {
        return TryGet<T>() != nullptr;
    }

    std::vector<std::unique_ptr<VolumeComponent>> components;
};

class Volume : public Behaviour {
public:
    bool isGlobal = true;
    float weight = 1.0f;
    float priority = 0.0f;
    // Shared between volumes that use the same profile asset.
    std::shared_ptr<VolumeProfile> profile;

    ENGINE_CLONEABLE(Volume)

    // Active and enabled volumes of the loaded scenes whose object's layer is in the mask.
    static std::vector<Volume*> GetVolumes(int layerMask);
};

// The blended settings one camera sees; components are made and blended on first request.
class VolumeStack {
public:
    template <class T>
    T* GetComponent() {
        if (pending_) findVolumes();
        for (auto& [type, c] : components_)
            if (type == std::type_index(typeid(T))) return static_cast<T*>(c.get());
        auto made = std::make_unique<T>();
        blend(*made, [](const VolumeProfile& p) -> const VolumeComponent* { return p.TryGet<T>(); });
        T* raw = made.get();
        components_.emplace_back(std::type_index(typeid(T)), std::move(made));
        return raw;
    }
    // Blends again from the volumes in the layer mask. The volumes are looked up when the stack is
    // next asked for a component, so a camera that no effect reads pays no search of the scenes.
    void Update(int layerMask);

private:
    void findVolumes();
    void blend(VolumeComponent& into,
               const std::function<const VolumeComponent*(const VolumeProfile&)>& find);
    std::vector<Ref<Volume>> volumes_;  // ascending priority
    std::vector<std::pair<std::type_index, std::unique_ptr<VolumeComponent>>> components_;
    int layerMask_ = 0;
    bool pending_ = false;
};

class VolumeManager {
public:
    // The stack of the camera being drawn (the pipeline updates it for each camera).
    static VolumeStack& stack();
    static void Update(int layerMask) { stack().Update(layerMask); }
};

}  // namespace engine

#pragma once
// The engine's own interface widgets, headless: components whose state tests read and whose
// buttons tests click.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/BuiltinResources.h"
#include "engine/render/Material.h"

namespace engine::ui {

// A list of listeners run in order.
class UnityEventLike {
public:
    void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    void Invoke() const {
        auto copy = listeners_;
        for (auto& fn : copy) fn();
    }

private:
    std::vector<std::function<void()>> listeners_;
};

class Text : public Behaviour {
public:
    std::string text;
    // Null: the default font.
    Ref<Font> font;
    ENGINE_CLONEABLE(Text)
};

class RawImage : public Behaviour {
public:
    std::string texture;
    // The material the image draws with; null: the default.
    Material* material() const { return material_.get(); }
    void setMaterial(Material* material) { material_ = material; }
    ENGINE_CLONEABLE(RawImage)

private:
    Ref<Material> material_;
};

// A choice among text options: the selected index and its change event.
class Dropdown : public Behaviour {
public:
    std::vector<std::string> options;
    int value() const { return value_; }
    // Clamped to the options (0 without any); raises onValueChanged when the index changes.
    void setValue(int v) {
        const int last = options.empty() ? 0 : static_cast<int>(options.size()) - 1;
        v = v < 0 ? 0 : (v > last ? last : v);
        if (v == value_) return;
        value_ = v;
        auto listeners = onValueChanged;
        for (auto& fn : listeners)
            if (fn) fn(v);
    }
    std::vector<std::function<void(int)>> onValueChanged;
    ENGINE_CLONEABLE(Dropdown)

private:
    int value_ = 0;
};

class Slider : public Behaviour {
public:
    float minValue = 0, maxValue = 1;
    float value() const { return value_; }
    void setValue(float v) { value_ = v < minValue ? minValue : (v > maxValue ? maxValue : v); }
    ENGINE_CLONEABLE(Slider)

private:
    float value_ = 0;
};

class Button : public Behaviour {
public:
    bool interactable = true;
    UnityEventLike onClick;
    // A click as the player makes it: only on a shown, enabled, interactable button. True when clicked.
    bool Click() {
        if (!interactable || !isActiveAndEnabled()) return false;
        onClick.Invoke();
        return true;
    }
    ENGINE_CLONEABLE(Button)
};

// The interface toolkit's global settings: design size, screen match and default font.
struct UIConfig {
    int designWidth = 1920, designHeight = 1080;
    bool matchHeight = true;
    std::string defaultFont;
    static UIConfig& current() {
        static UIConfig c;
        return c;
    }
};

}  // namespace engine::ui

#pragma once
// Small components that interface screens carry: label translation, the parking place of pooled
// interface objects, a full-screen background panel, and two field annotations for the editing
// tools. Main thread only.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Transform.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIToolkit.h"

namespace ROZazuvi {

struct LableLocalize {
    engine::Ref<engine::ui::Text> label;
    std::string key;
};

// Translates its labels when it wakes: the localisation's interface font for every text under the
// object (inactive ones included), then each entry with a key that is not blank the text for the
// trimmed key.
class UILocalize : public engine::Behaviour {
public:
    std::vector<LableLocalize> StaticLabels;
    void Translate();
    // Empties the entries' labels.
    void Clear();
    ENGINE_CLONEABLE(UILocalize)

protected:
    void awake() override { Translate(); }
};

// Where pooled interface objects wait: its object, deactivated and kept across scene loads.
class GObjectPool : public engine::Behaviour {
public:
    static engine::Transform* PoolRoot() { return poolRoot_.get(); }
    ENGINE_CLONEABLE(GObjectPool)

protected:
    void start() override;
    void onDestroy() override;

private:
    static inline engine::Ref<engine::Transform> poolRoot_;
};

// Keeps the root component of the panel on its object as large as the toolkit's root.
class GFullscreenBG : public engine::Behaviour {
public:
    engine::ui::GComponent* bgComponent() const;
    ENGINE_CLONEABLE(GFullscreenBG)

protected:
    void start() override;
    void onDestroy() override;

private:
    void Fit();
    std::weak_ptr<engine::ui::GComponent> _bgComponent;
    int listener_ = 0;
};

// A display name for a field in the editing tools; no behaviour at run time.
struct LabelAttribute {
    explicit LabelAttribute(std::string name) : name(std::move(name)) {}
    const std::string& Name() const { return name; }
    std::string name;
};

// Marks an integer field as a layer number; no behaviour at run time.
struct LayerAttribute {};

}  // namespace ROZazuvi

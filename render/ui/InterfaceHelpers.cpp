/*
 * Runs three screen components: one translates labels on waking, one offers its own transform as
 * the shared pool root, and one keeps a panel's background at the size of the toolkit's root.
 * Translation can be repeated at will, while the other two pair start with onDestroy, which gives
 * up the shared root or the size listener.
 */
#include "render/ui/InterfaceHelpers.h"

#include "client/core/data/I18NManager.h"
#include "engine/core/GameObject.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(UILocalize);
ENGINE_REGISTER_COMPONENT(GObjectPool);
ENGINE_REGISTER_COMPONENT(GFullscreenBG);

namespace {
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(first, last - first + 1);
}
}  // namespace

void UILocalize::Translate() {
    if (engine::Font* font = I18NManager::Instance().GetUGUIFont())
        for (auto* text : gameObject()->GetComponentsInChildren<engine::ui::Text>(true)) text->font = font;
    for (auto& entry : StaticLabels) {
        engine::ui::Text* label = entry.label.get();
        const std::string key = trimmed(entry.key);
        // A blank key leaves the label's text as it stands; Clear skips the same entries.
        if (!label || key.empty()) continue;
        label->text = I18NManager::Instance().GetText(key);
    }
}

void UILocalize::Clear() {
    for (auto& entry : StaticLabels)
        if (engine::ui::Text* label = entry.label.get(); label && !trimmed(entry.key).empty())
            label->text.clear();
}

void GObjectPool::start() {
    gameObject()->SetActive(false);
    poolRoot_ = transform();
    engine::Object::DontDestroyOnLoad(gameObject());
}

void GObjectPool::onDestroy() {
    // Another pool may have started since and taken over the shared root, so only the current
    // holder clears it.
    if (poolRoot_.get() == transform()) poolRoot_ = nullptr;
}

engine::ui::GComponent* GFullscreenBG::bgComponent() const {
    auto c = _bgComponent.lock();
    return c && !c->isDisposed() ? c.get() : nullptr;
}

void GFullscreenBG::start() {
    auto* panel = gameObject()->GetComponent<engine::ui::UIPanelComponent>();
    if (!panel || !panel->root()) return;
    _bgComponent = panel->rootHandle();
    Fit();
    // The callback holds a checked reference instead of a bare this, so a size change that finds
    // the component gone does nothing.
    engine::Ref<GFullscreenBG> self(this);
    listener_ = engine::ui::GRoot::inst().addSizeChanged([self] {
        if (GFullscreenBG* bg = self.get()) bg->Fit();
    });
}

void GFullscreenBG::onDestroy() {
    // 0 means that start returned before it added a listener.
    if (listener_) engine::ui::GRoot::inst().removeSizeChanged(listener_);
    listener_ = 0;
}

void GFullscreenBG::Fit() {
    if (engine::ui::GComponent* bg = bgComponent()) {
        bg->width = engine::ui::GRoot::inst().width;
        bg->height = engine::ui::GRoot::inst().height;
    }
}

}  // namespace ROZazuvi

#include "engine/ui/UIToolkit.h"

#include <algorithm>

#include "engine/device/Screen.h"
#include "engine/ui/UI.h"

namespace engine::ui {

GComponent* GComponent::AddChild(std::unique_ptr<GComponent> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

Vector2 GComponent::LocalToGlobal(Vector2 point) const {
    Vector2 inParent = Vector2{x, y} + point;
    return parent_ ? parent_->LocalToGlobal(inParent) : inParent;
}

namespace {
std::unique_ptr<GRoot>& rootSlot() {
    static std::unique_ptr<GRoot> root;
    return root;
}
}  // namespace

GRoot& GRoot::inst() {
    auto& slot = rootSlot();
    if (!slot) {
        slot = std::make_unique<GRoot>();
        slot->name = "GRoot";
        slot->ApplyContentScale();
    }
    return *slot;
}

void GRoot::refreshIfCreated() {
    if (auto& slot = rootSlot()) slot->ApplyContentScale();
}

void GRoot::reset() {
    rootSlot().reset();
}

void GRoot::ApplyContentScale() {
    const UIConfig& cfg = UIConfig::current();
    float sw = static_cast<float>(std::max(1, Screen::width()));
    float sh = static_cast<float>(std::max(1, Screen::height()));
    float byWidth = sw / static_cast<float>(std::max(1, cfg.designWidth));
    float byHeight = sh / static_cast<float>(std::max(1, cfg.designHeight));
    float scale = cfg.matchHeight ? std::min(byWidth, byHeight) : byWidth;
    float w = sw / scale, h = sh / scale;
    scale_ = scale;
    if (w == width && h == height) return;
    width = w;
    height = h;
    for (auto& [id, fn] : std::vector(sizeChanged_)) fn();
}

int GRoot::addSizeChanged(std::function<void()> fn) {
    sizeChanged_.emplace_back(nextListener_, std::move(fn));
    return nextListener_++;
}

void GRoot::removeSizeChanged(int id) {
    std::erase_if(sizeChanged_, [id](const auto& p) { return p.first == id; });
}

}  // namespace engine::ui

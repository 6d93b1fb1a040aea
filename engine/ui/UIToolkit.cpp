#include "engine/ui/UIToolkit.h"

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

}  // namespace engine::ui

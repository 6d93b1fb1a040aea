#include "engine/ui/UIToolkit.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/device/Screen.h"
#include "engine/render/Material.h"
#include "engine/ui/UI.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(UIPanelComponent);

GComponent::~GComponent() {
    for (auto& c : children_) c->parent_ = nullptr;
}

GComponent* GComponent::AddChild(std::shared_ptr<GComponent> child) {
    if (!child || child->disposed_ || disposed_) return nullptr;
    for (const GComponent* p = this; p; p = p->parent_)
        if (p == child.get()) return nullptr;
    if (child->parent_) child->parent_->RemoveChild(child.get());
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

bool GComponent::RemoveChild(GComponent* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return false;
    // The child may be held only here: keep it alive until it is detached.
    auto keep = *it;
    children_.erase(it);
    keep->parent_ = nullptr;
    return true;
}

void GComponent::RemoveFromParent() {
    if (parent_) parent_->RemoveChild(this);
}

GComponent* GComponent::GetChildAt(int index) const {
    return index >= 0 && index < numChildren() ? children_[static_cast<std::size_t>(index)].get() : nullptr;
}

GComponent* GComponent::GetChild(const std::string& childName) const {
    for (const auto& c : children_)
        if (c->name == childName) return c.get();
    return nullptr;
}

std::shared_ptr<GComponent> GComponent::ChildHandle(GComponent* child) const {
    for (const auto& c : children_)
        if (c.get() == child) return c;
    return nullptr;
}

void GComponent::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    auto children = std::move(children_);
    children_.clear();
    for (auto& c : children) {
        c->parent_ = nullptr;
        c->Dispose();
    }
    // Last: the parent may hold the only reference to this object.
    if (parent_) {
        GComponent* p = parent_;
        parent_ = nullptr;
        auto keep = p->ChildHandle(this);
        p->RemoveChild(this);
    }
}

UI3DHolder::UI3DHolder(GameObject* target, bool cloneMaterials) {
    SetWrapTarget(target, cloneMaterials);
}

void UI3DHolder::SetWrapTarget(GameObject* target, bool cloneMaterials) {
    target_ = Ref<GameObject>(target);
    clonedMaterials_ = 0;
    if (!cloneMaterials || isNull(target)) return;
    for (auto* renderer : target->GetComponentsInChildren<Renderer>(true))
        clonedMaterials_ += static_cast<int>(renderer->materials().size());
}

GameObject* UI3DHolder::wrapTarget() const {
    return target_.get();
}

void UI3DHolder::Dispose() {
    target_ = {};
    GComponent::Dispose();
}

UIPanelComponent::UIPanelComponent() : root_(std::make_shared<GComponent>()) {}

UIPanelComponent::UIPanelComponent(const UIPanelComponent& other)
    : Behaviour(other), root_(std::make_shared<GComponent>()) {}

UIPanelComponent::~UIPanelComponent() {
    if (root_) root_->Dispose();
}

GComponent* UIPanelComponent::root() const {
    return root_ && !root_->isDisposed() ? root_.get() : nullptr;
}

void UIPanelComponent::awake() {
    if (root_ && gameObject()) root_->name = gameObject()->name();
}

void UIPanelComponent::onDestroy() {
    if (root_) root_->Dispose();
}

Vector2 GComponent::LocalToGlobal(Vector2 point) const {
    Vector2 inParent = Vector2{x, y} + point;
    return parent_ ? parent_->LocalToGlobal(inParent) : inParent;
}

NTexture::NTexture(engine::Texture* texture, OnRelease onRelease)
    : texture_(texture), onRelease_(std::move(onRelease)) {
    if (texture) {
        width_ = texture->width;
        height_ = texture->height;
    }
}

NTexture::~NTexture() {
    Dispose();
}

void NTexture::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    engine::Texture* texture = texture_.get();
    texture_ = nullptr;
    // Taken out first: the callback may drop the last share of this wrapper.
    OnRelease release = std::move(onRelease_);
    onRelease_ = nullptr;
    if (release) release(texture);
}

GImage::GImage() {
    GameObject* go = GameObject::Create("GImage");
    go->AddComponent<MeshRenderer>();
    object_ = go;
}

GImage::~GImage() {
    if (GameObject* go = object_.get()) Object::Destroy(go);
}

GameObject* GImage::gameObject() const { return object_.get(); }

Material* GImage::material() const {
    GameObject* go = object_.get();
    auto* renderer = go ? go->GetComponent<MeshRenderer>() : nullptr;
    return renderer ? renderer->sharedMaterial() : nullptr;
}

void GImage::setMaterial(Material* material) {
    GameObject* go = object_.get();
    if (auto* renderer = go ? go->GetComponent<MeshRenderer>() : nullptr) renderer->setSharedMaterials({material});
}

void GImage::Dispose() {
    if (GameObject* go = object_.get()) Object::Destroy(go);
    object_ = {};
    GComponent::Dispose();
}

void GGraph::Dispose() {
    texture_.reset();
    GComponent::Dispose();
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

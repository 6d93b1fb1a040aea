/*
 * Runs the interface's object tree. Objects share ownership of their children and point back at
 * their parent with plain pointers, so adding, removing and disposing keep both ends of a link in
 * step. Joining or leaving the tree under the single GRoot raises stage events down the moved
 * subtree. Touches enter through the Stage and reach callbacks through EventListener::Call.
 * Handlers may change the tree or the listeners while these are being walked, hence the held
 * handles and copied lists.
 */
#include "engine/ui/UIToolkit.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/device/Screen.h"
#include "engine/render/Material.h"
#include "engine/ui/UI.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(UIPanelComponent);

int EventListener::Add(Callback fn) {
    const int id = state_->next++;
    state_->callbacks.emplace_back(id, std::move(fn));
    return id;
}

void EventListener::Remove(int id) {
    std::erase_if(state_->callbacks, [id](const auto& p) { return p.first == id; });
}

void EventListener::Call(double data, GComponent* sender) {
    EventContext context;
    context.data = data;
    context.sender = sender;
    Call(context);
}

// Runs a copy of the list, so a callback added during the call waits for the next one, and looks
// up each id in the live list so that a removed one is skipped. The local share of the state keeps
// that list alive if a callback destroys the listener; members are not touched once the first
// callback has run.
void EventListener::Call(EventContext& context) {
    auto state = state_;
    if (context.type.empty()) context.type = type_;
    const auto snapshot = state->callbacks;
    for (const auto& [id, fn] : snapshot) {
        const bool present = std::any_of(state->callbacks.begin(), state->callbacks.end(),
                                         [id = id](const auto& p) { return p.first == id; });
        if (!present) continue;
        try {
            fn(context);
        } catch (...) {
            // The type comes from the context, since the listener and its own type may be gone by
            // now.
            logException("interface event " + context.type, std::current_exception());
        }
    }
}

// Raw pointers to this object sit in its children, its size target and its followers. They are
// cleared here, or a later SetSize or walk up the parents would follow a dangling one.
GComponent::~GComponent() {
    for (auto& c : children_) c->parent_ = nullptr;
    if (sizeTarget_) std::erase(sizeTarget_->sizeFollowers_, this);
    for (GComponent* f : sizeFollowers_) f->sizeTarget_ = nullptr;
}

void GComponent::SetSize(float w, float h) {
    width = w;
    height = h;
    for (GComponent* f : std::vector(sizeFollowers_)) f->SetSize(w, h);
}

// An object follows one target at a time: a second call leaves the first target, and repeating the
// same target adds no duplicate. Following itself is refused because SetSize would then call
// itself without end.
void GComponent::AddSizeRelation(GComponent* target) {
    if (!target || target == this) return;
    if (sizeTarget_) std::erase(sizeTarget_->sizeFollowers_, this);
    sizeTarget_ = target;
    target->sizeFollowers_.push_back(this);
    SetSize(target->width, target->height);
}

namespace {
std::unique_ptr<GRoot>& rootSlot();

constexpr std::size_t kMaxDescribedChildren = 1024;
constexpr float kMaxDescribedSize = 16384;

// A missing key counts as success and leaves `out` as the caller set it, which is how defaults
// work here. The range is checked on the double, before narrowing to float.
bool readSize(const nlohmann::json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number()) return false;
    const double v = it->get<double>();
    if (!std::isfinite(v) || v < 0 || v > kMaxDescribedSize) return false;
    out = static_cast<float>(v);
    return true;
}

std::shared_ptr<GComponent> makeOfType(const std::string& type) {
    if (type == "component") return std::make_shared<GComponent>();
    if (type == "loader") return std::make_shared<GLoader>();
    if (type == "graph") return std::make_shared<GGraph>();
    if (type == "image") return std::make_shared<GImage>();
    return nullptr;
}
}  // namespace

// Only one level is built: a child entry's own "children" are not read. A refusal part way keeps
// the size and the children added so far.
bool GComponent::ConstructFromXML(const std::string& description) {
    const auto j = nlohmann::json::parse(description, nullptr, false);
    auto refuse = [&](const std::string& why) {
        Debug::LogError("The interface object \"" + name + "\" cannot be built: " + why);
        return false;
    };
    if (!j.is_object()) return refuse("its description is not a JSON object");
    float w = width, h = height;
    if (!readSize(j, "width", w) || !readSize(j, "height", h))
        return refuse("a size must be a number from 0 to 16384");
    initWidth = w;
    initHeight = h;
    SetSize(w, h);
    auto children = j.find("children");
    if (children == j.end()) return true;
    if (!children->is_array()) return refuse("\"children\" must be an array");
    if (children->size() > kMaxDescribedChildren) return refuse("more than 1024 children");
    for (const auto& c : *children) {
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string())
            return refuse("a child needs a name");
        const std::string type = c.value("type", std::string("component"));
        auto child = makeOfType(type);
        if (!child) return refuse("unknown child type \"" + type + "\"");
        child->name = c["name"].get<std::string>();
        float cw = 0, ch = 0;
        if (!readSize(c, "width", cw) || !readSize(c, "height", ch))
            return refuse("a size must be a number from 0 to 16384");
        child->initWidth = cw;
        child->initHeight = ch;
        child->SetSize(cw, ch);
        AddChild(std::move(child));
    }
    return true;
}

bool GComponent::onStage() const {
    const GComponent* top = this;
    while (top->parent_) top = top->parent_;
    return rootSlot() && top == rootSlot().get();
}

// Parents hear before their children. Once the handlers have run this object may be gone, so the
// walk uses only the local copy.
void GComponent::notifyStage(bool added) {
    // Handlers may change the tree: walk a held copy of the children.
    const auto children = children_;
    (added ? onAddedToStage : onRemovedFromStage).Call(0, this);
    for (const auto& c : children) c->notifyStage(added);
}

// Moving a child between two parents on the stage raises its removed event first and then its
// added event. The by-value handle keeps the child alive in between, when no parent holds it.
GComponent* GComponent::AddChild(std::shared_ptr<GComponent> child) {
    if (!child || child->disposed_ || disposed_) return nullptr;
    for (const GComponent* p = this; p; p = p->parent_)
        if (p == child.get()) return nullptr;
    if (child->parent_) child->parent_->RemoveChild(child.get());
    child->parent_ = this;
    children_.push_back(child);
    if (onStage()) child->notifyStage(true);
    return child.get();
}

bool GComponent::RemoveChild(GComponent* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return false;
    // The child may be held only here: keep it alive until it is detached.
    auto keep = *it;
    const bool wasOnStage = onStage();
    children_.erase(it);
    // Cleared before the event, so a handler already finds the child off the stage and may add it
    // elsewhere.
    keep->parent_ = nullptr;
    if (wasOnStage) keep->notifyStage(false);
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

// The flag is set first, so a handler or child that calls back in returns at once. Children are
// unlinked before they are disposed, so they do not call RemoveChild on this object and get no
// onRemovedFromStage; this object still gets its own if it was on the stage.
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

// A copy gets an empty root of its own; with a shared one, destroying either component would
// dispose the other's panel.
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

// Adds up positions on the way to the top; pivot and rotation take no part. Point (5, 5) of an
// object at (10, 20) whose parent, the top, sits at (100, 0) gives (15, 25) and then (115, 25).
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

// The callback gets the engine texture as it was before clearing, or null when that was destroyed
// earlier. The flag goes up first, so a nested call, including the destructor's, does not release
// twice.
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

GameObject* GImage::gameObject() const {
    return object_.get();
}

Material* GImage::material() const {
    GameObject* go = object_.get();
    auto* renderer = go ? go->GetComponent<MeshRenderer>() : nullptr;
    return renderer ? renderer->sharedMaterial() : nullptr;
}

void GImage::setMaterial(Material* material) {
    GameObject* go = object_.get();
    if (auto* renderer = go ? go->GetComponent<MeshRenderer>() : nullptr)
        renderer->setSharedMaterials({material});
}

void GImage::Dispose() {
    if (GameObject* go = object_.get()) Object::Destroy(go);
    object_ = {};
    GComponent::Dispose();
}

// Gives up only this graph's share; the release callback runs when the last holder lets go or
// someone disposes the texture.
void GGraph::Dispose() {
    texture_.reset();
    GComponent::Dispose();
}

namespace {
std::unique_ptr<GRoot>& rootSlot() {
    static std::unique_ptr<GRoot> root;
    return root;
}
std::unique_ptr<Stage>& stageSlot() {
    static std::unique_ptr<Stage> stage;
    return stage;
}
}  // namespace

Stage& Stage::inst() {
    auto& slot = stageSlot();
    if (!slot) slot = std::make_unique<Stage>();
    return *slot;
}

void Stage::reset() {
    stageSlot().reset();
}

// The path is fixed before the first handler runs, so moving objects during the touch does not
// change who is called. One context, with the target as sender, is passed along the path. The
// first disposed object ends the walk, and its ancestors are not called.
void Stage::TouchBegin(int touchId, float x, float y, GComponent* target) {
    // The target, then its ancestors; those with a parent are held, since a handler may dispose
    // any of them.
    std::vector<GComponent*> path;
    std::vector<std::shared_ptr<GComponent>> held;
    for (GComponent* c = target; c; c = c->parent()) {
        path.push_back(c);
        if (c->parent()) held.push_back(c->parent()->ChildHandle(c));
    }
    EventContext context{"onTouchBegin", target, 0, touchId, x, y};
    for (GComponent* c : path) {
        if (c->isDisposed()) break;
        c->onTouchBegin.Call(context);
    }
}

void Stage::TouchMove(int touchId, float x, float y) {
    EventContext context{"onTouchMove", nullptr, 0, touchId, x, y};
    onTouchMove.Call(context);
}

void Stage::TouchEnd(int touchId, float x, float y) {
    EventContext context{"onTouchEnd", nullptr, 0, touchId, x, y};
    onTouchEnd.Call(context);
}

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

// With the height matched, the smaller of the two ratios wins. A design of 800 x 400 on a 1200 x
// 900 screen gives ratios 1.5 and 2.25, so the scale is 1.5 and the root 800 x 600; on 2400 x 800
// the scale is 2 and the root 1200 x 400.
void GRoot::ApplyContentScale() {
    const UIConfig& cfg = UIConfig::current();
    float sw = static_cast<float>(std::max(1, Screen::width()));
    float sh = static_cast<float>(std::max(1, Screen::height()));
    float byWidth = sw / static_cast<float>(std::max(1, cfg.designWidth));
    float byHeight = sh / static_cast<float>(std::max(1, cfg.designHeight));
    float scale = cfg.matchHeight ? std::min(byWidth, byHeight) : byWidth;
    float w = sw / scale, h = sh / scale;
    // Stored before the early return: going from 1200 x 900 to 2400 x 1800 doubles the scale but
    // leaves the size as it was, so the listeners do not run.
    scale_ = scale;
    if (w == width && h == height) return;
    width = w;
    height = h;
    // Runs on a copy, since a listener may add or remove listeners; one removed meanwhile still
    // gets this call.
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

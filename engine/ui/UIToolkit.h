#pragma once
// The interface toolkit's object tree, as far as layout goes: each object has a position in its
// parent, a size and a pivot; the content scaler maps the design size to the screen. A parent
// shares ownership of its children; a disposed object leaves its parent, disposes its children and
// is never used again (holders of it test `isDisposed`).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class GComponent;

// What a toolkit event hands its callbacks: the event's type, its sender, a number, and for touches
// the finger and its position (screen pixels).
struct EventContext {
    std::string type;
    GComponent* sender = nullptr;
    double data = 0;
    int touchId = -1;
    float x = 0, y = 0;
};

// Callbacks of one event type, run in the order they were added. A callback may add or remove
// callbacks; the ones removed before their turn are skipped. A failing callback is logged and the
// rest still run.
class EventListener {
public:
    using Callback = std::function<void(EventContext&)>;
    explicit EventListener(std::string type = {}) : type_(std::move(type)) {}
    const std::string& type() const { return type_; }
    // An id for Remove.
    int Add(Callback fn);
    void Remove(int id);
    void Clear() { state_->callbacks.clear(); }
    bool isEmpty() const { return state_->callbacks.empty(); }
    void Call(double data = 0, GComponent* sender = nullptr);
    void Call(EventContext& context);

private:
    struct State {
        int next = 1;
        std::vector<std::pair<int, Callback>> callbacks;
    };
    std::string type_;
    // Shared with a running Call, so that a callback may destroy the listener's owner.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class GComponent : public std::enable_shared_from_this<GComponent> {
public:
    GComponent() = default;
    GComponent(const GComponent&) = delete;
    GComponent& operator=(const GComponent&) = delete;
    virtual ~GComponent();

    std::string name;
    float x = 0, y = 0;
    float width = 0, height = 0;
    float pivotX = 0, pivotY = 0;
    // Degrees, clockwise on the screen.
    float rotation = 0;
    // When set, (x, y) is where the pivot sits; otherwise it is the top-left corner.
    bool pivotAsAnchor = false;
    bool visible = true;

    GComponent* parent() const { return parent_; }
    // Moves `child` here (out of its old parent), last in the order; a disposed child, null, this
    // object or one of its ancestors is refused (null).
    GComponent* AddChild(std::shared_ptr<GComponent> child);
    // Takes the child out (it lives on while someone else holds it); false when it is no child.
    bool RemoveChild(GComponent* child);
    void RemoveFromParent();
    int numChildren() const { return static_cast<int>(children_.size()); }
    // Null out of range.
    GComponent* GetChildAt(int index) const;
    // The first child of that name, or null.
    GComponent* GetChild(const std::string& childName) const;
    // The shared handle of a child, for callers that keep it.
    std::shared_ptr<GComponent> ChildHandle(GComponent* child) const;

    // Leaves the parent, disposes the children; idempotent.
    virtual void Dispose();
    bool isDisposed() const { return disposed_; }

    // A point of this object's own space (origin at its (x, y)) in the root's space.
    Vector2 LocalToGlobal(Vector2 point) const;

    // The size the package item was designed at (0 for objects not built from an item).
    float initWidth = 0, initHeight = 0;
    // Sets the size; objects that follow this one's size take it too.
    void SetSize(float w, float h);
    // This object takes `target`'s size now and whenever it changes.
    void AddSizeRelation(GComponent* target);

    // Builds the object from its package item's description (JSON): "width", "height" and
    // "children", each with a "name" and a "type" ("component", "loader", "graph", "image").
    // Refused (false, logged) when the description is not valid.
    virtual bool ConstructFromXML(const std::string& description);
    // The per-frame step of the toolkit.
    virtual void OnUpdate() {}

    // On the stage: under the toolkit's root.
    bool onStage() const;
    EventListener onTouchBegin{"onTouchBegin"};
    EventListener onAddedToStage{"onAddedToStage"};
    EventListener onRemovedFromStage{"onRemovedFromStage"};

private:
    void notifyStage(bool added);
    std::vector<GComponent*> sizeFollowers_;
    GComponent* sizeTarget_ = nullptr;
    GComponent* parent_ = nullptr;
    std::vector<std::shared_ptr<GComponent>> children_;
    bool disposed_ = false;
};

// A texture as the toolkit shows it: it wraps an engine texture and, when it is disposed (or its
// last holder lets it go), runs its release callback once, which gives the engine texture back to
// whoever lent it.
class NTexture {
public:
    using OnRelease = std::function<void(engine::Texture*)>;

    explicit NTexture(engine::Texture* texture, OnRelease onRelease = {});
    NTexture(const NTexture&) = delete;
    NTexture& operator=(const NTexture&) = delete;
    ~NTexture();

    // Null once disposed, or once the engine texture is destroyed.
    engine::Texture* nativeTexture() const { return texture_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // Runs the release callback (once) and forgets the texture; idempotent.
    void Dispose();
    bool isDisposed() const { return disposed_; }

private:
    Ref<engine::Texture> texture_;
    OnRelease onRelease_;
    int width_ = 0, height_ = 0;
    bool disposed_ = false;
};

// A shape of the interface; here it matters as a surface that shows a texture over its size.
class GGraph : public GComponent {
public:
    // Shows the texture (null: nothing); the graph shares it with whoever made it.
    void SetNativeTexture(std::shared_ptr<NTexture> texture) { texture_ = std::move(texture); }
    // Null when nothing is shown or the texture is disposed.
    std::shared_ptr<NTexture> texture() const {
        return texture_ && !texture_->isDisposed() ? texture_ : nullptr;
    }
    void Dispose() override;

private:
    std::shared_ptr<NTexture> texture_;
};

// An image of the interface. Its picture is drawn by a mesh renderer on the image's own scene
// object (made with the image, destroyed when it is disposed), with the image's material.
class GImage : public GComponent {
public:
    GImage();
    ~GImage() override;
    // Null once disposed or destroyed.
    GameObject* gameObject() const;
    // The renderer's material; null when none is set.
    Material* material() const;
    void setMaterial(Material* material);
    void Dispose() override;

private:
    Ref<GameObject> object_;
};

// Shows a texture inside the interface, scaled and tinted.
class GLoader : public GComponent {
public:
    std::shared_ptr<NTexture> texture;
    float scaleX = 1, scaleY = 1;
    Color color{1, 1, 1, 1};
};

// The toolkit's stage: touches land on it and on the object under them. Tests and the input relay
// feed touches in.
class Stage {
public:
    static Stage& inst();
    static void reset();
    EventListener onTouchMove{"onTouchMove"};
    EventListener onTouchEnd{"onTouchEnd"};
    // A finger going down on `target` (its onTouchBegin fires, then its ancestors'), moving, lifting.
    void TouchBegin(int touchId, float x, float y, GComponent* target);
    void TouchMove(int touchId, float x, float y);
    void TouchEnd(int touchId, float x, float y);
};

// Shows a 3D model inside the interface.
class GLoader3D : public GComponent {
public:
    std::string url;
};

// Shows a scene object inside the interface: the holder stands for the object in the interface
// tree. With `cloneMaterials`, every renderer under the object switches to its own copies of its
// materials, so what the interface does to them (clipping, fading) stays with this view and never
// reaches the shared assets. Disposing forgets the object without destroying it: its owner gives
// it back.
class UI3DHolder : public GComponent {
public:
    UI3DHolder() = default;
    UI3DHolder(GameObject* target, bool cloneMaterials);

    void SetWrapTarget(GameObject* target, bool cloneMaterials);
    // Null once forgotten or destroyed.
    GameObject* wrapTarget() const;
    // How many materials were copied for the current target.
    int clonedMaterialCount() const { return clonedMaterials_; }

    void Dispose() override;

private:
    Ref<GameObject> target_;
    int clonedMaterials_ = 0;
};

// The component that puts an interface panel on a scene object: its root component is the panel's
// top, named after the object. Destroying the component disposes the root.
class UIPanelComponent : public Behaviour {
public:
    UIPanelComponent();
    UIPanelComponent(const UIPanelComponent& other);
    ~UIPanelComponent() override;
    ENGINE_CLONEABLE(UIPanelComponent)

    // Null once disposed.
    GComponent* root() const;
    // The shared handle of the root, for callers that keep it (and test `isDisposed`).
    std::shared_ptr<GComponent> rootHandle() const { return root_; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    std::shared_ptr<GComponent> root_;
};

// The root view of the interface: as large as the screen in design units. With the design height
// matched, a screen narrower than the design matches the width instead, so the root grows taller
// than the design. Main thread only.
class GRoot : public GComponent {
public:
    static GRoot& inst();
    // Size again from the screen and the interface settings; the size-changed listeners run when it
    // differs. The player calls it every frame for a root that exists.
    void ApplyContentScale();
    static void refreshIfCreated();
    // Drops the root and its listeners (a new player starts without them).
    static void reset();

    // Screen pixels per design unit.
    float contentScaleFactor() const { return scale_; }

    int addSizeChanged(std::function<void()> fn);
    void removeSizeChanged(int id);

private:
    float scale_ = 1.0f;
    int nextListener_ = 1;
    std::vector<std::pair<int, std::function<void()>>> sizeChanged_;
};

class UIContentScaler {
public:
    static float scaleFactor() { return scale(); }
    static void setScaleFactor(float f) { scale() = f; }

private:
    static float& scale() {
        static float f = 1.0f;
        return f;
    }
};

}  // namespace engine::ui

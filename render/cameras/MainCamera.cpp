/*
 * Keeps the main cameras in a chain of which the head draws while the rest wait with their cameras
 * off, linked through `prevMain` towards lower depth. Enabling a component puts it at the head or
 * into its place by depth; disabling the head hands over to the next link that still has a camera.
 * Overlay cameras reach a main camera's stack in two ways: `InsertToBaseCamera` puts its camera
 * into stacks that exist already, and the shared overlay lists let `InsertOverlayCameras` fill its
 * own stack when it is first enabled. The statics are shared by all these components.
 */
#include "render/cameras/MainCamera.h"

#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace {
using engine::AdditionalCameraData;
using engine::Camera;
using engine::Ref;

struct Statics {
    Ref<Camera> main;                                     // `main`
    Ref<MainCamera> head;                                 // main's component: the head of the waiting chain
    Ref<Camera> baseCamera;                               // `mBaseCamera`
    // Unset means not gathered yet; an empty list means gathered with nothing found.
    std::optional<std::vector<Ref<Camera>>> allOverlays;  // `_AllOverlays`
    int32_t overlaysFrom = 0;  // instance id of the base camera they were gathered from (0: none)
    std::vector<Ref<Camera>> additionalOverlays;  // `_AdditioanlOverlays`
};
Statics& statics() {
    static Statics s;
    return s;
}

// A chain longer than every component there could be is a broken chain: the walk stops there.
constexpr int kMaxChainWalk = 1 << 16;

// A missing camera counts as minus infinity, so a newly waiting camera is placed ahead of a link
// whose camera is gone.
float depthOf(const MainCamera* m) {
    const Camera* c = m ? m->selfCamera.get() : nullptr;
    return c ? c->depth : -std::numeric_limits<float>::infinity();
}

bool tagged(const Camera* c) {
    return c->gameObject()->CompareTag(MainCamera::kMainOverlayTag);
}

AdditionalCameraData* renderDataOf(const Camera* c) {
    return AdditionalCameraData::Of(c);
}
}  // namespace

// --- MainCamera ------------------------------------------------------------------------------------

Camera* MainCamera::main() {
    return statics().main.get();
}

Camera* MainCamera::GetBaseCamera() {
    auto& cached = statics().baseCamera;
    // A failed search is not remembered: while the reference is empty or its camera is gone, the
    // next call searches by name again.
    if (!cached) {
        engine::GameObject* go = engine::GameObject::Find(kBaseCameraName);
        cached = Ref<Camera>(go ? go->GetComponent<Camera>() : nullptr);
    }
    return cached.get();
}

std::vector<MainCamera*> MainCamera::AllMainCameras() {
    std::vector<MainCamera*> out;
    for (engine::Component* c :
         engine::GameObject::FindObjectsOfType(engine::ComponentType::of<MainCamera>(), true))
        out.push_back(static_cast<MainCamera*>(c));
    return out;
}

void MainCamera::onEnable() {
    RegisterMainCamera();
}

void MainCamera::RegisterMainCamera() {
    Camera* camera = gameObject()->GetComponent<Camera>();
    selfCamera = Ref<Camera>(camera);
    if (!camera) return;
    if (camera->targetTexture()) {
        // Renders into a texture: not a main camera; it keeps drawing and drops the main view's
        // overlays from its stack.
        camera->setEnabled(true);
        // `InsertOverlayCameras::onEnable` reads this right after registering and stops when it is
        // empty, so a camera that draws into a texture gets no overlays from there.
        selfCamera = nullptr;
        if (AdditionalCameraData* data = renderDataOf(camera))
            if (engine::CameraStack* stack = data->cameraStack()) {
                // The survivors are copied out first because `Clear` empties the stack they are
                // read from; adding them back in the same order keeps their drawing order.
                std::vector<Camera*> kept;
                for (std::size_t i = 0; i < stack->size(); ++i)
                    if (Camera* c = stack->at(i); c && !tagged(c)) kept.push_back(c);
                stack->Clear();
                for (Camera* c : kept) stack->Add(c);
            }
        setEnabled(false);
        return;
    }
    auto& s = statics();
    // Set only past the texture case, so that `onDisable` leaves the chain alone for a component
    // that did not join it.
    inChain_ = true;
    MainCamera* head = s.head.get();
    Camera* current = s.main.get();
    if (head == this) head = nullptr;  // enabled again while still the head: take over afresh
    // Only a strictly lower depth waits: at equal depth the newcomer takes over as head.
    if (current && head && camera->depth < current->depth) {
        // Wait in the chain, before the first link of lower or equal depth.
        camera->setEnabled(false);
        prevMain = nullptr;
        MainCamera* link = head;
        for (int n = 0; link && n < kMaxChainWalk; ++n) {
            MainCamera* next = link->prevMain.get();
            if (!next || next == this) {
                link->prevMain = Ref<MainCamera>(this);
                break;
            }
            // With a head at 10 and links at 5 and 1, a camera at 5 goes between 10 and the older
            // 5. On a later handover, the newer of two equal cameras is therefore the first to
            // draw.
            if (camera->depth >= depthOf(next)) {
                prevMain = Ref<MainCamera>(next);
                link->prevMain = Ref<MainCamera>(this);
                break;
            }
            link = next;
        }
        return;
    }
    prevMain = nullptr;
    if (current && head) {
        // The old head loses its camera and its post-processing but stays enabled as a component,
        // and becomes the first waiting link, ready to take over again.
        current->setEnabled(false);
        head->OnCameraDisable();
        prevMain = Ref<MainCamera>(head);
    }
    s.main = Ref<Camera>(camera);
    s.head = Ref<MainCamera>(this);
    camera->setEnabled(true);
    OnCameraEnable();
}

void MainCamera::onDisable() {
    if (!inChain_) return;
    inChain_ = false;
    auto& s = statics();
    // Copied before `prevMain` is cleared, because both the handover and the unlinking below need
    // to know what came after this component.
    Ref<MainCamera> next = prevMain;
    prevMain = nullptr;
    if (s.head.get() == this) {
        if (Camera* mine = selfCamera.get()) mine->setEnabled(false);
        // Links whose camera is gone are passed over.
        MainCamera* n = next.get();
        for (int i = 0; n && !n->selfCamera && i < kMaxChainWalk; ++i) n = n->prevMain.get();
        Camera* nextCamera = n ? n->selfCamera.get() : nullptr;
        // When no link with a camera is left, both head and main become empty, and the next camera
        // to register takes over without comparing depths.
        s.head = Ref<MainCamera>(nextCamera ? n : nullptr);
        s.main = Ref<Camera>(nextCamera);
        if (nextCamera) {
            nextCamera->setEnabled(true);
            n->OnCameraEnable();
        }
        return;
    }
    // A waiting component is unlinked without touching the camera that draws: in a chain A, B, C,
    // disabling B makes A point to C.
    MainCamera* link = s.head.get();
    for (int i = 0; link && i < kMaxChainWalk; ++i) {
        if (link->prevMain.get() == this) {
            link->prevMain = next;
            return;
        }
        link = link->prevMain.get();
    }
}

void MainCamera::OnCameraEnable() {
    if (!UsePostProcessing) return;
    // The component is looked up or added on the first activation and kept in `mPPComp`; later
    // handovers just switch it on and off.
    if (!mPPComp) {
        auto* pp = gameObject()->GetComponent<EnableCameraPostProcessing>();
        if (!pp) pp = gameObject()->AddComponent<EnableCameraPostProcessing>();
        mPPComp = Ref<EnableCameraPostProcessing>(pp);
    }
    if (auto* pp = mPPComp.get()) pp->setEnabled(true);
}

void MainCamera::OnCameraDisable() {
    // Acts only on the component that `OnCameraEnable` stored, so one that was not obtained there
    // is left as it is.
    if (auto* pp = mPPComp.get()) pp->setEnabled(false);
}

// --- InsertOverlayCameras --------------------------------------------------------------------------

void InsertOverlayCameras::AddOverlayCamera(Camera* camera) {
    if (engine::isNull(camera)) return;
    auto& list = statics().additionalOverlays;
    // Entries whose camera is gone are dropped on each addition, and a camera already listed is
    // not added twice.
    std::erase_if(list, [](const Ref<Camera>& c) { return !c; });
    if (std::none_of(list.begin(), list.end(), [camera](const Ref<Camera>& c) { return c.get() == camera; }))
        list.emplace_back(camera);
}

void InsertOverlayCameras::RemoveOverlayCamera(Camera* camera) {
    if (engine::isNull(camera)) return;
    std::erase_if(statics().additionalOverlays, [camera](const Ref<Camera>& c) { return c.get() == camera; });
}

std::vector<Camera*> InsertOverlayCameras::AdditionalOverlays() {
    std::vector<Camera*> out;
    for (const auto& c : statics().additionalOverlays)
        if (c) out.push_back(c.get());
    return out;
}

// No value means that no `InsertOverlayCameras` has gathered yet, which callers can tell apart
// from an empty list.
std::optional<std::vector<Camera*>> InsertOverlayCameras::AllOverlays() {
    auto& s = statics();
    if (!s.allOverlays) return std::nullopt;
    std::vector<Camera*> out;
    for (const auto& c : *s.allOverlays)
        if (c) out.push_back(c.get());
    return out;
}

void InsertOverlayCameras::onEnable() {
    // Must come before registering, which may call `OnCameraEnable` at once and would then set up
    // post-processing on this camera.
    UsePostProcessing = false;
    RegisterMainCamera();
    Camera* self = selfCamera.get();
    AdditionalCameraData* data = self ? renderDataOf(self) : nullptr;
    // The stack is filled once per component; enabling it again only registers it in the chain.
    if (mProcessed || !data) return;
    data->renderType = engine::CameraRenderType::Base;
    auto& s = statics();
    Camera* base = GetBaseCamera();
    // Without a base camera the id is 0 and the gathered list is empty; once a base camera is
    // found its id differs, and the overlays are gathered again.
    const int32_t baseId = base ? base->GetInstanceID() : 0;
    // Gathered once within a scene; again when the base camera it came from is gone or another
    // one is found, so that the overlays of every later scene are gathered too.
    if (!s.allOverlays || s.overlaysFrom != baseId) {
        std::vector<Ref<Camera>> gathered;
        const AdditionalCameraData* baseData = base ? renderDataOf(base) : nullptr;
        if (const engine::CameraStack* stack = baseData ? baseData->cameraStack() : nullptr)
            for (std::size_t i = 0; i < stack->size(); ++i)
                if (Camera* c = stack->at(i); c && tagged(c)) gathered.emplace_back(c);
        // Sorted here so that the branch below with nothing to merge can copy the list as it
        // stands.
        std::stable_sort(gathered.begin(), gathered.end(),
                         [](const Ref<Camera>& a, const Ref<Camera>& b) { return a->depth < b->depth; });
        s.allOverlays = std::move(gathered);
        s.overlaysFrom = baseId;
    }
    mProcessed = true;
    std::erase_if(s.additionalOverlays, [](const Ref<Camera>& c) { return !c; });
    engine::CameraStack* stack = data->cameraStack();
    if (!stack) return;
    const float own = self->depth;
    // Cameras from other sources have to be merged and sorted together with the gathered ones.
    // With gathered depths 5 and 20, an additional camera at 10 and an own depth of 8, the stack
    // becomes 10, 20. A camera at exactly 8 is left out, and `Contains` drops one that came from
    // two sources.
    if (!s.additionalOverlays.empty() || !stack->empty()) {
        std::vector<Camera*> all;
        for (const auto& c : *s.allOverlays)
            if (c) all.push_back(c.get());
        for (const auto& c : s.additionalOverlays)
            if (c) all.push_back(c.get());
        // The stack's present cameras must be collected before `Clear`, or they would be lost.
        for (std::size_t i = 0; i < stack->size(); ++i)
            if (Camera* c = stack->at(i)) all.push_back(c);
        stack->Clear();
        std::stable_sort(all.begin(), all.end(),
                         [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
        for (Camera* c : all)
            if (c->depth > own && !stack->Contains(c)) stack->Add(c);
    } else {
        for (const auto& ref : *s.allOverlays)
            if (Camera* c = ref.get(); c && c->depth > own && !stack->Contains(c)) stack->Add(c);
    }
}

// --- InsertUICamera --------------------------------------------------------------------------------

void InsertUICamera::onEnable() {
    // Runs on every enabling, since `onDisable` takes the component out of the chain; the stack
    // insertion below is done once.
    RegisterMainCamera();
    if (mProcessed) return;
    AdditionalCameraData* data = renderDataOf(gameObject()->GetComponent<Camera>());
    if (!data) return;
    data->renderType = engine::CameraRenderType::Base;
    engine::GameObject* ui = engine::GameObject::Find(kPureUICameraName);
    // The second name is searched only when no object has the first.
    if (!ui) ui = engine::GameObject::Find(kUICameraName);
    if (Camera* uiCamera = ui ? ui->GetComponent<Camera>() : nullptr)
        if (engine::CameraStack* stack = data->cameraStack()) stack->Add(uiCamera);
    mProcessed = true;
}

// --- InsertToBaseCamera ----------------------------------------------------------------------------

void InsertToBaseCamera::start() {
    _camera = Ref<Camera>(gameObject()->GetComponent<Camera>());
    if (delay != 0)
        StartCoroutine(insertLater());
    else
        AddToBaseCamera();
    Camera* camera = _camera.get();
    if (Camera* extra = AdditionalOverlayCamera.get(); extra && camera) {
        // The extra camera takes this camera's depth, so that later comparisons and sorts by depth
        // treat the two alike.
        extra->depth = camera->depth;
        if (AdditionalCameraData* data = renderDataOf(extra))
            data->renderType = engine::CameraRenderType::Overlay;
    }
    // Listed even while a delayed insertion is pending, so that an `InsertOverlayCameras` filling
    // its stack later can pick both up.
    if (IntertToAllMain) {
        InsertOverlayCameras::AddOverlayCamera(AdditionalOverlayCamera.get());
        InsertOverlayCameras::AddOverlayCamera(camera);
    }
}

engine::Routine InsertToBaseCamera::insertLater() {
    co_await engine::waitSeconds(delay);
    // Targets are looked up after the wait, so cameras that appeared during the delay are
    // considered too.
    AddToBaseCamera();
}

// Returns false when there is no stack, so that the caller records only targets that `onDestroy`
// has to undo. `camera` must not be null.
bool InsertToBaseCamera::insertInto(AdditionalCameraData* target, Camera* camera) {
    engine::CameraStack* stack = target ? target->cameraStack() : nullptr;
    if (!stack) return false;
    // Before the first camera deeper than this one; entries that are none count as positions.
    std::size_t index = stack->size();
    for (std::size_t i = 0; i < stack->size(); ++i)
        if (Camera* c = stack->at(i); c && c->depth > camera->depth) {
            index = i;
            break;
        }
    if (Camera* extra = AdditionalOverlayCamera.get()) stack->Insert(index, extra);
    // Using the same index again moves the extra camera up one place: for index 2, this camera
    // ends at 2 and the extra one at 3.
    stack->Insert(index, camera);
    return true;
}

void InsertToBaseCamera::AddToBaseCamera() {
    Camera* camera = gameObject()->GetComponent<Camera>();
    _camera = Ref<Camera>(camera);
    if (!camera) return;
    // An overlay needs the forward renderer's data to be drawn over a base camera.
    AdditionalCameraData* own = renderDataOf(camera);
    if (!own) own = gameObject()->AddComponent<AdditionalCameraData>();
    own->renderType = engine::CameraRenderType::Overlay;

    std::vector<Ref<AdditionalCameraData>> targets;
    auto insert = [&](AdditionalCameraData* target) {
        if (insertInto(target, camera)) targets.emplace_back(target);
    };
    // This mode takes precedence over the two below. A camera at depth 5 goes into base cameras at
    // 0 or 5, but not into one at 10.
    if (IntertToAllMain) {
        for (MainCamera* m : MainCamera::AllMainCameras()) {
            Camera* mc = m->gameObject()->GetComponent<Camera>();
            AdditionalCameraData* data = renderDataOf(mc);
            if (!data) continue;
            if (data->renderType == engine::CameraRenderType::Overlay)
                data->renderType = engine::CameraRenderType::Base;  // nothing for it in this pass
            else if (camera->depth >= mc->depth)
                insert(data);
        }
    } else if (InsertToFullScene) {
        engine::GameObject* go = engine::GameObject::Find(kFullSceneCameraName);
        AdditionalCameraData* data = go ? renderDataOf(go->GetComponent<Camera>()) : nullptr;
        if (!data) return;
        insert(data);
    } else {
        Camera* target = InsertToCurrentMain ? MainCamera::main() : MainCamera::GetBaseCamera();
        AdditionalCameraData* data = renderDataOf(target);
        if (!data) return;
        insert(data);
    }
    // Remembered so that `onDestroy` can take the camera out of the same stacks, whichever mode
    // chose them.
    _mainCameras = std::move(targets);
    if (!IgnorePostProcessing && (InsertToFullScene || camera->depth > static_cast<float>(PPLAYER)) &&
        !gameObject()->GetComponent<EnableCameraPostProcessing>())
        gameObject()->AddComponent<EnableCameraPostProcessing>();
}

void InsertToBaseCamera::onDestroy() {
    Camera* camera = _camera.get();
    // Targets are held as references, so a base camera destroyed earlier is skipped.
    for (const auto& target : _mainCameras)
        if (AdditionalCameraData* data = target.get())
            if (engine::CameraStack* stack = data->cameraStack()) stack->Remove(camera);
    // Withdrawn from the shared list so that main cameras enabled later do not pick them up.
    if (IntertToAllMain) {
        InsertOverlayCameras::RemoveOverlayCamera(AdditionalOverlayCamera.get());
        InsertOverlayCameras::RemoveOverlayCamera(camera);
    }
}

// --- RenderTextureCleaner --------------------------------------------------------------------------

void RenderTextureCleaner::onDestroy() {
    // Detaches the texture from the camera, so that the camera stops rendering into it once this
    // component is destroyed.
    if (Camera* camera = gameObject()->GetComponent<Camera>()) camera->setTargetTexture(nullptr);
}

/*
 * Owns the battle's fish and bullets, runs their updates, answers hit queries and converts between
 * world and stage coordinates. Each kind has a registry with an id map, a list in walk order and a
 * pool of disposed objects for reuse. Removal disposes an object at once but leaves its entry in
 * place until the next FrameUpdate drains it, so a script can remove things during a walk without
 * shifting the list. Best-fish queries go through a grid that refers to fish by walk position and
 * is rebuilt on demand once it is marked dirty.
 */
#include "game/scene/FishingSceneManager.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "client/core/log/DIDid.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/device/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIToolkit.h"

namespace Fishing {

using engine::Vector2;

namespace {
// These are reservations that avoid early reallocation, not limits; the vectors grow past them.
constexpr std::size_t kFishPoolCapacity = 50;
constexpr std::size_t kBulletPoolCapacity = 100;
constexpr std::size_t kDeleteCapacity = 20;
constexpr std::size_t kQueryCapacity = 32;

// Runs one object's share of a walk; a failure is logged with the object's id and the walk goes on.
template <class F>
void guarded(const char* what, int id, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ROZazuvi::DIDid::Exception(fmt::format("{} failed. id={} ex={}", what, id, e.what()));
    } catch (...) {
        ROZazuvi::DIDid::Exception(fmt::format("{} failed. id={} ex=unknown error", what, id));
    }
}
}  // namespace

FishingSceneManager::FishingSceneManager() {
    mAllFish.pool.reserve(kFishPoolCapacity);
    mAllBullets.pool.reserve(kBulletPoolCapacity);
    mAllFish.toDelete.reserve(kDeleteCapacity);
    mAllBullets.toDelete.reserve(kDeleteCapacity);
    mFishQueryBuffer.reserve(kQueryCapacity);
}

FishingSceneManager::~FishingSceneManager() {
    // Scripts may still hold fish and bullets; they must find them disposed and on their own.
    Reset();
    // Reset has just moved every registered object into the pools, so these loops reach registered
    // and spare objects alike. Clearing owner_ keeps a surviving object from pointing at a
    // destroyed manager.
    for (auto& f : mAllFish.pool) f->owner_ = nullptr;
    for (auto& b : mAllBullets.pool) b->owner_ = nullptr;
}

// --- screen scale and coordinates ---

void FishingSceneManager::start() {
    ComputeScreenScale();
    if (!mSizeChangedListener) {
        engine::Ref<FishingSceneManager> self(this);
        // The callback holds a Ref instead of a bare this, so a size change that arrives after
        // destruction does nothing.
        mSizeChangedListener = engine::ui::GRoot::inst().addSizeChanged([self] {
            if (self) self->ComputeScreenScale();
        });
    }
}

void FishingSceneManager::onDestroy() {
    if (mSizeChangedListener) engine::ui::GRoot::inst().removeSizeChanged(mSizeChangedListener);
    // Zero means no listener, which lets a later start register again.
    mSizeChangedListener = 0;
    MonoSingleton::onDestroy();
}

// Works out the stage size and the scale for a world view 60 units high and 60 * aspect wide,
// centred on the origin. When the UI root is taller than the design height, the width is fixed and
// the height follows from the aspect; H / 60 then fits both axes, as 60 * aspect * H / 60 = W.
void FishingSceneManager::ComputeScreenScale() {
    int sh = engine::Screen::height();
    // A screen height of zero, which would divide by zero, counts as a square screen.
    float aspect = sh > 0 ? static_cast<float>(engine::Screen::width()) / static_cast<float>(sh) : 1.0f;
    float R = engine::ui::GRoot::inst().height;
    float W, H;
    if (R > static_cast<float>(DESIGN_HEIGHT)) {
        W = static_cast<float>(DESIGN_WIDTH);
        H = W / aspect;
        mWorldToStage = H / 60;
    } else {
        W = aspect * static_cast<float>(DESIGN_HEIGHT);
        H = static_cast<float>(DESIGN_HEIGHT);
        mWorldToStage = 18;
    }
    mScreenSize = {W, H};
    mHalfScreenWidth = aspect * 30;
}

// Found by root name and child position, so reordering the children under that root breaks the
// lookup. The result is cached, and the search is repeated while there is no live camera.
engine::Camera* FishingSceneManager::bossCamera() {
    if (!mBossCamera) {
        engine::GameObject* root = engine::GameObject::Find("BattleFishCamerasObj");
        engine::Transform* holder = root ? root->transform()->GetChild(1) : nullptr;
        engine::Transform* cam = holder ? holder->GetChild(0) : nullptr;
        mBossCamera = cam ? cam->gameObject()->GetComponent<engine::Camera>() : nullptr;
    }
    return mBossCamera.get();
}

// Stage y is 0 at the top and negative below. Through a camera on a 1600 by 900 stage, viewport
// (0.5, 0.25) gives (800, -675). Without one, at aspect 2 and scale 18, the world origin gives ((0
// + 60) * 18, (0 - 30) * 18) = (1080, -540).
Vector2 FishingSceneManager::GetStagePos(engine::Transform* t, engine::Camera* camera) {
    if (engine::isNull(t)) return {0, 0};
    // An object on the boss layer falls back to the plain world formula when the boss camera
    // cannot be found.
    if (!camera && t->gameObject()->layer() == kBossViewLayer) camera = bossCamera();
    if (camera && camera->alive()) {
        engine::Vector3 v = camera->WorldToViewportPoint(t->position());
        return {v.x * mScreenSize.x, (v.y - 1) * mScreenSize.y};
    }
    engine::Vector3 p = t->position();
    return {(p.x + mHalfScreenWidth) * mWorldToStage, (p.y - 30) * mWorldToStage};
}

// Inverts only the branch of GetStagePos that uses no camera: at aspect 2 and scale 18, (1080,
// -540) gives back (0, 0).
Vector2 FishingSceneManager::StageToWorld(Vector2 pos) const {
    return {pos.x / mWorldToStage - mHalfScreenWidth, pos.y / mWorldToStage + 30};
}

// --- registration ---

template <class T>
void FishingSceneManager::drain(Registry<T>& reg) {
    if (reg.toDelete.empty()) return;
    // The ids leave the map first; the pass over the list then drops every entry the map no longer
    // points to.
    for (int id : reg.toDelete) {
        auto it = reg.byId.find(id);
        if (it == reg.byId.end()) continue;
        reg.byId.erase(it);
    }
    // One pass keeps the walk order of the rest.
    std::erase_if(reg.order, [&](auto& entry) {
        auto it = reg.byId.find(entry.first);
        // The pointer is compared as well as the id, so an entry stays only if the map names this
        // very object.
        if (it != reg.byId.end() && it->second == entry.second.get()) return false;
        reg.pool.push_back(std::move(entry.second));
        return true;
    });
    reg.toDelete.clear();
}

template <class T>
void FishingSceneManager::resetRegistry(Registry<T>& reg) {
    // Objects that were removed but not yet drained are disposed a second time here, so Dispose
    // has to tolerate repeated calls.
    for (auto& [id, obj] : reg.order) {
        obj->Dispose();
        reg.pool.push_back(std::move(obj));
    }
    reg.order.clear();
    reg.byId.clear();
    reg.toDelete.clear();
}

void FishingSceneManager::Reset() {
    // The grid stores walk positions, which mean nothing once the list is emptied.
    fishBoundsChanged();
    resetRegistry(mAllFish);
    resetRegistry(mAllBullets);
}

// Registers a fish only after its Init has succeeded, so GetFish does not find it while its own
// Init runs. Returns null for an id in use or a failed Init, and throws for a non-finite number or
// when Init throws. An id stays in use after RemoveFish until the next drain or Reset.
std::shared_ptr<Fish> FishingSceneManager::AddFish(int id, const ScriptTable& LFish, float BornTime,
                                                   bool FlipPath, float StartX, float StartY) {
    for (auto [name, value] : {std::pair{"BornTime", BornTime}, {"StartX", StartX}, {"StartY", StartY}})
        if (!std::isfinite(value))
            throw std::invalid_argument(
                fmt::format("AddFish: {} must be a finite number, not {}", name, value));
    if (mAllFish.byId.contains(id)) {
        engine::Debug::LogError("Error Add Fish " + std::to_string(id));
        return nullptr;
    }
    std::shared_ptr<Fish> fish;
    if (!mAllFish.pool.empty()) {
        fish = std::move(mAllFish.pool.back());
        mAllFish.pool.pop_back();
    } else {
        fish = std::make_shared<Fish>(this);
    }
    bool ok = false;
    try {
        ok = fish->Init(id, LFish, BornTime, FlipPath, StartX, StartY);
    } catch (...) {
        // The fish goes back to the pool before the exception travels on, so a failed Init costs
        // no object.
        fish->Dispose();
        mAllFish.pool.push_back(std::move(fish));
        throw;
    }
    // Init runs scripts, which may have added a fish of this id meanwhile: the first to finish keeps it.
    const bool taken = ok && mAllFish.byId.contains(id);
    if (taken) engine::Debug::LogError("Error Add Fish " + std::to_string(id));
    if (!ok || taken) {
        fish->Dispose();
        mAllFish.pool.push_back(std::move(fish));
        return nullptr;
    }
    // The map holds a bare pointer and the list the owning one, so both must gain and lose an
    // entry together.
    mAllFish.byId.emplace(id, fish.get());
    mAllFish.order.emplace_back(id, fish);
    fishBoundsChanged();
    return fish;
}

Fish* FishingSceneManager::GetFish(int id) const {
    auto it = mAllFish.byId.find(id);
    return it == mAllFish.byId.end() ? nullptr : it->second;
}

// Until the drain, GetFish still returns the removed fish; callers tell by Disposed(). An unknown
// id or a second removal is ignored without a log line.
void FishingSceneManager::RemoveFish(int id) {
    Fish* fish = GetFish(id);
    if (!fish || fish->Disposed()) return;
    fish->Dispose();
    mAllFish.toDelete.push_back(id);
}

// Objects already disposed are skipped because their ids are waiting in toDelete. The lists
// themselves are not changed here.
void FishingSceneManager::RemoveAll() {
    for (auto& [id, fish] : mAllFish.order)
        if (!fish->Disposed()) {
            fish->Dispose();
            mAllFish.toDelete.push_back(id);
        }
    for (auto& [id, bullet] : mAllBullets.order)
        if (!bullet->Disposed()) {
            bullet->Dispose();
            mAllBullets.toDelete.push_back(id);
        }
}

// Unlike AddFish, this turns a standard exception into log lines and a null result, so the caller
// only has to test for null.
std::shared_ptr<Bullet> FishingSceneManager::AddBullet(int id, const ScriptTable& LBullet,
                                                       const ScriptTable& Params) {
    if (mAllBullets.byId.contains(id)) {
        engine::Debug::LogError("Error Add Bullet duplicate id " + std::to_string(id));
        return nullptr;
    }
    std::shared_ptr<Bullet> bullet;
    if (!mAllBullets.pool.empty()) {
        bullet = std::move(mAllBullets.pool.back());
        mAllBullets.pool.pop_back();
    } else {
        bullet = std::make_shared<Bullet>(this);
    }
    // Moves the pointer into the pool and leaves `bullet` empty, so it may run only once and must
    // be followed by a return.
    auto giveBack = [&] {
        bullet->Dispose();
        mAllBullets.pool.push_back(std::move(bullet));
    };
    try {
        if (!LBullet) {
            engine::Debug::LogError(fmt::format("AddBullet failed: LBullet is null. id={}", id));
            giveBack();
            return nullptr;
        }
        if (!Params) {
            engine::Debug::LogError(fmt::format("AddBullet failed: Params is null. id={}", id));
            giveBack();
            return nullptr;
        }
        bullet->Init(id, LBullet, Params);
        // Init runs scripts, which may have added a bullet of this id meanwhile.
        if (mAllBullets.byId.contains(id)) {
            engine::Debug::LogError("Error Add Bullet duplicate id " + std::to_string(id));
            giveBack();
            return nullptr;
        }
        mAllBullets.byId.emplace(id, bullet.get());
        mAllBullets.order.emplace_back(id, bullet);
        return bullet;
    } catch (const std::exception& e) {
        engine::Debug::LogError(fmt::format("AddBullet exception. id={} LBulletNull={} ParamsNull={}", id,
                                            LBullet ? "False" : "True", Params ? "False" : "True"));
        engine::Debug::LogError(fmt::format("AddBullet exception detail. id={} ex={}", id, e.what()));
        ROZazuvi::DIDid::Exception(std::current_exception());
        // A throw from the list insertion would leave the map pointing at a bullet that is about
        // to be pooled. The entry is undone before giveBack, because afterwards `bullet` is empty
        // and could not be compared.
        if (auto it = mAllBullets.byId.find(id); it != mAllBullets.byId.end() && it->second == bullet.get()) {
            mAllBullets.byId.erase(it);
            std::erase_if(mAllBullets.order, [&](auto& entry) { return entry.second == bullet; });
        }
        giveBack();
        return nullptr;
    }
}

void FishingSceneManager::RemoveBullet(int id) {
    auto it = mAllBullets.byId.find(id);
    if (it == mAllBullets.byId.end()) {
        engine::Debug::Log("Error Remove Bullet " + std::to_string(id));
        return;
    }
    if (it->second->Disposed()) return;
    it->second->Dispose();
    mAllBullets.toDelete.push_back(id);
}

// --- queries ---

std::optional<std::vector<int>> FishingSceneManager::queryResult() const {
    // No hits is reported as nullopt, not as an empty list. The caller gets a copy, since the next
    // query clears the shared buffer.
    if (mFishQueryBuffer.empty()) return std::nullopt;
    return mFishQueryBuffer;
}

std::optional<std::vector<int>> FishingSceneManager::GetTouchedFish(float x, float y) {
    mFishQueryBuffer.clear();
    for (auto& [id, fish] : mAllFish.order)
        if (fish->TestPointCollision({x, y})) mFishQueryBuffer.push_back(id);
    return queryResult();
}

// Returns the number of hits and leaves their ids in the buffer, in walk order, until the next
// query overwrites them.
int FishingSceneManager::FillFishInArea(const Collision::Circle& circle) {
    mFishQueryBuffer.clear();
    for (auto& [id, fish] : mAllFish.order)
        if (fish->TestCircleCollision(circle)) mFishQueryBuffer.push_back(id);
    return static_cast<int>(mFishQueryBuffer.size());
}

std::optional<std::vector<int>> FishingSceneManager::GetFishInArea(float x, float y, float radius) {
    return GetFishInArea(Collision::Circle{{x, y}, radius});
}

std::optional<std::vector<int>> FishingSceneManager::GetFishInArea(const Collision::Circle& circle) {
    FillFishInArea(circle);
    return queryResult();
}

int FishingSceneManager::GetBestFishIdInArea(float x, float y, float radius) const {
    return GetBestFishIdInArea(Collision::Circle{{x, y}, radius});
}

// Bounds and tiers are copied in at build time, so a change to either reaches queries only after
// the dirty flag is set again.
const FishGrid& FishingSceneManager::fishGrid() const {
    if (mFishGridDirty) {
        mFishBounds.clear();
        for (std::size_t i = 0; i < mAllFish.order.size(); ++i) {
            const Fish& fish = *mAllFish.order[i].second;
            if (fish.mDisposed || fish.mHitBoundRadius < 0) continue;  // never hit
            // The walk position travels with the bound because build sorts mFishBounds by tier.
            mFishBounds.push_back(
                {fish.mHitBoundCenter, fish.mHitBoundRadius, fish.TierOrder(), static_cast<uint32_t>(i)});
        }
        mFishGrid.build(mScreenSize, mFishBounds);
        mFishGridDirty = false;
    }
    return mFishGrid;
}

int FishingSceneManager::GetBestFishIdInArea(const Collision::Circle& circle) const {
    // The hit fish of lowest (tier order, walk position): the same one a walk in order that takes a
    // fish only for a strictly lower tier finds.
    const float reach = std::fabs(circle.radius);
    // The exact test gets the original circle; only the grid search uses the absolute radius,
    // since it needs one that is not negative.
    auto hits = [&](std::size_t i) { return mAllFish.order[i].second->TestCircleCollision(circle); };
    // A circle that is not finite has no usable cell range or distance, so it is tested against
    // the fish directly below.
    if (std::isfinite(circle.center.x) && std::isfinite(circle.center.y) && std::isfinite(reach)) {
        const int64_t at = fishGrid().best(circle.center, reach, hits);
        // Zero stands for no hit.
        return at < 0 ? 0 : mAllFish.order[static_cast<std::size_t>(at)].second->FishId();
    }
    const Fish* best = nullptr;
    for (std::size_t i = 0; i < mAllFish.order.size(); ++i) {
        const Fish* fish = mAllFish.order[i].second.get();
        // Comparing tiers first spares the exact test for fish that cannot win. With three hit
        // fish of tiers 2, 1 and 1, the second is returned: the strict comparison keeps the
        // earlier one on a tie.
        if ((!best || fish->TierOrder() < best->TierOrder()) && hits(i)) best = fish;
    }
    return best ? best->FishId() : 0;
}

// --- walks ---

void FishingSceneManager::update() {
    FrameUpdate();
}

void FishingSceneManager::fixedUpdate() {
    FixedStep();
}

// Draining comes first, so whatever was removed since the last frame is gone before the walks.
// Fish run before bullet views.
void FishingSceneManager::FrameUpdate() {
    // Draining shifts walk positions, so the grid is marked stale whenever fish are about to
    // leave.
    if (!mAllFish.toDelete.empty()) fishBoundsChanged();
    drain(mAllFish);
    drain(mAllBullets);
    // By index: a script may add objects (appended) or reset the registry (emptied) meanwhile. Each
    // object is held while it runs, and a registry that a script destroyed stops its walk.
    engine::Ref<FishingSceneManager> self(this);
    for (std::size_t i = 0; i < mAllFish.order.size(); ++i) {
        auto [id, fish] = mAllFish.order[i];
        // An exception from one fish is logged by guarded and does not stop the others.
        guarded("Fish update", id, [&fish] { fish->Update(); });
        if (!self) return;
    }
    for (std::size_t i = 0; i < mAllBullets.order.size(); ++i) {
        auto [id, bullet] = mAllBullets.order[i];
        guarded("Bullet view update", id, [&bullet] { bullet->UpdateView(); });
    }
}

// Moves bullets by the fixed time step and does not drain, so a bullet removed here stays in the
// list, disposed, until the next FrameUpdate.
void FishingSceneManager::FixedStep() {
    float dt = engine::Time::fixedDeltaTime();
    engine::Ref<FishingSceneManager> self(this);
    for (std::size_t i = 0; i < mAllBullets.order.size(); ++i) {
        auto [id, bullet] = mAllBullets.order[i];
        guarded("Bullet fixed update", id, [&bullet, dt] { bullet->FixedUpdate(dt); });
        if (!self) return;
    }
}

}  // namespace Fishing

#pragma once
// The registry of one fishing battle: every live fish and bullet by the id the scripts gave it, the
// per-frame fish walk and the fixed-step bullet walk, the touch and area queries, the best target in
// a circle, the mapping between world and stage coordinates, and the pools the objects return to.
//
// Coordinate spaces (W, H: ScreenSize; k: WorldToStage; h: half the visible world width):
//   world      engine scene, x in -h..h, y in -30 (bottom)..30 (top)
//   stage      origin top left, y up: x in 0..W, y in -H..0   (fish, collision rectangles, queries)
//   logic      origin bottom left, y up: x in 0..W, y in 0..H (route points, lock centres)
//   interface  origin top left, y down: x in 0..W, y in 0..H  (bullets and their views)
// stage = ((x + h) k, (y - 30) k); stage y = logic y - H; interface y = H - logic y.
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/core/helpers/Singleton.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/scene/Bullet.h"
#include "game/scene/Collision.h"
#include "game/scene/Fish.h"
#include "game/scene/FishGrid.h"
#include "game/scene/ScriptTable.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace Fishing {

class FishingSceneManager : public ROZazuvi::MonoSingleton<FishingSceneManager> {
public:
    static inline int DESIGN_WIDTH = 1920;
    static inline int DESIGN_HEIGHT = 1080;
    static constexpr int kBossViewLayer = 11;

    FishingSceneManager();
    ~FishingSceneManager() override;

    float WorldToStage() const { return mWorldToStage; }
    engine::Vector2 ScreenSize() const { return mScreenSize; }
    // Removed fish count until the next frame takes them out.
    int FishCount() const { return static_cast<int>(mAllFish.size()); }
    int BulletCount() const { return static_cast<int>(mAllBullets.size()); }
    void ToggleCollisionBoxes(bool /*enable*/) {}

    engine::Vector2 GetStagePos(engine::Transform* t, engine::Camera* camera = nullptr);
    engine::Vector2 StageToWorld(engine::Vector2 pos) const;

    // Disposes everything and takes it straight back to the pools.
    void Reset();
    // Null for a registered id (removed ones included until the next frame) or when the path is over.
    std::shared_ptr<Fish> AddFish(int id, const ScriptTable& LFish, float BornTime, bool FlipPath,
                                  float StartX, float StartY);
    // Registered fish, disposed ones included.
    Fish* GetFish(int id) const;
    void RemoveFish(int id);
    void RemoveAll();
    // Null for a registered id or when set-up fails (logged).
    std::shared_ptr<Bullet> AddBullet(int id, const ScriptTable& LBullet, const ScriptTable& Params);
    void RemoveBullet(int id);

    // Ids in walk order; nothing (not an empty list) when no fish matches.
    std::optional<std::vector<int>> GetTouchedFish(float x, float y);
    std::optional<std::vector<int>> GetFishInArea(float x, float y, float radius);
    std::optional<std::vector<int>> GetFishInArea(const Collision::Circle& circle);
    // The hit fish of lowest tier order (the first met on a tie); 0 for none.
    int GetBestFishIdInArea(float x, float y, float radius) const;
    int GetBestFishIdInArea(const Collision::Circle& circle) const;

    // Screen scale from the screen and the interface root's height in design units.
    void ComputeScreenScale();
    // The frame's work: pools the objects removed last frame, then updates every fish and places
    // every bullet's view.
    void FrameUpdate();
    // One fixed step of every bullet.
    void FixedStep();

protected:
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onDestroy() override;

private:
    friend class Fish;
    template <class T>
    struct Registry {
        std::vector<std::pair<int, std::shared_ptr<T>>> order;  // walk order: insertion
        std::unordered_map<int, T*> byId;
        std::vector<std::shared_ptr<T>> pool;
        std::vector<int> toDelete;
        std::size_t size() const { return byId.size(); }
    };
    template <class T>
    static void drain(Registry<T>& reg);
    template <class T>
    static void resetRegistry(Registry<T>& reg);
    int FillFishInArea(const Collision::Circle& circle);
    std::optional<std::vector<int>> queryResult() const;
    engine::Camera* bossCamera();
    // A fish's bound moved, or the fish list changed: the grid is built again before its next use.
    void fishBoundsChanged() { mFishGridDirty = true; }
    const FishGrid& fishGrid() const;

    float mWorldToStage = 18;
    float mHalfScreenWidth = 0;
    Registry<Fish> mAllFish;
    Registry<Bullet> mAllBullets;
    engine::Vector2 mScreenSize{0, 0};
    std::vector<int> mFishQueryBuffer;
    mutable FishGrid mFishGrid;
    mutable std::vector<FishGrid::Bound> mFishBounds;
    mutable bool mFishGridDirty = true;
    engine::Ref<engine::Camera> mBossCamera;
    int mSizeChangedListener = 0;
};

}  // namespace Fishing

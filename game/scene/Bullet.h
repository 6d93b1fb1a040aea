#pragma once
// The framework side of one bullet: configured from two script tables, it flies at a constant speed
// in fixed steps in interface coordinates, bounces off the screen edges, follows a locked fish and
// reports hits to its table, and tests itself against the fish in a staggered rhythm (own bullets
// every second step, each other seat every fourth, the seats on different steps).
#include <memory>

#include "engine/core/Math.h"
#include "engine/ui/UIToolkit.h"
#include "game/scene/Collision.h"
#include "game/scene/ScriptTable.h"

namespace Fishing {

class FishingSceneManager;

class Bullet {
public:
    static constexpr float kHitRadius = 37;
    static constexpr float kHitDistanceSquared = 625;  // 25 units from the lock centre

    explicit Bullet(FishingSceneManager* owner = nullptr) : owner_(owner) {}

    // Starts a life; a missing table or a field of the wrong kind throws (after a log line).
    void Init(int id, const ScriptTable& LBullet, const ScriptTable& Params);
    // The view; placed at once.
    void SetLoader(const std::shared_ptr<engine::ui::GComponent>& loader);
    // Every frame: the view follows the bullet.
    void UpdateView();
    // Every fixed step: tracking, motion, bounce, hit test.
    void FixedUpdate(float dt);
    void Dispose();
    bool Disposed() const { return mDisposed; }
    int BulletId() const { return mBulletId; }

    // Read by tests and tools.
    engine::Vector2 currPos() const { return mCurrPos; }
    float rot() const { return mRot; }
    bool isUp() const { return mIsUp; }
    int targetFishId() const { return mTargetFishId; }
    int CollisionUpdateCycle() const { return collisionUpdateCycle; }

private:
    friend class FishingSceneManager;
    void track();
    // Asks the script for a fish to follow; a failure leaves the bullet untargeted.
    void queryNewTarget();
    bool offScreen(engine::Vector2 size) const;
    void bounce(engine::Vector2 size);
    void hitTest();
    void releaseScript();

    FishingSceneManager* owner_;

    int mBulletId = 0;
    bool mDisposed = false;
    bool mTargetQueryFailed = false;  // GetNewTargetFish failed once: not logged again
    std::weak_ptr<engine::ui::GComponent> mBulletLoader;
    Collision::Circle mShape{{0, 0}, kHitRadius};
    engine::Vector2 mCurrPos{0, 0};
    float mRot = 0;
    bool mIsUp = false;
    int mTargetFishId = 0;
    ScriptTable mLBullet;
    engine::lua::LuaFunction mLHandleCollision, mLHitFish, mLGetNewTargetFish;
    bool mIsSelfPlayer = false;
    int mUserPos = 0;
    float mSpeed = 0;
    int collisionUpdateCycle = -1;
};

}  // namespace Fishing

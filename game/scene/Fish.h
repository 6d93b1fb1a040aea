#pragma once
// The framework side of one fish of the battle: it reads its route, animation switches, screen range
// and lock offset from the fish's script table, moves and turns the fish's scene object along its
// legs every frame, keeps its collision rectangles and lock centre, and calls the table's functions
// at fixed moments. The registry (FishingSceneManager) creates, pools, updates and disposes fish.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/scene/Collision.h"
#include "game/scene/ScriptTable.h"

namespace engine {
class Camera;
class GameObject;
class Transform;
}  // namespace engine

namespace Fishing {

class FishingSceneManager;

enum class FishPathType {
    FISH_PATH_TYPE_LINE = 1,
    FISH_PATH_TYPE_BEZIRER = 2,
    FISH_PATH_TYPE_STANDING = 3,
    FISH_PATH_TYPE_DELAY = 4,
};

// One leg of a path; points in logic coordinates.
struct Route {
    engine::Vector2 StartPos{0, 0};
    engine::Vector2 EndPos{0, 0};
    float MovingTime = 0;
    FishPathType Type = FishPathType::FISH_PATH_TYPE_LINE;
    float Rate = 0;
    float Speed = 0;
    engine::Vector2 SpeedXY{0, 0};
    float RotLerp = 0;
    int PlayAni = 0;
    int AngleType = 0;
    engine::Vector2 MiddlePos{0, 0};
    float Angle = 0;
};

struct PathData {
    bool IsLeftToRight = false;
    std::vector<Route> Routes;
};

struct StaticPathData {
    float Angle = 0;  // 9999: the heading follows the path
    bool IsFlip = false;
};

// What the fish needs of components that other rooms build; unset hooks do nothing.
struct FishHooks {
    // The camera of the idle-timeline component on the fish's transform, or null.
    static inline std::function<engine::Camera*(engine::Transform*)> cameraOf;
};

class Fish {
public:
    static constexpr const char* FishStateIdle = "fish_idle";
    static constexpr const char* FishStateDead = "fish_dead";
    static constexpr const char* FishStateDeadComing = "fish_dead_coming";
    static constexpr const char* FishStateShrink = "fish_shrink";
    static constexpr const char* FishStateTideMove = "fish_tide_move";
    static constexpr int InvalidLogicLockCenterPosZ = 999999;
    static inline const engine::Vector3 InvalidLogicLockCenterPos{0, 0, InvalidLogicLockCenterPosZ};
    static constexpr float kStaticAngleFollowsPath = 9999;

    // The registry whose stage the fish moves on; the fish never outlives its use of it.
    explicit Fish(FishingSceneManager* owner = nullptr) : owner_(owner) {}

    // --- the registry's side ---
    // Starts a life; false when the path is already over at BornTime (the fish is then unused).
    // Missing table keys throw.
    bool Init(int FishId, const ScriptTable& LFish, float BornTime, bool FlipPath, float StartX,
              float StartY);
    // The frame update: script update, motion, turn, collision rectangles, transform.
    void Update();
    void Dispose();
    int FishId() const { return mFishId; }
    int TierOrder() const { return mTierOrder; }
    bool Disposed() const { return mDisposed; }
    const ScriptTable& LFish() const { return mLFish; }

    // --- scripts ---
    void GetCurrPos(float& x, float& y) const;
    void GetCurrPos(float& x, float& y, float& z) const;
    // Refuses NaN and infinities, which would carry the fish's position with them.
    void SetMoveSpeedRate(float rate);
    void SetCanMove(bool v) { mCanMove = v; }
    void SetPaused(bool v) { mIsPaused = v; }
    // An empty text leaves no state: the fish stops.
    void SetMovementStateStr(const std::string& s) { mMovementState = s; }
    void SetSeaeelKill(bool v) { mIsSeaeelKill = v; }
    void SetInEntryState(bool v) { mIsInEntryState = v; }
    void SetMarsSkillDead(bool v) { mIsMarsSkillDead = v; }
    void SetFishModelReady(bool v) { mFishModelReady = v; }
    void SetNeedsLuaUpdate(bool v) { mNeedsLuaUpdate = v; }
    int Mirror() const { return mMirror; }
    void SetMirror(int v) { mMirror = v; }

    // Colliders: one rectangle per bone of the model, or one for the whole fish.
    void CreateCollider(engine::Transform* TargetTrans, const std::string& BonesName,
                        const ScriptTable& Params);
    void CreateCollider(float cfgX, float cfgY, float cfgW, float cfgH);
    void RemoveCollider();
    engine::Vector3 GetWorldLockCenterPos() const;
    // In logic coordinates; z is 0 for a valid centre. Computed at most once a frame.
    engine::Vector3 GetLogicLockCenterPos();
    bool TryGetLogicLockCenterPos(float& x, float& y);

    // --- the registry's and bullets' side ---
    bool TestCircleCollision(const Collision::Circle& circle) const {
        if (mDisposed || mHitBoundRadius < 0) return false;
        // Nothing of the rectangles lies farther than the bound from its centre.
        engine::Vector2 b = circle.center - mHitBoundCenter;
        float reach = mHitBoundRadius + std::fabs(circle.radius);
        if (b.x * b.x + b.y * b.y >= reach * reach) return false;
        engine::Vector2 d = mBones.empty() ? mDir : engine::Vector2(0, 1);
        for (const auto& rect : mCollisionRects)
            if (Collision::Intersection::CircleIntersectRect(circle, rect, d)) return true;
        return false;
    }
    bool TestPointCollision(engine::Vector2 pos) const;
    bool CanBeLocked();

    static engine::Vector2 GetLinePos(engine::Vector2 start, engine::Vector2 end, float t);
    static engine::Vector2 GetBezierPos(engine::Vector2 start, engine::Vector2 middle, engine::Vector2 end,
                                        float t);
    static float GetBezierAngleByPos(engine::Vector2 start, engine::Vector2 middle, engine::Vector2 end,
                                     float t);

    // Read by tests and tools.
    engine::Vector2 currPos() const { return mCurrPos; }
    float rotZ() const { return mRotZ; }
    engine::Vector2 dir() const { return mDir; }
    int curMovePathIndex() const { return mCurMovePathIndex; }
    float curMovingTime() const { return mCurMovingTime; }
    const std::vector<Collision::Rect>& collisionRects() const { return mCollisionRects; }
    const std::vector<Collision::Rect>& shapes() const { return mShapes; }
    const std::string& movementState() const { return mMovementState; }

private:
    friend class FishingSceneManager;
    engine::Vector2 screenSize() const;
    engine::Vector2 stagePos(engine::Transform* t) const;
    const Route* currentRoute() const;
    bool catchUp(float bornTime);
    void setStartPose(float startX, float startY, bool flipPath);
    void applyAngleType(const Route& r, bool atBirth);
    void advance(float dt);
    void evaluate(const Route& r);
    void randomIdle(float dt);
    void drawNextIdleWait();
    float idle2Length() const;
    void updateTurn();
    void updateCollision();
    void updateHitBound();
    void applyTransform();
    engine::Vector3 calcLogicLockCenterPos() const;
    void releaseScript();

    FishingSceneManager* owner_;

    int mFishId = 0;
    int mTierOrder = 0;
    bool mDisposed = false;
    // A circle around every collision rectangle, kept beside the fields the hit tests read first;
    // radius -1 while there are no rectangles.
    engine::Vector2 mHitBoundCenter{0, 0};
    float mHitBoundRadius = -1;
    engine::Ref<engine::Transform> mTargetTrans;
    std::vector<Collision::Rect> mShapes;
    std::vector<Collision::Rect> mCollisionRects;
    std::vector<engine::Ref<engine::Transform>> mBones;
    engine::Vector2 mCurrPos{0, 0};
    engine::Vector2 mDir{0, 1};
    float mZPos = 0;
    float mRotZ = 0;
    engine::Quaternion mRotQuat = engine::identityQuaternion();
    StaticPathData mStaticPathData;
    PathData mCurPath;
    int mCurMovePathIndex = 0;
    float mCurMovingTime = 0;
    float mCurrMoveSpeedRate = 1;
    int mSwitchAction = 0;
    std::vector<int> mSwitchActionTime;
    std::vector<int> mSwitchActionTimeIdle3;
    float mRandomIdle2CurTime = 0;
    float mRandomIdle2EndTime = 0;
    float mRandomIdle2Length = 0;
    bool mRandomIdle2IsRandom = false;
    int mPlayRandomIdle = 0;
    int mMirror = 1;
    bool mIsFlip = false;
    ScriptTable mLFish;
    engine::lua::LuaFunction mLIsNewTasksAvailable, mLCSUpdate, mLCSPathEnd, mLCSHandleNextPath, mLSetAction,
        mLSetMoveActionSpeed;
    bool mCanMove = false;
    bool mIsPaused = false;
    std::string mMovementState = FishStateIdle;
    bool mIsSeaeelKill = false;
    bool mIsInEntryState = false;
    bool mIsMarsSkillDead = false;
    bool mFishModelReady = false;
    bool mNeedsLuaUpdate = true;
    engine::Vector2 mLockColliderInfo{0, 0};
    engine::Vector4 mInscreenRange{0, 0, 0, 0};  // minX, minY, maxX, maxY
    long long mLogicLockCenterPosCacheFrame = -1;
    engine::Vector3 mLogicLockCenterPosCache = InvalidLogicLockCenterPos;
    engine::Ref<engine::Camera> mCamera;
    float _MoveActionSpeed = 0;
};

}  // namespace Fishing

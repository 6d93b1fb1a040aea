#include "game/scene/Fish.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "client/core/helpers/TransformExtention.h"
#include "client/core/log/DIDid.h"
#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/scene/EffectComponents.h"
#include "game/scene/FishingSceneManager.h"

namespace Fishing {

using engine::Vector2;
using engine::Vector3;

namespace {
constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 3.14159265358979f / 180.0f;

// Delay legs run on real time; every other leg follows the fish's speed rate.
bool followsSpeedRate(FishPathType t) {
    return t != FishPathType::FISH_PATH_TYPE_DELAY;
}

// How far into a leg of `total` seconds `elapsed` is; 0 for legs without length.
float progress(float elapsed, float total) {
    return total > 0 ? elapsed / total : 0.0f;
}
}  // namespace

// --- static helpers ---

Vector2 Fish::GetLinePos(Vector2 start, Vector2 end, float t) {
    return start + (end - start) * t;
}

Vector2 Fish::GetBezierPos(Vector2 start, Vector2 middle, Vector2 end, float t) {
    float u = 1 - t;
    return u * u * start + 2 * t * u * middle + t * t * end;
}

float Fish::GetBezierAngleByPos(Vector2 start, Vector2 middle, Vector2 end, float t) {
    Vector2 d = 2 * (t - 1) * start + 2 * (1 - 2 * t) * middle + 2 * t * end;
    return std::atan2(d.y, d.x) * kRad2Deg;
}

// --- life ---

Vector2 Fish::screenSize() const {
    return owner_ ? owner_->ScreenSize() : Vector2(0, 0);
}

Vector2 Fish::stagePos(engine::Transform* t) const {
    return owner_ ? owner_->GetStagePos(t, mCamera.get()) : Vector2(0, 0);
}

const Route* Fish::currentRoute() const {
    if (mCurMovePathIndex < 0 || mCurMovePathIndex >= static_cast<int>(mCurPath.Routes.size()))
        return nullptr;
    return &mCurPath.Routes[static_cast<std::size_t>(mCurMovePathIndex)];
}

bool Fish::Init(int FishId, const ScriptTable& LFish, float BornTime, bool FlipPath, float StartX,
                float StartY) {
    releaseScript();
    mFishId = FishId;
    mLFish = LFish;
    lua_State* L = LFish.state();
    if (!L) throw std::runtime_error(fmt::format("Fish.Init LFish is null. id={}", FishId));
    engine::lua::detail::StackGuard guard{L, lua_gettop(L)};
    const auto& t = LFish.table();
    mLIsNewTasksAvailable = t.GetFunction("IsNewTasksAvailable");
    mLCSUpdate = t.GetFunction("CSUpdate");
    mLCSPathEnd = t.GetFunction("CSPathEnd");
    mLCSHandleNextPath = t.GetFunction("CSHandleNextPath");
    mLSetAction = t.GetFunction("SetAction");
    mLSetMoveActionSpeed = t.GetFunction("SetMoveActionSpeed");

    mDisposed = false;
    mNeedsLuaUpdate = true;
    mLogicLockCenterPosCacheFrame = -1;
    mLogicLockCenterPosCache = InvalidLogicLockCenterPos;
    mCanMove = false;
    mIsPaused = false;
    mMovementState = FishStateIdle;
    mIsSeaeelKill = mIsInEntryState = mIsMarsSkillDead = mFishModelReady = false;
    // A reused fish starts clean: nothing of the previous life's idle cycle or reported speed.
    mRandomIdle2CurTime = 0;
    mRandomIdle2EndTime = std::numeric_limits<float>::infinity();
    mRandomIdle2Length = 0;
    mRandomIdle2IsRandom = false;
    mPlayRandomIdle = 0;
    _MoveActionSpeed = 0;

    FieldReader fish(L, LFish, "LFish");
    mMirror = fish.integer("mirror");
    FieldReader info = fish.table("fishInfo");
    mTierOrder = info.integer("tierOrder");
    engine::Transform* trans = fish.transform("fishTransfrom");
    mTargetTrans = trans;
    mCamera = FishHooks::cameraOf ? FishHooks::cameraOf(trans) : nullptr;
    mZPos = static_cast<float>(fish.integer("_fishDepth"));

    FieldReader path = fish.table("fishPathData");
    mCurPath.IsLeftToRight = path.boolean("leftToRight");
    mCurPath.Routes.clear();
    std::size_t legs = path.length();
    mCurPath.Routes.reserve(legs);
    for (std::size_t i = 1; i <= legs; ++i) {
        FieldReader leg = path.item(i);
        Route r;
        r.MovingTime = leg.number("routeMoveTime");
        r.Type = static_cast<FishPathType>(leg.integer("type"));
        r.Rate = leg.number("rate");
        r.Speed = leg.number("speed");
        r.RotLerp = leg.number("routeRotLerp");
        r.PlayAni = leg.optionalInteger("playAni").value_or(0);
        r.AngleType = leg.optionalInteger("routeAngleType").value_or(0);
        r.StartPos = leg.vector2("routeBornPos");
        r.EndPos = leg.vector2("routeEndPos");
        switch (r.Type) {
            case FishPathType::FISH_PATH_TYPE_BEZIRER:
                r.MiddlePos = leg.vector2("routeMiddlePos");
                break;
            case FishPathType::FISH_PATH_TYPE_LINE:
                r.SpeedXY = {leg.number("routeSpeedX"), leg.number("routeSpeedY")};
                r.Angle = leg.number("angle");
                break;
            case FishPathType::FISH_PATH_TYPE_DELAY:
                r.Angle = leg.number("angle");
                break;
            default:
                break;
        }
        mCurPath.Routes.push_back(r);
        lua_settop(L, lua_gettop(L) - 1);  // the leg's table
    }

    mSwitchAction = fish.integer("_bSwitchAction");
    mSwitchActionTime = fish.integers("_bSwitchActionTime");
    if (mSwitchAction == 0) mRandomIdle2IsRandom = mSwitchActionTime.size() > 1;
    mSwitchActionTimeIdle3 = fish.integers("_bSwitchActionTimeIdel3");

    mStaticPathData.Angle = fish.table("FishPath").number("fishAngle");
    mStaticPathData.IsFlip = info.boolean("is_flip");

    mCurMovePathIndex = 0;
    mRotZ = 0;
    mCurMovingTime = 0;
    mCurrMoveSpeedRate = 1;
    mIsFlip = false;

    auto range = t.InvokeMethod<ScriptTable>("CSGetInScreenRange");
    if (!range) throw std::runtime_error("LFish:CSGetInScreenRange() gave no table");
    FieldReader r(L, range, "CSGetInScreenRange()");
    mInscreenRange = {r.number("minX"), r.number("minY"), r.number("maxX"), r.number("maxY")};

    FieldReader lock = fish.table("fishLockingColliderInfo");
    if (lock.length() > 0) {
        FieldReader first = lock.item(1);
        mLockColliderInfo = {first.number("x"), first.number("y")};
    } else {
        mLockColliderInfo = {0, 0};
    }

    if (mCurPath.Routes.empty() || !catchUp(BornTime)) return false;
    setStartPose(StartX, StartY, FlipPath);
    return true;
}

bool Fish::catchUp(float bornTime) {
    if (bornTime <= 0) return true;
    float sum = 0;
    for (std::size_t i = 0; i < mCurPath.Routes.size(); ++i) {
        const Route& r = mCurPath.Routes[i];
        if (r.AngleType >= 1) applyAngleType(r, true);
        sum += r.MovingTime;
        if (sum > bornTime) {
            mCurMovePathIndex = static_cast<int>(i);
            mCurMovingTime = bornTime - (sum - r.MovingTime);
            return true;
        }
    }
    return false;
}

void Fish::setStartPose(float startX, float startY, bool flipPath) {
    Vector2 size = screenSize();
    float x = startX, y = startY;
    if (flipPath) {
        x = size.x - startX;
        y = size.y - startY;
    }
    Vector2 p{x, y - size.y};
    const Route& r = *currentRoute();
    switch (r.Type) {
        case FishPathType::FISH_PATH_TYPE_LINE:
            mCurrPos = p + (r.MovingTime > 0 ? r.SpeedXY / r.MovingTime : Vector2(0, 0)) *
                               mCurrMoveSpeedRate * mCurMovingTime;
            mRotZ = r.Angle;
            break;
        case FishPathType::FISH_PATH_TYPE_DELAY:
            mCurrPos = p;
            mRotZ = r.Angle;
            break;
        case FishPathType::FISH_PATH_TYPE_BEZIRER:
            mCurrPos = p;
            mRotZ = GetBezierAngleByPos(r.StartPos, r.MiddlePos, r.EndPos,
                                        progress(mCurMovingTime, r.MovingTime)) +
                    270;
            break;
        default:
            mCurrPos = p;
            break;
    }
    if ((mSwitchAction == 3 || mSwitchAction == 4) && !mSwitchActionTime.empty() &&
        mSwitchActionTime[0] == 9999)
        mRotZ = static_cast<float>(mMirror) * 9999;
    if (mSwitchAction == 0) {
        mRandomIdle2Length = idle2Length();
        drawNextIdleWait();
    }
    updateTurn();
    applyTransform();
    mLFish.table().CallMethod("CSInitFishMoveType", mCurMovingTime, r.PlayAni, mMirror);
    lua_State* L = mLFish.state();
    if (!L) return;
    engine::lua::detail::StackGuard guard{L, lua_gettop(L)};
    mMirror = FieldReader(L, mLFish, "LFish").integer("mirror");
}

float Fish::idle2Length() const {
    float length = 0;
    engine::Transform* t = mTargetTrans.get();
    if (!t) return length;
    for (engine::Animation* anim : t->gameObject()->GetComponentsInChildren<engine::Animation>())
        if (engine::AnimationState* s = anim->GetState("idle_2")) length = s->length;
    return length;
}

void Fish::drawNextIdleWait() {
    // Without switch times there is no idle cycle.
    if (mSwitchActionTime.empty()) return;
    if (mRandomIdle2IsRandom && mSwitchActionTime.size() > 1)
        mRandomIdle2EndTime =
            static_cast<float>(engine::Random::Range(mSwitchActionTime[0], mSwitchActionTime[1]));
    else
        mRandomIdle2EndTime = static_cast<float>(mSwitchActionTime[0]);
}

void Fish::applyAngleType(const Route& r, bool atBirth) {
    engine::Transform* t = mTargetTrans.get();
    switch (r.AngleType) {
        case 1:
            if (t && t->childCount() > 0) {
                engine::Transform* child = t->GetChild(0);
                Vector3 e = engine::normalizeEuler(child->localEulerAngles());
                child->setLocalEulerAngles({child->localEulerAngles().x, -e.y, -e.z});
            }
            break;
        case 2:
            mMirror = -mMirror;
            if (t) {
                if (auto* follower = t->gameObject()->GetComponent<QKEffScaleFollower>())
                    follower->SetScaleMirror(mMirror);
                Vector3 s = t->localScale();
                t->setLocalScale({std::fabs(s.x) * static_cast<float>(mMirror), s.y, s.z});
            }
            if (mSwitchAction == 4 && mSwitchActionTime.size() > 1 && mSwitchActionTime[1] != 9999)
                mRotZ = static_cast<float>(mSwitchActionTime[1] * mMirror);
            break;
        case 3:
            if (t) {
                Vector3 s = t->localScale();
                t->setLocalScale({-s.x, s.y, s.z});
            }
            mRotZ = -mRotZ;
            if (atBirth) mLFish.table().CallMethod("PlaySwordEffect", std::string("idle"));
            break;
        default:
            break;
    }
    mLFish.table().CallMethod("CSSetRateLoaderScale");
}

void Fish::Dispose() {
    mTargetTrans = nullptr;
    releaseScript();
    mShapes.clear();
    mBones.clear();
    mCollisionRects.clear();
    updateHitBound();
    mDisposed = true;
}

void Fish::releaseScript() {
    mLFish.Dispose();
    for (auto* f : {&mLIsNewTasksAvailable, &mLCSUpdate, &mLCSPathEnd, &mLCSHandleNextPath, &mLSetAction,
                    &mLSetMoveActionSpeed})
        f->Dispose();
}

void Fish::GetCurrPos(float& x, float& y) const {
    x = mCurrPos.x;
    y = mCurrPos.y;
}

void Fish::GetCurrPos(float& x, float& y, float& z) const {
    GetCurrPos(x, y);
    z = mZPos;
}

// --- every frame ---

void Fish::Update() {
    if (mDisposed) return;
    if (mNeedsLuaUpdate) {
        mLCSUpdate.Call(mLFish.table());
        if (mDisposed) return;
    }
    bool moves = mCanMove && !mIsPaused && !mMovementState.empty() && mMovementState != FishStateDead &&
                 mMovementState != FishStateDeadComing && !mIsSeaeelKill;
    if (!moves) return;
    advance(engine::Time::unscaledDeltaTime());
    if (mDisposed) return;
    updateTurn();
    updateCollision();
    applyTransform();
}

void Fish::advance(float dt) {
    int legs = static_cast<int>(mCurPath.Routes.size());
    if (mCurMovePathIndex >= legs) {
        mLCSPathEnd.Call(mLFish.table());
        return;
    }
    const Route* r = currentRoute();
    mCurMovingTime += followsSpeedRate(r->Type) ? dt * mCurrMoveSpeedRate : dt;
    if (mCurMovingTime >= r->MovingTime) {
        ++mCurMovePathIndex;
        mCurMovingTime = 0;
        if (mCurMovePathIndex >= legs) return;
        r = currentRoute();
        if (r->AngleType >= 1) applyAngleType(*r, false);
        mLCSHandleNextPath.Call(mLFish.table(), mCurMovePathIndex + 1);
        if (mDisposed) return;
    }
    evaluate(*r);
    if (mDisposed) return;
    if (mSwitchAction == 0) randomIdle(dt);
}

void Fish::evaluate(const Route& r) {
    float H = screenSize().y;
    float t = progress(mCurMovingTime, r.MovingTime);
    float speed = r.Speed > 0 ? r.Speed : 1;
    if (speed != _MoveActionSpeed) {
        _MoveActionSpeed = speed;
        mLSetMoveActionSpeed.Call(mLFish.table(), speed);
    }
    switch (r.Type) {
        case FishPathType::FISH_PATH_TYPE_LINE: {
            Vector2 q = GetLinePos(r.StartPos, r.EndPos, t);
            mCurrPos = {q.x, q.y - H};
            if (mStaticPathData.Angle != kStaticAngleFollowsPath) {
                mRotZ = mStaticPathData.Angle;
            } else if (mStaticPathData.IsFlip) {
                if (mRotZ > 180) mRotZ -= 360;
                if (mRotZ > 0 && !mIsFlip) {
                    mIsFlip = true;
                    mRotZ -= 180;
                }
            }
            break;
        }
        case FishPathType::FISH_PATH_TYPE_BEZIRER: {
            Vector2 q = GetBezierPos(r.StartPos, r.MiddlePos, r.EndPos, t);
            mCurrPos = {q.x, q.y - H};
            if (mStaticPathData.Angle != kStaticAngleFollowsPath) {
                mRotZ = mStaticPathData.Angle;
            } else {
                float a = GetBezierAngleByPos(r.StartPos, r.MiddlePos, r.EndPos, t) + 270;
                if (a != 0) {
                    a = std::fmod(a, 360.0f);
                    if (a > 180) a -= 360;
                    if (mStaticPathData.IsFlip && a > 0) a -= 180;
                }
                mRotZ = a;
            }
            break;
        }
        case FishPathType::FISH_PATH_TYPE_STANDING:
            mCurrPos = {r.EndPos.x, r.EndPos.y - H};
            break;
        case FishPathType::FISH_PATH_TYPE_DELAY:
            mCurrPos = {r.EndPos.x, r.EndPos.y - 3 * H};
            break;
        default:
            break;
    }
    if ((engine::Time::frameCount() + mFishId) % 10 == 0) mLIsNewTasksAvailable.Call(mLFish.table());
}

void Fish::randomIdle(float dt) {
    mRandomIdle2CurTime += dt;
    if (mRandomIdle2CurTime >= mRandomIdle2EndTime && mPlayRandomIdle == 0) {
        mRandomIdle2CurTime = 0;
        mLSetAction.Call(mLFish.table(), std::string("idle_2"), 0.5f);
        mPlayRandomIdle = 1;
    } else if (mPlayRandomIdle == 1 && mRandomIdle2CurTime >= mRandomIdle2Length - 0.6f) {
        mRandomIdle2CurTime = 0;
        mLSetAction.Call(mLFish.table(), std::string("idle"), 0.6f);
        mPlayRandomIdle = 0;
        drawNextIdleWait();
    }
}

void Fish::updateTurn() {
    float half = mRotZ * 0.5f * kDeg2Rad;
    mRotQuat = engine::makeQuaternion(0, 0, std::sin(half), std::cos(half));
    float r = mRotZ * kDeg2Rad;
    mDir = {-std::sin(r), std::cos(r)};
}

void Fish::applyTransform() {
    engine::Transform* t = mTargetTrans.get();
    if (!t) return;
    t->setLocalPosition({mCurrPos.x, mCurrPos.y, mZPos});
    const Route* r = currentRoute();
    float lerp = r ? std::clamp(r->RotLerp, 0.0f, 1.0f) : 1.0f;
    t->setLocalRotation(engine::slerp(t->localRotation(), mRotQuat, lerp));
}

// --- colliders ---

void Fish::CreateCollider(engine::Transform* TargetTrans, const std::string& BonesName,
                          const ScriptTable& Params) {
    if (engine::isNull(TargetTrans)) return;
    updateTurn();
    std::vector<engine::Transform*> slots =
        ROZazuvi::TransformExtention::GetChildTransformByBones(TargetTrans, BonesName);
    if (slots.empty()) {
        ROZazuvi::DIDid::Error("[Collision][Bones]:没有找到骨骼-" + TargetTrans->name());
        return;
    }
    lua_State* L = Params.state();
    if (!L) throw std::runtime_error("Fish.CreateCollider Params is null");
    engine::lua::detail::StackGuard guard{L, lua_gettop(L)};
    FieldReader params(L, Params, "Params");
    std::size_t shapes = params.length();
    std::size_t n = std::min(slots.size(), shapes);
    if (slots.size() != shapes)
        ROZazuvi::DIDid::Warning(
            "[Collision][Bones]:骨骼与数据不符-" +
            fmt::format("{0} - {1}: {2} ==>> {3}", TargetTrans->name(), slots.size(), BonesName, shapes));
    mBones.clear();
    mShapes.clear();
    // Rectangles follow the new shapes from the next collision update on.
    mCollisionRects.clear();
    updateHitBound();
    for (std::size_t i = 0; i < n; ++i) {
        if (!slots[i]) continue;
        params.item(i + 1);  // the shape's list, on top
        auto at = [&](int k) {
            lua_rawgeti(L, -1, k);
            if (lua_type(L, -1) != LUA_TNUMBER)
                throw std::runtime_error(fmt::format("Params[{}][{}]: number expected", i + 1, k));
            float v = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
            return v;
        };
        float x = at(1), y = at(2), w = at(3), h = at(4);
        lua_pop(L, 1);  // the shape's list
        mBones.emplace_back(slots[i]);
        mShapes.push_back({{x, y}, {w / 2, h / 2}});
    }
}

void Fish::CreateCollider(float cfgX, float cfgY, float cfgW, float cfgH) {
    if (!mTargetTrans) return;
    // The whole-fish rectangle replaces a bone form entirely.
    mBones.clear();
    mCollisionRects.clear();
    updateHitBound();
    mShapes.assign(1, Collision::Rect{{cfgX, cfgY}, {cfgW / 2, cfgH / 2}});
}

void Fish::RemoveCollider() {
    mShapes.clear();
    mCollisionRects.clear();
    updateHitBound();
}

void Fish::updateCollision() {
    if (mShapes.empty()) return;
    if (mCollisionRects.size() != mShapes.size()) {
        mCollisionRects.clear();
        for (const auto& s : mShapes) mCollisionRects.push_back({{0, 0}, s.halfExtend});
    }
    if (!mBones.empty()) {
        for (std::size_t j = 0; j < mShapes.size() && j < mBones.size(); ++j) {
            engine::Transform* bone = mBones[j].get();
            if (!bone) continue;
            mCollisionRects[j].center = stagePos(bone) + Collision::rotateDegrees(mShapes[j].center, mRotZ);
        }
    } else {
        mCollisionRects[0].center = mCurrPos + Collision::rotateDegrees(mShapes[0].center, mRotZ);
    }
    updateHitBound();
}

void Fish::updateHitBound() {
    if (owner_) owner_->fishBoundsChanged();
    if (mCollisionRects.empty()) {
        mHitBoundRadius = -1;
        return;
    }
    mHitBoundCenter = mCollisionRects[0].center;
    float radius = 0;
    for (const auto& r : mCollisionRects)
        radius = std::max(radius, glm::length(r.center - mHitBoundCenter) + glm::length(r.halfExtend));
    // A little slack: the bound only ever rejects, so it must not be tighter than the exact tests.
    mHitBoundRadius = radius * 1.0001f + 0.01f;
}

bool Fish::TestPointCollision(Vector2 pos) const {
    if (mDisposed) return false;
    Vector2 d = mBones.empty() ? mDir : Vector2(0, 1);
    for (const auto& rect : mCollisionRects)
        if (Collision::Intersection::PointInRect(pos, rect, d)) return true;
    return false;
}

// --- lock centre ---

Vector3 Fish::calcLogicLockCenterPos() const {
    if (mIsInEntryState) return InvalidLogicLockCenterPos;
    float H = screenSize().y;
    if (mBones.empty()) {
        Vector2 o = Collision::rotateDegrees(mLockColliderInfo, mRotZ);
        return {mCurrPos.x + o.x, mCurrPos.y + H + o.y, 0};
    }
    for (const auto& ref : mBones) {
        engine::Transform* bone = ref.get();
        if (!bone) continue;
        Vector2 s = stagePos(bone);
        float y = s.y + H;
        if (mInscreenRange.x <= s.x && s.x <= mInscreenRange.z && mInscreenRange.y <= y &&
            y <= mInscreenRange.w)
            return {s.x, y, 0};
    }
    return InvalidLogicLockCenterPos;
}

Vector3 Fish::GetLogicLockCenterPos() {
    long long frame = engine::Time::frameCount();
    if (mLogicLockCenterPosCacheFrame != frame) {
        mLogicLockCenterPosCache = calcLogicLockCenterPos();
        mLogicLockCenterPosCacheFrame = frame;
    }
    return mLogicLockCenterPosCache;
}

bool Fish::TryGetLogicLockCenterPos(float& x, float& y) {
    Vector3 c = GetLogicLockCenterPos();
    if (c.z == 0) {
        x = c.x;
        y = c.y;
        return true;
    }
    x = y = 0;
    return false;
}

Vector3 Fish::GetWorldLockCenterPos() const {
    for (const auto& ref : mBones)
        if (engine::Transform* bone = ref.get()) return bone->position();
    engine::Transform* t = mTargetTrans.get();
    return t ? t->position() : Vector3(0, 0, 0);
}

bool Fish::CanBeLocked() {
    if (mDisposed || !mLFish || mShapes.empty() || mMovementState.empty() ||
        mMovementState == FishStateDead || mMovementState == FishStateDeadComing ||
        mMovementState == FishStateShrink || mMovementState == FishStateTideMove || !mFishModelReady ||
        mIsInEntryState || mIsMarsSkillDead)
        return false;
    Vector3 c = GetLogicLockCenterPos();
    return c.z == 0 && c.x >= 0 && c.x <= mInscreenRange.z && c.y >= 0 && c.y <= mInscreenRange.w;
}

void Fish::SetMoveSpeedRate(float rate) {
    if (!std::isfinite(rate))
        throw std::invalid_argument(
            fmt::format("Fish.SetMoveSpeedRate: rate must be a finite number, not {}", rate));
    mCurrMoveSpeedRate = rate;
}

}  // namespace Fishing

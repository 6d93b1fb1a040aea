/*
 * Moves one bullet in fixed steps and passes its hits to script functions. Init reads both tables
 * and takes hold of the functions, FixedUpdate changes position and rotation, and UpdateView
 * copies them to the view. A target id of 0 means free flight, with bouncing and area hit tests;
 * any other id makes the bullet steer towards that fish instead. Rotation is in degrees, 0
 * pointing up and 90 right, while y grows downwards. Script calls can dispose of the bullet, so
 * mDisposed is checked again after them.
 */
#include "game/scene/Bullet.h"

#include <fmt/format.h>

#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "game/scene/FishingSceneManager.h"

namespace Fishing {

using engine::Vector2;

namespace {
constexpr float kDeg2Rad = 3.14159265358979f / 180.0f;
constexpr float kRad2Deg = 57.29578f;
// The bounce margin lies inside the screen and the off-screen margin outside it: at width 1000 a
// bullet bounces below x 30 or above 970, and counts as gone below -100 or above 1100.
constexpr float kEdge = 30;
constexpr float kOffScreen = 100;
constexpr float kHitPointAhead = 10;

const char* flag(bool v) {
    return v ? "True" : "False";
}

// Runs `read`; a failure is logged as `what` with the bullet's id and raised again.
template <class F>
void readOrLog(int id, const char* what, F&& read) {
    // Only std::exception is logged; anything else passes through without a line. The bare throw
    // keeps the original exception type.
    try {
        read();
    } catch (const std::exception& e) {
        engine::Debug::LogError(fmt::format("Bullet.Init {} failed. id={} msg={}", what, id, e.what()));
        throw;
    }
}
}  // namespace

void Bullet::Init(int id, const ScriptTable& LBullet, const ScriptTable& Params) {
    // A bullet object can be initialized again, so references from its previous life go first,
    // even if the checks below then throw.
    releaseScript();
    mLBullet = LBullet;
    mBulletId = id;
    mDisposed = false;
    mTargetQueryFailed = false;
    if (!LBullet) throw std::invalid_argument(fmt::format("Bullet.Init LBullet is null. id={}", id));
    if (!Params) throw std::invalid_argument(fmt::format("Bullet.Init Params is null. id={}", id));
    lua_State* L = LBullet.state();
    engine::lua::detail::StackGuard guard{L, lua_gettop(L)};

    readOrLog(id, "read lua funcs", [&] {
        const auto& t = LBullet.table();
        mLHandleCollision = t.GetFunction("CSCollideHandle");
        mLHitFish = t.GetFunction("HitBattleFishs");
        mLGetNewTargetFish = t.GetFunction("GetNewTargetFish");
    });
    // A missing function is only logged and reading continues, unlike a missing table, which
    // throws.
    if (!mLHandleCollision || !mLHitFish || !mLGetNewTargetFish)
        engine::Debug::LogError(fmt::format(
            "Bullet.Init missing lua funcs. id={} CSCollideHandle={} HitBattleFishs={} GetNewTargetFish={}",
            id, flag(bool(mLHandleCollision)), flag(bool(mLHitFish)), flag(bool(mLGetNewTargetFish))));

    readOrLog(id, "read LBullet fields", [&] {
        FieldReader b(L, LBullet, "LBullet");
        mTargetFishId = b.integer("targetParamFishId");
        mIsSelfPlayer = b.boolean("isSelfPlayer");
        mUserPos = b.integer("userPos");
    });
    readOrLog(id, "read Params fields", [&] {
        FieldReader p(L, Params, "Params");
        mCurrPos = {p.number("x"), p.number("y")};
        mRot = p.number("r");
        mIsUp = p.boolean("isUp");
        mSpeed = p.number("speed");
    });
    // The centre is provisional: hitTest sets it again, with y negated, before each query.
    mShape = {mCurrPos, kHitRadius};
}

void Bullet::SetLoader(const std::shared_ptr<engine::ui::GComponent>& loader) {
    // Held weakly, so the bullet does not keep its view alive; UpdateView does nothing once the
    // view is gone.
    mBulletLoader = loader;
    if (loader) {
        loader->x = mCurrPos.x;
        loader->y = mCurrPos.y;
        loader->rotation = mRot;
    }
}

void Bullet::UpdateView() {
    if (auto view = mBulletLoader.lock()) {
        view->x = mCurrPos.x;
        view->y = mCurrPos.y;
        view->rotation = mRot;
    }
}

void Bullet::Dispose() {
    releaseScript();
    mBulletLoader.reset();
    mDisposed = true;
    // Init does not touch this counter, so the reset here makes a reused bullet begin its rhythm
    // at step 0.
    collisionUpdateCycle = -1;
}

void Bullet::releaseScript() {
    mLBullet.Dispose();
    mLHandleCollision.Dispose();
    mLHitFish.Dispose();
    mLGetNewTargetFish.Dispose();
}

bool Bullet::offScreen(Vector2 size) const {
    return mCurrPos.y > size.y + kOffScreen || mCurrPos.x > size.x + kOffScreen || mCurrPos.y < -kOffScreen ||
           mCurrPos.x < -kOffScreen;
}

// Rotation 30 becomes -30 at a side and 150 at the top, keeping its sideways direction. mIsUp
// limits the vertical flip to the edge being approached, so a bullet still inside the margin after
// turning is not turned back. In a corner the side takes precedence for that step.
void Bullet::bounce(Vector2 size) {
    if (mCurrPos.x < kEdge || mCurrPos.x > size.x - kEdge) {
        mRot = -mRot;
    } else if ((mIsUp && mCurrPos.y < kEdge) || (!mIsUp && mCurrPos.y > size.y - kEdge)) {
        mRot = 180 - mRot;
        mIsUp = !mIsUp;
    }
}

void Bullet::FixedUpdate(float dt) {
    if (mDisposed || !owner_) return;
    // track() may drop the target, in which case the rest of this same step treats the bullet as
    // free.
    if (mTargetFishId != 0) track();
    if (mDisposed) return;
    Vector2 size = owner_->ScreenSize();
    if (mTargetFishId == 0 && offScreen(size)) {
        // While untargeted and off screen the bullet stands still and asks for a fish; it moves
        // again once it has one.
        if (mLGetNewTargetFish) queryNewTarget();
    } else {
        if (mTargetFishId == 0) bounce(size);
        float r = mRot * kDeg2Rad;
        mCurrPos.x += dt * mSpeed * std::sin(r);
        mCurrPos.y -= dt * mSpeed * std::cos(r);
    }
    if (mTargetFishId == 0 && !mDisposed) hitTest();
}

void Bullet::queryNewTarget() {
    // Asked again every step while off screen: a failure is one line per bullet, not one per step.
    auto failOnce = [this](const std::string& why) {
        if (!std::exchange(mTargetQueryFailed, true))
            engine::Debug::LogError(fmt::format("Bullet.GetNewTargetFish failed. id={} {}", mBulletId, why));
    };
    mTargetFishId = 0;
    engine::lua::LuaRef result;
    try {
        result = mLGetNewTargetFish.Invoke<engine::lua::LuaRef>(mLBullet.table());
    } catch (...) {
        if (!std::exchange(mTargetQueryFailed, true))
            engine::logException(fmt::format("Bullet.GetNewTargetFish failed. id={}", mBulletId),
                                 std::current_exception());
        return;
    }
    lua_State* L = mLBullet.state();
    if (!result || !L) return;  // nil: no fish to follow
    engine::lua::detail::StackGuard guard{L, lua_gettop(L)};
    result.push(L);
    int isInteger = 0;
    // Lua also converts integral floats and numeric strings: 12.0 and "12" give 12, while 12.5
    // fails. An id of 0 leaves the bullet untargeted.
    const lua_Integer id = lua_tointegerx(L, -1, &isInteger);
    if (isInteger && id >= INT_MIN && id <= INT_MAX) {
        mTargetFishId = static_cast<int>(id);
        return;
    }
    failOnce(fmt::format("ex=the result is a {}, not a fish id", luaL_typename(L, -1)));
}

void Bullet::track() {
    Fish* fish = owner_->GetFish(mTargetFishId);
    if (!fish || !fish->CanBeLocked()) {
        mTargetFishId = 0;
        // The script table carries its own copy of the target, so both are cleared together.
        mLBullet.table().set("targetParamFishId", 0);
        return;
    }
    engine::Vector3 c = fish->GetLogicLockCenterPos();
    // With a nonzero z the rotation is left alone and the bullet flies straight on for this step.
    if (c.z != 0) return;
    // The fish's y grows upwards, so it is flipped: at height 720, 200 becomes 480.
    Vector2 T{c.x, owner_->ScreenSize().y - c.y};
    Vector2 d = T - mCurrPos;
    // The limit is inclusive: an offset of (15, 20) gives 225 + 400 = 625 and hits.
    if (d.x * d.x + d.y * d.y <= kHitDistanceSquared) {
        mLHitFish.Call(mLBullet.table(), fish->LFish().table(), T, mRot, true);
        return;
    }
    // A target straight above gives atan2 = 90 degrees and rotation 0; one to the right gives 0
    // and rotation 90.
    mRot = 90 - std::atan2(-d.y, d.x) * kRad2Deg;
}

void Bullet::hitTest() {
    // Counting from -1, own bullets test on their 2nd, 4th and 6th steps. Others test when the
    // cycle equals mUserPos - 1: seat 1 on steps 1 and 5, seat 4 on steps 4 and 8. Steps spent
    // following a target do not count.
    int c = collisionUpdateCycle + 1;
    if (mIsSelfPlayer) {
        collisionUpdateCycle = c % 2;
        if (collisionUpdateCycle != 1) return;
    } else {
        collisionUpdateCycle = c % 4;
        if (mUserPos != collisionUpdateCycle + 1) return;
    }
    mShape.center = {mCurrPos.x, -mCurrPos.y};
    int id = owner_->GetBestFishIdInArea(mShape);
    if (id == 0) return;
    float r = mRot * kDeg2Rad;
    // The reported point lies 10 units ahead of the centre along the flight direction.
    Vector2 P{mCurrPos.x + kHitPointAhead * std::sin(r), mCurrPos.y - kHitPointAhead * std::cos(r)};
    mLHandleCollision.Call(mLBullet.table(), id, P, mRot);
}

}  // namespace Fishing

#pragma once
// Relays the first finger to the scripts: every frame the touch is read into one record and one of
// the four "LFingerTouchEventMgr" functions is called for its phase. Touches over the interface are
// not relayed.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "client/core/helpers/Singleton.h"
#include "client/core/input/QKTouch.h"
#include "client/core/input/QKTouchInput.h"

namespace ROZazuvi {

class QKTouchSource : public MonoSingleton<QKTouchSource> {
public:
    using EGestureType = ROZazuvi::EGestureType;

    static constexpr const char* TOUCH_BEGAN = "LFingerTouchEventMgr.OnInputBegan";
    static constexpr const char* TOUCH_MOVE = "LFingerTouchEventMgr.OnInputMove";
    static constexpr const char* TOUCH_END = "LFingerTouchEventMgr.OnInputEnd";
    static constexpr const char* TOUCH_STATIONARY = "LFingerTouchEventMgr.OnInputStationary";

    // While false no new touch data is read (a record already held is still handled).
    bool Enable = true;
    // Renewed every enabled frame: playing and at least one touch. When set, real touches are read
    // even where the mouse source was asked for.
    bool EnableRemote = false;

    // The way into the scripts: calls the Lua function `function` with the record and, for moves
    // only, the touch count as second argument. The Lua host installs it; with none installed the
    // calls go nowhere, as they do while Lua is not running.
    using LuaCaller = std::function<void(std::string_view function, const std::shared_ptr<QKTouch>& touch,
                                         std::optional<int> touchCount)>;
    static void setLuaCaller(LuaCaller caller) { msLuaCaller = std::move(caller); }

    // Fills slot 0 from the engine's first touch, or from the mouse source when useRealTouch and
    // EnableRemote are both false.
    void UpdateTouchEvents(bool useRealTouch, int count);
    // Makes the Lua call for the record in the slot; an end clears the slot.
    void HandleTouch(int index);

    // The slots as they stand (for inspection).
    const std::array<std::shared_ptr<QKTouch>, 1>& touches() const { return mTouches; }

protected:
    void start() override;
    void update() override;

private:
    void callLua(const char* function, const std::shared_ptr<QKTouch>& touch,
                 std::optional<int> touchCount = {});
    bool overInterface() const;

    static inline LuaCaller msLuaCaller;
    QKTouchInput mInput;
    std::array<std::shared_ptr<QKTouch>, 1> mTouches;
};

}  // namespace ROZazuvi

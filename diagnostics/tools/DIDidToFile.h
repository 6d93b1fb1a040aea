#pragma once
// The shell of a behaviour that would copy the engine's log lines to a file and show them in
// pop-ups. In this configuration its operations do nothing; only its data and the clean-up on
// destruction remain.
#include <deque>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"

namespace engine {
class GameObject;
}

namespace ROZazuvi {

class DIDidToFile : public engine::Behaviour {
public:
    static constexpr int32_t MaxPopupChars = 1800;
    static constexpr int32_t MaxQueue = 1;

    struct PopupItem {
        std::string Title;
        std::string Body;
    };

    static void EnsureStarted(engine::GameObject* host);
    void TryInit();
    void HandleLog(std::string_view logString, std::string_view stackTrace, engine::LogType type);

    static DIDidToFile* Instance() { return sInstance; }
    bool registered() const { return mRegistered; }

    std::string logFilePath;

protected:
    void awake() override {}
    void start() override {}
    void update() override {}
    void onDestroy() override;

private:
    static inline DIDidToFile* sInstance = nullptr;
    std::deque<PopupItem> mPopupQueue;
    bool mRegistered = false;
    int mSubscription = 0;
    bool mPopupVisible = false;
    PopupItem mGuiPopup;
    float mGuiScroll[2] = {0, 0};
};

}  // namespace ROZazuvi

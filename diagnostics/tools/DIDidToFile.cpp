/*
 * Starting, initialising and log handling are empty; destruction clears the shared pointer if it
 * refers to this object and removes the message handler if one is registered.
 */
#include "diagnostics/tools/DIDidToFile.h"

#include "engine/core/Log.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(DIDidToFile);

void DIDidToFile::EnsureStarted(engine::GameObject*) {}

void DIDidToFile::TryInit() {}

void DIDidToFile::HandleLog(std::string_view, std::string_view, engine::LogType) {}

void DIDidToFile::onDestroy() {
    if (sInstance == this) sInstance = nullptr;
    if (mRegistered) {
        engine::Debug::removeMessageHandler(mSubscription);
        mSubscription = 0;
        mRegistered = false;
    }
}

}  // namespace ROZazuvi

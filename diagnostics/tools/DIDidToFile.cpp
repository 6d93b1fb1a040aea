#include "diagnostics/tools/DIDidToFile.h"

#include "engine/core/LogMessages.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(DIDidToFile);

void DIDidToFile::EnsureStarted(engine::GameObject*) {}

void DIDidToFile::TryInit() {}

void DIDidToFile::HandleLog(std::string_view, std::string_view, engine::LogSeverity) {}

void DIDidToFile::onDestroy() {
    if (sInstance == this) sInstance = nullptr;
    if (mRegistered) {
        engine::LogMessages::Remove(mSubscription);
        mSubscription = 0;
        mRegistered = false;
    }
}

}  // namespace ROZazuvi

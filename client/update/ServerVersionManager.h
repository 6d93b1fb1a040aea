#pragma once
// The version check of start-up: client version and client-and-resource versions from the version
// server, and the forced-update test.
#include "client/core/helpers/Singleton.h"
#include "engine/async/Task.h"

namespace ROZazuvi {

class ServerVersionManager : public Singleton<ServerVersionManager> {
public:
    // Completes once both version answers are in; sends progress 10 after the first and 20 after the
    // second. With no version server configured both answers are the build's own.
    engine::Task<> Init();
    // True unless the answer asks for a forced update.
    bool CheckAppVersion();
    int ForceUpdate() const { return mForceUpdate; }
    // The network is unreachable or a query failed: the dialog before the next try (see UpdateDialogs).
    engine::Task<> ShowConnectFail();

private:
    int mForceUpdate = 0;
};

}  // namespace ROZazuvi

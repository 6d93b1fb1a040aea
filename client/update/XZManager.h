#pragma once
// The download facade: owns the download client used by the hot update.
#include <memory>

#include "client/core/helpers/Singleton.h"
#include "client/update/XZResClient.h"

namespace ROZazuvi {

class XZManager : public Singleton<XZManager> {
public:
    // Creates the download client (again after a disposal).
    void Init() { mClient = std::make_unique<XZResClient>(); }
    bool Initialized() const { return mClient != nullptr; }
    // The client; null before Init.
    XZResClient* Client() const { return mClient.get(); }

protected:
    // Dispose() releases the download client.
    void OnRelease() override { mClient.reset(); }

private:
    std::unique_ptr<XZResClient> mClient;
};

}  // namespace ROZazuvi

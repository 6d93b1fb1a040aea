#pragma once
// The download facade: owns the download client used by the hot update.
#include "client/core/helpers/Singleton.h"

namespace ROZazuvi {

class XZManager : public Singleton<XZManager> {
public:
    void Init() { mInitialized = true; }
    bool Initialized() const { return mInitialized; }

protected:
    // Dispose() releases the download client.
    void OnRelease() override { mInitialized = false; }

private:
    bool mInitialized = false;
};

}  // namespace ROZazuvi

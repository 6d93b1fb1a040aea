#pragma once
// Brings the local resource packages up to date at start-up.
#include "client/core/helpers/Singleton.h"
#include "engine/async/Task.h"

namespace ROZazuvi {

class ResPackageManager : public Singleton<ResPackageManager> {
public:
    // True when the local packages are checked and up to date. With no package server configured
    // the packages that came with the application are the current ones.
    engine::Task<bool> Start();
};

}  // namespace ROZazuvi

#include "client/update/ResPackageManager.h"

namespace ROZazuvi {

engine::Task<bool> ResPackageManager::Start() { co_return true; }

}  // namespace ROZazuvi

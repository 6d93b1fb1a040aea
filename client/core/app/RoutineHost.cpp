#include "client/core/app/RoutineHost.h"

#include "client/core/app/DOZuvora.h"
#include "client/core/helpers/Singleton.h"

namespace ROZazuvi {

// Kept across scene loads, so that a routine under way is not cut off.
class RoutineFallbackHost : public MonoSingleton<RoutineFallbackHost> {
protected:
    void Init() override { engine::Object::DontDestroyOnLoad(gameObject()); }
};

engine::Behaviour* ApplicationRoutineHost() {
    if (DOZuvora::HasInstance()) {
        DOZuvora* root = DOZuvora::Instance();
        if (root && root->gameObject()->activeInHierarchy()) return root;
    }
    return RoutineFallbackHost::Instance();
}

bool StartOnApplicationRoot(engine::Routine routine) {
    engine::Behaviour* host = ApplicationRoutineHost();
    if (!host) return false;
    host->StartCoroutine(std::move(routine));
    return true;
}

}  // namespace ROZazuvi

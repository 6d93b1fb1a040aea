#pragma once
// The last leg of start-up: data tables, settings, localisation, resource loading, audio, then Lua.
#include <memory>

#include "client/core/helpers/Singleton.h"
#include "engine/async/Task.h"

namespace ROZazuvi {

class LocalSettings;

class GameManager : public Singleton<GameManager> {
public:
    static constexpr const char* kGameConfigPath = "Data/Infos/GmStIf.xml";

    // Starts the launch sequence and returns before it ends.
    void Init();
    // Shared, so that a holder (a script) outlives the manager's release safely.
    std::shared_ptr<LocalSettings> GameConfig() const { return mGameConfig; }
    int FxLevel() const { return mFxLevel; }
    void SetFxLevel(int level) { mFxLevel = level; }
    bool Initialized() const { return bInitialized; }

protected:
    void OnRelease() override;

private:
    // Holds a share of the manager: a release while it runs leaves it a disposed manager, not a
    // dangling one.
    static engine::Task<> RunAsync(std::shared_ptr<GameManager> self);
    bool bInitialized = false;
    std::shared_ptr<LocalSettings> mGameConfig;
    int mFxLevel = 3;
};

}  // namespace ROZazuvi

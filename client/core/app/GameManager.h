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
    LocalSettings* GameConfig() const { return mGameConfig.get(); }
    int FxLevel() const { return mFxLevel; }
    void SetFxLevel(int level) { mFxLevel = level; }
    bool Initialized() const { return bInitialized; }

protected:
    void OnRelease() override;

private:
    engine::Task<> RunAsync();
    bool bInitialized = false;
    std::shared_ptr<LocalSettings> mGameConfig;
    int mFxLevel = 3;
};

}  // namespace ROZazuvi

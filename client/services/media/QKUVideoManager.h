#pragma once
// The interface's video players: a fixed set of QKUVideoPlayer, one on each child object of the
// manager, that scripts reach by id (0 to count - 1) through the manager's singleton.
//
//   local m = QKUVideoManager.Instance
//   local id = m:GetUnuseID()                  -- -1 when every player is taken
//   m:SetupPlayer(id, false, true, false)      -- loop, auto play, sound
//   m:OpenVideo(id, graph, "video/intro.json", function(event, text) ... end, 0)
//
// An id out of range is refused with an error naming the member and the valid ids; nothing changes.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "client/core/helpers/Singleton.h"
#include "client/services/media/QKUVideoPlayer.h"

namespace ROZazuvi {

class QKUVideoManager : public MonoSingleton<QKUVideoManager> {
public:
    // Builds the manager's object with `count` inactive players under it, as a scene holds them.
    static QKUVideoManager* CreateWithPlayers(int count);

    // The highest id whose player is free, or -1.
    int GetUnuseID() const;
    void SetupPlayer(int playerId, bool bLoop, bool bAutoPlay, bool bPlayAudio);
    // Throws std::invalid_argument for a delay that is not a finite number.
    void OpenVideo(int playerId, std::shared_ptr<engine::ui::GGraph> graph, const std::string& videoFile,
                   QKUVideoPlayer::EventCallback eventCallback, float delay);
    // Every player, from the last to the first; throws std::invalid_argument outside 0 to 1.
    void ChangeVolume(float volume);
    void PauseAllPlayback();
    void ResumeAllPlayback();
    void StopAllPlayback();
    void PausePlayback(int playerId);
    void ResumePlayback(int playerId);
    void StopPlayback(int playerId);
    QKUVideoPlayer* GetPlayerByID(int id) const;

    int playerCount() const { return static_cast<int>(mPlayers.size()); }

protected:
    void Init() override;

private:
    // Throws std::out_of_range naming `member` for an id outside 0 to count - 1 or a player that is gone.
    QKUVideoPlayer& player(int id, const char* member) const;
    // The players that are still there and in use, last id first.
    std::vector<engine::Ref<QKUVideoPlayer>> inUse() const;

    std::vector<engine::Ref<QKUVideoPlayer>> mPlayers;
};

}  // namespace ROZazuvi

/*
 * Keeps the video players in mPlayers, where a player's index is its id, and passes the scripts'
 * calls on to them. Init fills the list from the child objects, so it has to run before an id
 * means anything. Calls for one id go through player(), which throws before a player is touched.
 * Pause, resume and stop for all walk the list that inUse() copies, so a callback may take, stop
 * or destroy players meanwhile.
 */
#include "client/services/media/QKUVideoManager.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(QKUVideoManager);

QKUVideoManager* QKUVideoManager::CreateWithPlayers(int count) {
    engine::GameObject* go = engine::GameObject::Create("QKUVideoManager");
    for (int i = 0; i < count; ++i) {
        engine::GameObject* child = engine::GameObject::Create("QKUVideoPlayer" + std::to_string(i));
        child->transform()->SetParent(go->transform(), false);
        child->AddComponent<engine::VideoPlayer>();
        child->AddComponent<QKUVideoPlayer>();
        // Prepare activates the child when a video takes it and StopStep deactivates it again, so
        // a free player starts out inactive.
        child->SetActive(false);
    }
    // Last: its registration collects the players.
    return go->AddComponent<QKUVideoManager>();
}

void QKUVideoManager::Init() {
    engine::Object::DontDestroyOnLoad(gameObject());
    mPlayers.clear();
    // Free players sit on inactive objects, so the search has to include those.
    for (QKUVideoPlayer* p : gameObject()->GetComponentsInChildren<QKUVideoPlayer>(true)) {
        mPlayers.emplace_back(p);
        p->Init();
    }
}

QKUVideoPlayer& QKUVideoManager::player(int id, const char* member) const {
    // With 3 players the ids 0 to 2 pass and 3 throws "is outside 0..2"; an empty list has its own
    // wording, as its range would read 0..-1.
    if (id < 0 || id >= playerCount())
        throw std::out_of_range(std::string("QKUVideoManager.") + member + ": player id " +
                                std::to_string(id) +
                                (mPlayers.empty() ? " is invalid: there are no players"
                                                  : " is outside 0.." + std::to_string(playerCount() - 1)));
    QKUVideoPlayer* p = mPlayers[static_cast<std::size_t>(id)].get();
    if (!p)
        throw std::out_of_range(std::string("QKUVideoManager.") + member + ": player " + std::to_string(id) +
                                " is destroyed");
    return *p;
}

std::vector<engine::Ref<QKUVideoPlayer>> QKUVideoManager::inUse() const {
    std::vector<engine::Ref<QKUVideoPlayer>> out;
    for (auto it = mPlayers.rbegin(); it != mPlayers.rend(); ++it)
        if (*it && (*it)->IsUsing()) out.push_back(*it);
    return out;
}

int QKUVideoManager::GetUnuseID() const {
    // Nothing is reserved here: a player counts as taken only from Prepare on, so two calls
    // without an OpenVideo between them give the same id.
    for (int i = playerCount() - 1; i >= 0; --i)
        if (QKUVideoPlayer* p = mPlayers[static_cast<std::size_t>(i)].get(); p && !p->IsUsing()) return i;
    return -1;
}

void QKUVideoManager::SetupPlayer(int playerId, bool bLoop, bool bAutoPlay, bool bPlayAudio) {
    // Setup takes auto play before loop, the reverse of the order here.
    player(playerId, "SetupPlayer").Setup(bAutoPlay, bLoop, bPlayAudio);
}

void QKUVideoManager::OpenVideo(int playerId, std::shared_ptr<engine::ui::GGraph> graph,
                                const std::string& videoFile, QKUVideoPlayer::EventCallback eventCallback,
                                float delay) {
    QKUVideoPlayer& p = player(playerId, "OpenVideo");
    // NaN would fail Prepare's test for a positive delay and open at once. The check comes before
    // Prepare so that a refused call leaves the current video playing.
    if (!std::isfinite(delay))
        throw std::invalid_argument(
            "QKUVideoManager.OpenVideo: the delay must be a finite number of seconds");
    p.Prepare(std::move(graph), videoFile, std::move(eventCallback), delay);
}

void QKUVideoManager::ChangeVolume(float volume) {
    // The negated form also catches NaN, for which both comparisons are false.
    if (!(volume >= 0.0f && volume <= 1.0f))
        throw std::invalid_argument("QKUVideoManager.ChangeVolume: the volume must be a number from 0 to 1");
    for (auto it = mPlayers.rbegin(); it != mPlayers.rend(); ++it)
        if (QKUVideoPlayer* p = it->get()) p->SetVolume(volume);
}

void QKUVideoManager::PauseAllPlayback() {
    for (const auto& p : inUse())
        if (p) p->PausePlayback();
}

void QKUVideoManager::ResumeAllPlayback() {
    for (const auto& p : inUse())
        if (p) p->ResumePlayback();
}

void QKUVideoManager::StopAllPlayback() {
    // A callback that hears End may take another player: only those in use now are stopped.
    for (const auto& p : inUse())
        if (p && p->IsUsing()) p->StopPlayback();
}

void QKUVideoManager::PausePlayback(int playerId) {
    player(playerId, "PausePlayback").PausePlayback();
}

void QKUVideoManager::ResumePlayback(int playerId) {
    player(playerId, "ResumePlayback").ResumePlayback();
}

void QKUVideoManager::StopPlayback(int playerId) {
    player(playerId, "StopPlayback").StopPlayback();
}

QKUVideoPlayer* QKUVideoManager::GetPlayerByID(int id) const {
    return &player(id, "GetPlayerByID");
}

}  // namespace ROZazuvi

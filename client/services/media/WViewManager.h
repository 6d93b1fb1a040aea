#pragma once
// Shows one web page at a time over the game, in a screen rectangle or full screen. A page that
// fails to load is loaded again up to three times, after 1, 2 and 4 s of game time; a page asking to
// "close" is closed; a full-screen page closes on the device's back key.
//
//   WViewManager::Instance()->LoadFullScreen("https://example.org/notice");
//   if (!WViewManager::Instance()->HandleBackPress()) { /* the key goes to the scripts */ }
//
// Main thread only.
#include <string>

#include "client/core/helpers/Singleton.h"
#include "engine/core/Math.h"
#include "platform/WebView.h"

namespace Fishing::WView {

class WViewManager : public ROZazuvi::MonoSingleton<WViewManager> {
public:
    // The page in that screen rectangle; the back key leaves it open.
    void LoadAndSetFrame(const std::string& url, const engine::Rect& rect);
    void LoadAndSetFrame(const std::string& url, float x, float y, float width, float height);
    // The page over the whole screen; the back key closes it.
    void LoadFullScreen(const std::string& url);
    // Removes the page on screen, if any.
    void Close();
    // Closes a back-closable page when the back key went down this frame; true when it did.
    bool HandleBackPress();

    static constexpr int MaxRetryCount = 3;
    static constexpr float RetryDelaySeconds = 1.0f;

    int retryCount() const { return retryCount_; }
    bool reloadPending() const { return reload_.running(); }

protected:
    void onDestroy() override;

private:
    void OnLoadingError(platform::WebView* view);
    void OnPageFinished(platform::WebView* view);
    void OnMessage(const platform::WebViewMessage& message);
    void StopReload();
    engine::Routine Reload(float delay);

    void LoadAndSetFrame(const std::string& url, float x, float y, float width, float height,
                         bool closeOnBack);

    engine::Ref<platform::WebView> webView;
    bool closeOnAndroidBack = false;
    std::string currentUrl;
    int retryCount_ = 0;
    engine::Coroutine reload_;
};

}  // namespace Fishing::WView

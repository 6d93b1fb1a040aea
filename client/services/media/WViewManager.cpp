/*
 * Keeps at most one web view alive: the load methods all end in one private overload that closes
 * the old page, builds a new view and wires its events to this object. A load error starts a
 * coroutine that waits and loads currentUrl again, and a finished page or Close cancels it.
 * Handlers compare the reporting view with webView, so events of a replaced view have no effect.
 */
#include "client/services/media/WViewManager.h"

#include "client/core/helpers/GameObjectExtention.h"
#include "engine/core/GameObject.h"
#include "engine/device/Input.h"
#include "engine/device/Screen.h"

namespace Fishing::WView {

ENGINE_REGISTER_COMPONENT(WViewManager);

namespace {
constexpr float kTransitionSeconds = 0.4f;
}

void WViewManager::LoadAndSetFrame(const std::string& url, const engine::Rect& rect) {
    LoadAndSetFrame(url, rect.x, rect.y, rect.width, rect.height, false);
}

void WViewManager::LoadAndSetFrame(const std::string& url, float x, float y, float width, float height) {
    LoadAndSetFrame(url, x, y, width, height, false);
}

void WViewManager::LoadFullScreen(const std::string& url) {
    LoadAndSetFrame(url, 0, 0, static_cast<float>(engine::Screen::width()),
                    static_cast<float>(engine::Screen::height()), true);
}

void WViewManager::LoadAndSetFrame(const std::string& url, float x, float y, float width, float height,
                                   bool closeOnBack) {
    // Has to precede the assignments below, since closing clears the URL, the back flag and the
    // retry count.
    Close();
    closeOnAndroidBack = closeOnBack;
    currentUrl = url;
    retryCount_ = 0;

    auto* view = engine::GameObject::Create("WebView")->AddComponent<platform::WebView>();
    view->setFrame({x, y, width, height});
    // Stored before Load, because the error and finish handlers ignore a view that is not the
    // current one.
    webView = view;
    view->OnMessageReceived = [this](platform::WebView*, const platform::WebViewMessage& m) { OnMessage(m); };
    view->OnLoadingErrorReceived = [this](platform::WebView* v, int, const std::string&) {
        OnLoadingError(v);
    };
    view->OnPageFinished = [this](platform::WebView* v, int, const std::string&) { OnPageFinished(v); };
    view->Load(url, false, {});
    view->Show(false, platform::WebView::Edge::None, kTransitionSeconds);
}

void WViewManager::Close() {
    platform::WebView* view = webView.get();
    if (!view) return;
    // The pending reload and the handlers are detached before the object is destroyed, so neither
    // can act on a page that is going away.
    StopReload();
    view->OnMessageReceived = {};
    view->OnLoadingErrorReceived = {};
    view->OnPageFinished = {};
    ROZazuvi::EngineObjectExtension::Destroy(view->gameObject());
    webView = nullptr;
    currentUrl.clear();
    closeOnAndroidBack = false;
    retryCount_ = 0;
}

void WViewManager::onDestroy() {
    Close();
    ROZazuvi::MonoSingleton<WViewManager>::onDestroy();
}

void WViewManager::StopReload() {
    if (reload_.running()) StopCoroutine(reload_);
    reload_ = {};
}

void WViewManager::OnLoadingError(platform::WebView* view) {
    // After the third retry the count is 3 and further errors are ignored, leaving the failed page
    // open.
    if (view != webView.get() || currentUrl.empty() || retryCount_ >= MaxRetryCount) return;
    StopReload();
    // The shift doubles the delay, using the count before it is raised: counts 0, 1 and 2 give
    // factors 1, 2 and 4.
    const float delay = RetryDelaySeconds * static_cast<float>(1 << retryCount_);
    ++retryCount_;
    reload_ = StartCoroutine(Reload(delay));
}

engine::Routine WViewManager::Reload(float delay) {
    co_await engine::waitSeconds(delay);
    // The view and URL are looked up again after the wait, as either may have changed meanwhile.
    if (platform::WebView* view = webView.get(); view && !currentUrl.empty())
        view->Load(currentUrl, false, {});
    reload_ = {};
}

void WViewManager::OnPageFinished(platform::WebView* view) {
    if (view != webView.get()) return;
    // A success restores the full number of retries for later errors.
    retryCount_ = 0;
    StopReload();
}

void WViewManager::OnMessage(const platform::WebViewMessage& message) {
    if (message.scheme == platform::WebView::kMessageScheme && message.path == "close") Close();
}

bool WViewManager::HandleBackPress() {
    // False tells the caller that the key was not consumed here.
    if (!closeOnAndroidBack || !webView || !engine::Input::GetKeyDown(engine::KeyCode::Escape)) return false;
    Close();
    return true;
}

}  // namespace Fishing::WView

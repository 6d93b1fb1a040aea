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
    Close();
    closeOnAndroidBack = closeOnBack;
    currentUrl = url;

    auto* view = engine::GameObject::Create("WebView")->AddComponent<platform::WebView>();
    view->setFrame({x, y, width, height});
    webView = view;
    view->Load(url, false, {});
    view->Show(false, platform::WebView::Edge::None, kTransitionSeconds);
}

void WViewManager::Close() {
    platform::WebView* view = webView.get();
    if (!view) return;
    ROZazuvi::EngineObjectExtension::Destroy(view->gameObject());
    webView = nullptr;
    currentUrl.clear();
    closeOnAndroidBack = false;
}

bool WViewManager::HandleBackPress() {
    if (!closeOnAndroidBack || !webView || !engine::Input::GetKeyDown(engine::KeyCode::Escape)) return false;
    Close();
    return true;
}

}  // namespace Fishing::WView

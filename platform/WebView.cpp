/*
 * Imitates a page load without loading anything. Load() only notes the address and marks a load as
 * pending; the next update() ends it with an error or a finished event, depending on a script
 * shared by all views. The Raise methods pass events to the handlers, and an unset handler is
 * skipped.
 */
#include "platform/WebView.h"

namespace platform {

ENGINE_REGISTER_COMPONENT(WebView);

namespace {
WebView::Script& installedScript() {
    static WebView::Script s;
    return s;
}

// Calls a copy: a handler may close (destroy) the view it came from.
template <class F, class... A>
void fire(const F& handler, const A&... args) {
    if (F copy = handler) copy(args...);
}
}  // namespace

WebViewMessage WebViewMessage::parse(const std::string& url) {
    WebViewMessage m;
    m.rawMessage = url;
    const auto sep = url.find("://");
    if (sep == std::string::npos) {
        m.path = url;
        return m;
    }
    m.scheme = url.substr(0, sep);
    std::string rest = url.substr(sep + 3);
    const auto q = rest.find('?');
    if (q != std::string::npos) {
        m.args = rest.substr(q + 1);
        rest.resize(q);
    }
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    m.path = rest;
    return m;
}

void WebView::setScript(const Script& script) {
    installedScript() = script;
}
WebView::Script WebView::script() {
    return installedScript();
}

void WebView::Load(const std::string& url, bool /*skipEncoding*/, const std::string& /*readAccessUrl*/) {
    url_ = url;
    // A second Load() before the next update raises the count again, yet only one end event
    // follows, for the newer address.
    ++loadCount_;
    loading_ = true;
}

bool WebView::Show(bool /*fade*/, Edge /*edge*/, float /*duration*/) {
    if (shown_) return false;
    shown_ = true;
    return true;
}

void WebView::update() {
    if (!loading_) return;
    // Cleared before the event, so a handler that calls Load() again starts a load that ends in
    // the next update. With failLoads at 2, loads 1 and 2 fail and load 3 finishes.
    loading_ = false;
    if (loadCount_ <= installedScript().failLoads)
        RaiseLoadingError(installedScript().errorCode, "The page could not be loaded");
    else
        RaisePageFinished(200);
}

void WebView::RaiseMessage(const std::string& url) {
    fire(OnMessageReceived, this, WebViewMessage::parse(url));
}

void WebView::RaiseLoadingError(int code, const std::string& message) {
    fire(OnLoadingErrorReceived, this, code, message);
}

void WebView::RaisePageFinished(int statusCode) {
    fire(OnPageFinished, this, statusCode, url_);
}

}  // namespace platform

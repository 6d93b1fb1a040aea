#include "platform/WebView.h"

namespace platform {

ENGINE_REGISTER_COMPONENT(WebView);

void WebView::Load(const std::string& url, bool /*skipEncoding*/, const std::string& /*readAccessUrl*/) {
    url_ = url;
    ++loadCount_;
}

bool WebView::Show(bool /*fade*/, Edge /*edge*/, float /*duration*/) {
    if (shown_) return false;
    shown_ = true;
    return true;
}

}  // namespace platform

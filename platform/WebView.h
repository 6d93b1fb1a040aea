#pragma once
// Stand-in for the web-view plug-in: a component that shows one page in a screen rectangle. It
// keeps the page's address, frame and visibility and renders nothing. Each load ends, in the next
// frame, with a page-finished event, or with a loading error while the installed script says the
// page fails; tests raise the page's messages themselves. Main thread only.
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace platform {

// A message a page sends by navigating to "<scheme>://<path>[?<args>]".
struct WebViewMessage {
    std::string scheme, path, args, rawMessage;
    static WebViewMessage parse(const std::string& url);
};

class WebView : public engine::Behaviour {
public:
    // The scheme of the plug-in's own messages.
    static constexpr const char* kMessageScheme = "fishview";

    // The page's events; each handler gets the view that raised it.
    std::function<void(WebView*, const WebViewMessage&)> OnMessageReceived;
    std::function<void(WebView*, int code, const std::string& message)> OnLoadingErrorReceived;
    std::function<void(WebView*, int statusCode, const std::string& url)> OnPageFinished;

    // How pages load: the first `failLoads` loads of every view end with a loading error.
    struct Script {
        int failLoads = 0;
        int errorCode = -1004;
    };
    static void setScript(const Script& script);
    static Script script();

    // What a page does, for tests: the events as the plug-in raises them.
    void RaiseMessage(const std::string& url);
    void RaiseLoadingError(int code, const std::string& message);
    void RaisePageFinished(int statusCode);

    // The screen edge a page slides in from when shown.
    enum class Edge { None, Top, Left, Bottom, Right };

    // In screen pixels.
    void setFrame(const engine::Rect& frame) { frame_ = frame; }
    const engine::Rect& frame() const { return frame_; }

    // Starts loading the page; `skipEncoding` hands the address over as it is, `readAccessUrl` is
    // the local folder the page may read (none when empty).
    void Load(const std::string& url, bool skipEncoding = false, const std::string& readAccessUrl = {});
    // Shows the view; false when it is already shown.
    bool Show(bool fade = false, Edge edge = Edge::None, float duration = 0.4f);

    const std::string& url() const { return url_; }
    int loadCount() const { return loadCount_; }
    // Shown, and its object active.
    bool visible() const { return shown_ && isActiveAndEnabled(); }

protected:
    void onDisable() override { shown_ = false; }
    void update() override;

private:
    engine::Rect frame_{};
    std::string url_;
    int loadCount_ = 0;
    // A load whose end is due in the next frame.
    bool loading_ = false;
    bool shown_ = false;
};

}  // namespace platform

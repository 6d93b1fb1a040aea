#pragma once
// Stand-in for the web-view plug-in: a component that shows one page in a screen rectangle. It
// keeps the page's address, frame and visibility and renders nothing. Main thread only.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace platform {

class WebView : public engine::Behaviour {
public:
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

private:
    engine::Rect frame_{};
    std::string url_;
    int loadCount_ = 0;
    bool shown_ = false;
};

}  // namespace platform

#pragma once
// `--capture N`: every N frames the main camera's picture is written twice as PNG, as the scene left
// it before post-processing and as post-processing left it, to "frames/" in the data folder:
// "frames/<frame>-before.png" and "frames/<frame>-after.png", each pair on the log. A folder that
// cannot be written gives one error line and ends the capturing; the run goes on. With
// `--capture-requested` also the frames the scene asks for (engine::FrameCaptureRequest: the
// effect showcase's looks, each shorter than a capture interval), the look named on the log line.
//
// The headless player has no display: nobody sees a picture it does not capture. So pictures
// (painters, the screen cameras' scene draws and the post-processing features) are drawn only in the
// frames that are captured, and never without --capture; everything else of the camera walk runs
// every frame.
#include <memory>
#include <string>

namespace fishclient {

class FrameCapture {
public:
    // Adds the capture to every renderer of the pipeline in use; `every` 0 captures no frame by
    // number; `requests` also captures the frames asked for.
    FrameCapture(std::string folder, long long every, bool requests = false);
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace fishclient

#pragma once
// A scene's ask that the next frame's picture be captured, for a look that lasts too short for a
// capture every N frames to land on. Made during a frame's update; whoever captures frames takes
// it at that frame's end, so the next frame is drawn whole (offscreen pictures included). Asks of
// one frame are joined into one label, kept to a bounded length until taken.
#include <string>
#include <utility>

namespace engine {

class FrameCaptureRequest {
public:
    // `what` names the look for the capture's log line.
    static void Request(const std::string& what) {
        State& s = state();
        if (s.asked && s.label.size() >= kMaxLabel) return;
        s.label += s.asked ? "; " + what : what;
        if (s.label.size() > kMaxLabel) s.label.resize(kMaxLabel);
        s.asked = true;
    }
    // Whether a capture was asked for since the last take; hands over and clears its label.
    static bool Take(std::string& label) {
        State& s = state();
        if (!s.asked) return false;
        label = std::exchange(s.label, {});
        s.asked = false;
        return true;
    }

private:
    static constexpr std::size_t kMaxLabel = 256;
    struct State {
        bool asked = false;
        std::string label;
    };
    static State& state() {
        static State s;
        return s;
    }
};

}  // namespace engine

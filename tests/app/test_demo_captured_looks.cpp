// fishclient --capture-requested on the demo: each look of the effect showcase lasts a fraction of a
// capture interval, so the showcase asks for the frame after it begins; that frame's pictures show
// the look, and the main camera's outline shows in the captured pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/render/Texture2D.h"
#include "tests/support/DemoRun.h"
#include "tests/support/Pictures.h"

namespace {

using fishtest::Pixel;

// The share of the picture's pixels, sampled every `step` in both directions, that pass `test`.
double share(const engine::DecodedImage& image, int step, const std::function<bool(Pixel)>& test) {
    int passed = 0, all = 0;
    for (int y = 0; y < image.height; y += step)
        for (int x = 0; x < image.width; x += step) {
            passed += test(fishtest::pixelAt(image, x, y));
            ++all;
        }
    return all ? static_cast<double>(passed) / all : 0;
}

class CapturedLooks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        demo = std::make_unique<fishtest::DemoCopy>("fishclient-looks");
        run = demo->run("--frames 480 --fixed-step 0.016666667 --capture-requested");
        // "fishclient: frame F captured: frames/F-before.png, frames/F-after.png (showcase: look)"; asks
        // of one frame (the effect tour's too) are joined by "; ".
        const std::regex line(
            R"(fishclient: frame (\d+) captured: frames/(\d+)-before\.png, frames/\2-after\.png \(([^\n]*)\)\n)");
        for (std::sregex_iterator it(run.output.begin(), run.output.end(), line), end; it != end; ++it) {
            const std::string labels = (*it)[3];
            for (std::size_t at = 0; at <= labels.size();) {
                std::size_t stop = labels.find("; ", at);
                if (stop == std::string::npos) stop = labels.size();
                const std::string label = labels.substr(at, stop - at);
                if (label.rfind("showcase: ", 0) == 0) frames[label.substr(10)] = (*it)[2];
                at = stop + 2;
            }
        }
    }
    static void TearDownTestSuite() { demo.reset(); }

    // The frame captured for the look, or empty.
    static std::string frameOf(const std::string& look) {
        auto it = frames.find(look);
        return it == frames.end() ? std::string() : it->second;
    }
    static engine::DecodedImage picture(const std::string& frame, const char* which) {
        return fishtest::decodePicture(demo->data() / "frames" / (frame + "-" + which + ".png"));
    }

    static inline std::unique_ptr<fishtest::DemoCopy> demo;
    static inline fishtest::ProgramRun run;
    static inline std::map<std::string, std::string> frames;  // look -> frame file number
};

TEST_F(CapturedLooks, EachLookOfTheShowcaseHasACapturedFrame) {
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* look :
         {"gradient mapping, preset 1 \"Sunset\"", "gradient mapping, preset 2 \"Ice\"", "channel split",
          "speed lines", "blur for 2 s", "blur ended after 2 s", "stage bloom on \"Bloom Volume\""}) {
        SCOPED_TRACE(look);
        const std::string frame = frameOf(look);
        ASSERT_FALSE(frame.empty()) << run.output;
        // The frame after the look began: the showcase's line comes first.
        const std::size_t said = run.output.find(std::string("[showcase] ") + look);
        const std::size_t captured =
            run.output.find("frame " + std::to_string(std::stoll(frame)) + " captured");
        EXPECT_LT(said, captured);
        const engine::DecodedImage before = picture(frame, "before"), after = picture(frame, "after");
        ASSERT_EQ(before.width, 1920);
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
        EXPECT_NE(before.rgba, after.rgba) << "post-processing changes the picture";
    }
}

TEST_F(CapturedLooks, GradientMappingRecoloursThePictureWithThePresetsColours) {
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto blueish = [](Pixel p) { return p.b > p.r + 10; };
    // "Sunset" runs from black through orange to pale yellow: red never below green, green never
    // below blue. "Ice" runs from deep blue through sky blue to white: blue never below red.
    auto sunset = [](Pixel p) { return p.r + 12 >= p.g && p.g + 12 >= p.b; };
    auto ice = [](Pixel p) { return p.b + 12 >= p.g && p.b + 12 >= p.r; };
    struct Case {
        const char* look;
        std::function<bool(Pixel)> ofPreset;
    };
    for (const Case& c : {Case{"gradient mapping, preset 1 \"Sunset\"", sunset},
                          Case{"gradient mapping, preset 2 \"Ice\"", ice}}) {
        SCOPED_TRACE(c.look);
        const std::string frame = frameOf(c.look);
        ASSERT_FALSE(frame.empty()) << run.output;
        const engine::DecodedImage before = picture(frame, "before"), after = picture(frame, "after");
        // The painted background is blue to teal before the look...
        EXPECT_GT(share(before, 17, blueish), 0.6);
        // ...and in the preset's colours after it.
        EXPECT_GT(share(after, 17, c.ofPreset), 0.95);
    }
    const engine::DecodedImage sunsetAfter =
        picture(frameOf("gradient mapping, preset 1 \"Sunset\""), "after");
    EXPECT_LT(share(sunsetAfter, 17, blueish), 0.02) << "no blue is left under the sunset";
}

TEST_F(CapturedLooks, TheMainCameraOutlinesTheShellInMagenta) {
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_FALSE(frames.empty()) << run.output;
    // The rim around the shell, a colour nothing else in the scene has, before post-processing
    // recolours it.
    double most = 0;
    for (const auto& [look, frame] : frames)
        most = std::max(most, share(picture(frame, "before"), 1,
                                    [](Pixel p) { return p.r > 200 && p.b > 200 && p.g < 90; }));
    EXPECT_GT(most, 0.0002);
}

}  // namespace

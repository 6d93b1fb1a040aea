// A scene's asks for a captured frame: taken once, the asks of one frame joined, the label bounded.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/FrameCaptureRequest.h"

namespace {

TEST(FrameCaptureRequest, AsksOfOneFrameAreTakenOnceAsOneBoundedLabel) {
    std::string label = "untouched";
    engine::FrameCaptureRequest::Take(label);  // whatever an earlier test left
    EXPECT_FALSE(engine::FrameCaptureRequest::Take(label)) << "nothing asked";

    engine::FrameCaptureRequest::Request("channel split");
    engine::FrameCaptureRequest::Request("speed lines");
    ASSERT_TRUE(engine::FrameCaptureRequest::Take(label));
    EXPECT_EQ(label, "channel split; speed lines");
    EXPECT_FALSE(engine::FrameCaptureRequest::Take(label)) << "taken once";

    // Asks without a taker pile up to a bound, not without one.
    for (int i = 0; i < 10000; ++i) engine::FrameCaptureRequest::Request("a look of many words");
    ASSERT_TRUE(engine::FrameCaptureRequest::Take(label));
    EXPECT_LE(label.size(), 256u);
    EXPECT_EQ(label.rfind("a look of many words", 0), 0u);
}

}  // namespace

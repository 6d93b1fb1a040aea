/*
 * Checks the header that goes before a message body, both as bytes and as fields. One test writes
 * a header into a buffer and reads it back, another splits message ids into their two parts, and
 * the last feeds in bytes that must be refused. ByteWriter and ByteReader positions show how far a
 * call got before it gave up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "client/services/net/MessageHeader.h"

namespace {

using ROZazuvi::ByteReader;
using ROZazuvi::ByteWriter;
using ROZazuvi::MessageHeader;

TEST(MessageHeader, WritesTheTwentyBigEndianBytes) {
    MessageHeader h;
    h.HeaderMagic = MessageHeader::MagicNoEnc;
    h.Version = 1;
    h.RequestId = 1;
    h.MessageId = 0x01020304;
    h.Timestamp = 0;
    h.BodyLen = 5;
    std::vector<uint8_t> out(20);
    ByteWriter w(out);
    ASSERT_TRUE(h.Write(w));
    EXPECT_EQ(w.Position(), 20u);
    // Two bytes each for magic and version, then four each for request, message id, timestamp and
    // body length.
    EXPECT_EQ(out, (std::vector<uint8_t>{0xE7, 0xB4, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02,
                                         0x03, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}));

    MessageHeader back;
    ByteReader r(out);
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(r.Position(), 20u);
    EXPECT_EQ(back.HeaderMagic, 0xE7B4);
    EXPECT_EQ(back.Version, 1);
    EXPECT_EQ(back.RequestId, 1u);
    EXPECT_EQ(back.MessageId, 0x01020304u);
    EXPECT_EQ(back.BodyLen, 5u);

    // One byte short: Write must refuse before it puts down anything.
    std::vector<uint8_t> small(19);
    ByteWriter tight(small);
    EXPECT_FALSE(h.Write(tight));
    EXPECT_EQ(tight.Position(), 0u);
}

TEST(MessageHeader, ConstantsAndCodeParts) {
    EXPECT_EQ(MessageHeader::Size, 20);
    EXPECT_EQ(MessageHeader::Magic, 0xE7B5);
    EXPECT_EQ(MessageHeader::MagicNoEnc, 0xE7B4);
    struct Case {
        uint32_t id;
        int module;
        uint32_t command;
    };
    // The top byte is the module and the low 24 bits the command, so 10 * 2^24 + 291 splits into
    // 10 and 291.
    for (Case c :
         {Case{10u * (1u << 24) + 291u, 10, 291}, Case{255u << 24, 255, 0}, Case{0x00FFFFFFu, 0, 0xFFFFFF}}) {
        MessageHeader h;
        h.MessageId = c.id;
        EXPECT_EQ(h.ModuleId(), c.module) << c.id;
        EXPECT_EQ(h.CommandId(), c.command) << c.id;
    }
}

TEST(MessageHeader, AnUnknownMagicStopsAfterTwoBytes) {
    std::vector<uint8_t> bytes = {0xE7, 0xB6, 0, 1, 0, 0, 0, 9, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 3};
    MessageHeader h;
    h.RequestId = 42;
    ByteReader r(bytes);
    EXPECT_FALSE(h.Read(r));
    EXPECT_EQ(r.Position(), 2u);
    EXPECT_EQ(h.RequestId, 42u) << "other fields untouched";

    // The magic is valid here, but the bytes end inside the request number.
    std::vector<uint8_t> cut = {0xE7, 0xB5, 0, 1, 0, 0};
    ByteReader shortReader(cut);
    EXPECT_FALSE(h.Read(shortReader)) << "a truncated header is not read past its end";
}

}  // namespace

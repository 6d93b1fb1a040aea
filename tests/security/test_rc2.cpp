#include <gtest/gtest.h>

#include <regex>

#include "SecurityFixture.h"
#include "utility/security/CryptographicException.h"
#include "utility/security/Encrypt.h"
#include "utility/security/HashEncode.h"
#include "utility/security/RC2Crypt.h"
#include "utility/strings/Errors.h"

namespace {

using namespace security_test;
using namespace RAZoro::Orbit::Tools;
using Security::CryptographicException;
using Security::RC2Crypt;

class RC2Test : public SecurityTest {
protected:
    void SetUp() override {
        SecurityTest::SetUp();
        RC2Crypt::ResetKeys();
    }
    void TearDown() override {
        RC2Crypt::ResetKeys();
        SecurityTest::TearDown();
    }
    // A container whose every byte is set, so untouched bytes show.
    std::string Filled() const {
        std::string c = Pattern(RC2Crypt::ContainerSize);
        Write(Path("box"), c);
        return c;
    }
};

// Known answers made once with the OpenSSL command line (enc -rc2-cbc / -rc2-64-cbc / -rc2-40-cbc,
// whose effective key bits are 8 × the key's length).
TEST_F(RC2Test, KnownAnswers) {
    const Bytes storedIv = Hex("3f91d20c6ab47e58");
    EXPECT_EQ(RC2Crypt::EncryptText("hi", storedIv, Hex("c47e0b92f1583ad6e2097bc4518f6d3a")),
              Hex("a3c4a92630b6c8c1"));
    EXPECT_EQ(RC2Crypt::EncryptText("hi", storedIv, Hex("0011223344556677")), Hex("2b7b334bbaca86fc"));
    EXPECT_EQ(RC2Crypt::EncryptText("hi", storedIv, Hex("0011223344")), Hex("f90ffba7f69c2491"));
    RC2Crypt::EncryptToFile("hi", Path("whole"));
    EXPECT_EQ(Read(Path("whole")), std::string("\xa3\xc4\xa9\x26\x30\xb6\xc8\xc1", 8));
}

TEST_F(RC2Test, SlotWritesChangeOnlyTheirSlot) {
    const std::string before = Filled();
    const struct {
        std::string text;
        int high, low;
    } cases[] = {
        {"", 0, 8}, {"abc", 0, 8}, {"abcd", 0, 16}, {std::string(511, 'x'), 8, 0}, {"中文 🐟", 0, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        Write(Path("box"), before);
        ASSERT_TRUE(RC2Crypt::EncryptToFile(c.text, Path("box"), 3));
        const std::string after = Read(Path("box"));
        ASSERT_EQ(after.size(), RC2Crypt::ContainerSize);
        EXPECT_EQ(static_cast<uint8_t>(after[5]), c.high);
        EXPECT_EQ(static_cast<uint8_t>(after[6]), c.low);
        const std::size_t length = static_cast<std::size_t>(c.high * 128 + c.low);
        const std::size_t data = 21 + 2 * 1024;
        for (std::size_t i = 0; i < after.size(); ++i) {
            const bool changed = i == 5 || i == 6 || (i >= data && i < data + length);
            if (!changed && after[i] != before[i]) {
                ADD_FAILURE() << "byte " << i << " changed";
                break;
            }
        }
        EXPECT_EQ(RC2Crypt::DecryptFromFile(Path("box"), 3), c.text);
    }
}

TEST_F(RC2Test, RefusedSlotsAndTextsLeaveTheFile) {
    const std::string before = Filled();
    EXPECT_FALSE(RC2Crypt::EncryptToFile("x", Path("box"), 0));
    EXPECT_FALSE(RC2Crypt::EncryptToFile("x", Path("box"), 11));
    EXPECT_FALSE(RC2Crypt::EncryptToFile(std::string(512, 'x'), Path("box"), 1));
    RC2Crypt::EncryptToFile(std::string(512, 'x'), Path("box"), 1, Hex("0102030405060708"),
                            Hex("0011223344556677"));
    RC2Crypt::EncryptToFile("x", Path("box"), -1, Hex("0102030405060708"), Hex("0011223344556677"));
    EXPECT_EQ(Read(Path("box")), before);
    EXPECT_EQ(RC2Crypt::DecryptFromFile(Path("box"), 0), "");
    EXPECT_EQ(RC2Crypt::DecryptFromFile(Path("box"), 11, Hex("0102030405060708"), Hex("0011223344556677")),
              "");

    EXPECT_THROW(RC2Crypt::EncryptToFile("x", Path("none"), 1), std::filesystem::filesystem_error);
    EXPECT_THROW(RC2Crypt::DecryptFromFile(Path("none"), 1), std::filesystem::filesystem_error);
    EXPECT_THROW(RC2Crypt::DecryptFromFile(Path("none")), std::filesystem::filesystem_error);
    EXPECT_FALSE(std::filesystem::exists(Path("none")));
}

TEST_F(RC2Test, ShortContainersAndSlotErrors) {
    Write(Path("box"), Pattern(100));
    ASSERT_TRUE(RC2Crypt::EncryptToFile("ten slots", Path("box"), 10));
    const std::string after = Read(Path("box"));
    ASSERT_EQ(after.size(), 10261u);
    EXPECT_EQ(after.substr(0, 19), Pattern(100).substr(0, 19));
    EXPECT_EQ(after.substr(21 + 9 * 1024 + 32), std::string(1024 - 32, '\0'));
    EXPECT_EQ(RC2Crypt::DecryptFromFile(Path("box"), 10), "ten slots");
    // Slot 1 of the old bytes is garbage, an empty slot fails the padding check.
    EXPECT_THROW(RC2Crypt::DecryptFromFile(Path("box"), 9), CryptographicException);
    std::string damaged = after;
    damaged[19] = static_cast<char>(200);
    Write(Path("box"), damaged);
    EXPECT_THROW(RC2Crypt::DecryptFromFile(Path("box"), 10), CryptographicException);
    // A slot written with one key does not open with another.
    ASSERT_TRUE(RC2Crypt::EncryptToFile("mine", Path("box"), 2));
    EXPECT_THROW(RC2Crypt::DecryptFromFile(Path("box"), 2, Hex("3f91d20c6ab47e58"),
                                           Hex("00112233445566778899aabbccddeeff")),
                 CryptographicException);
}

TEST_F(RC2Test, WholeFileIsExactlyTheCipherText) {
    RC2Crypt::EncryptToFile(std::string(300, 'L'), Path("whole"));
    EXPECT_EQ(Read(Path("whole")).size(), 8 * (600 / 8 + 1));
    RC2Crypt::EncryptToFile("short", Path("whole"));
    EXPECT_EQ(Read(Path("whole")).size(), 16u);
    EXPECT_EQ(RC2Crypt::DecryptFromFile(Path("whole")), "short");
    const Bytes iv = Ascii("8bytesIV"), key = Ascii("another key");
    RC2Crypt::EncryptToFile("keyed ✓", Path("keyed"), iv, key);
    EXPECT_EQ(RC2Crypt::DecryptFromFile(Path("keyed"), iv, key), "keyed ✓");
    EXPECT_THROW(RC2Crypt::DecryptFromFile(Path("keyed")), CryptographicException);
}

TEST_F(RC2Test, SetKeyAndIvRefuseBadTextsAndKeepTheKeyInUse) {
    Filled();
    RC2Crypt::SetKey("0123456789abcdef");
    RC2Crypt::SetIV("ivivivIV");
    ASSERT_TRUE(RC2Crypt::EncryptToFile("set", Path("box"), 1));
    EXPECT_EQ(RC2Crypt::DecryptFromFile(Path("box"), 1, Ascii("ivivivIV"), Ascii("0123456789abcdef")), "set");
    for (const std::string& bad :
         std::vector<std::string>{"0123456789abcde", "0123456789abcdefg", "0123456789abcdé", ""}) {
        try {
            RC2Crypt::SetKey(bad);
            ADD_FAILURE() << "took " << bad;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "s");
            EXPECT_EQ(std::string(e.what()).find(bad.empty() ? "\x01" : bad), std::string::npos)
                << "key text in error";
        }
    }
    EXPECT_THROW(RC2Crypt::SetIV("1234567"), ArgumentException);
    EXPECT_THROW(RC2Crypt::SetIV("1234567é"), ArgumentException);
    EXPECT_EQ(RC2Crypt::DecryptFromFile(Path("box"), 1), "set");

    RC2Crypt::ResetKeys();
    Security::SecuritySettings::Install({});
    try {
        RC2Crypt::EncryptToFile("x", Path("box"), 1);
        ADD_FAILURE() << "wrote without a key";
    } catch (const InvalidOperationException& e) {
        EXPECT_NE(std::string(e.what()).find("\"RC2Key\""), std::string::npos);
    }
}

TEST(HashEncodeTest, DecimalDigestGroups) {
    const std::string empty = Security::HashEncode::HashEncoding("");
    EXPECT_EQ(empty.rfind("207O131O225O53O126O", 0), 0u);
    EXPECT_EQ(empty.size(), 230u);
    const std::regex groups("([1-9][0-9]{0,2}O|0O){64}");
    struct Rng {
    } rng;
    for (const std::string& text :
         {std::string("abc"), std::string("中文"), Security::HashEncode::GetSecurity(rng)}) {
        EXPECT_TRUE(std::regex_match(Security::HashEncode::HashEncoding(text), groups)) << text;
    }
    EXPECT_TRUE(std::regex_match(Security::HashEncode::GetSecurity(rng), groups));
    EXPECT_NE(Security::HashEncode::HashEncoding("a"), Security::HashEncode::HashEncoding("b"));
}

}  // namespace

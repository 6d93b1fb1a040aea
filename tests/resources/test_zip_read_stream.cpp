// The descrambling view over package files: what the archive reader gets must be the plain archive,
// byte for byte, however it reads and seeks.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "client/resources/ZipReadStream.h"
#include "engine/core/Log.h"
#include "tests/resources/StreamReading.h"
#include "tests/support/Scratch.h"

namespace {

using namespace ROZazuvi;
using engine::SeekOrigin;

// Bytes that differ from their neighbours, so a shifted key or a skipped byte shows.
std::vector<uint8_t> plainBytes(std::size_t n) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 131 + i / 251 + 7) & 0xff);
    return v;
}

// The stored form: the header, then each byte XOR key[k mod len] with k counted from the header's end.
std::string scrambled(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& key,
                      const std::string& head) {
    std::string out = head;
    for (std::size_t k = 0; k < plain.size(); ++k)
        out.push_back(static_cast<char>(plain[k] ^ key[k % key.size()]));
    return out;
}

struct StoredPackage {
    fishtest::ScratchDir dir{"zipstream"};
    std::string path = dir.str("p.lzp");
    StoredPackage(const std::string& bytes) { fishtest::writeFile(path, bytes); }
    std::shared_ptr<engine::FileStream> open() const { return engine::FileStream::OpenRead(path); }
};

using fishtest::readAll;

TEST(ZipReadStream, ReadsThePlainBytesWhateverTheReadSizes) {
    const auto plain = plainBytes(10007);
    struct Case {
        std::vector<uint8_t> key;
        std::size_t piece;
    };
    const std::vector<Case> cases = {
        {{0x5a}, 1},       {{1, 2, 3}, 2},
        {{1, 2, 3}, 3},    {{9, 8, 7, 6, 5, 4, 3}, 4096},
        {{0xff, 0}, 5},    {{0x10, 0x20, 0x30, 0x40, 0x50}, 10007},
        {{42, 43}, 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("key length " + std::to_string(c.key.size()) + ", piece " + std::to_string(c.piece));
        StoredPackage pkg(scrambled(plain, c.key, "QKPAK"));
        ZipReadStream s(pkg.open(), c.key, 5);
        EXPECT_EQ(s.Position(), 0);
        EXPECT_EQ(s.Length(), static_cast<int64_t>(plain.size()));
        EXPECT_EQ(readAll(s, c.piece), plain);
        EXPECT_EQ(s.ReadByte(), -1);
    }
}

TEST(ZipReadStream, SeeksKeepTheKeyInStepWithTheArchivePosition) {
    const std::vector<uint8_t> key = {3, 1, 4, 1, 5, 9, 2};
    const auto plain = plainBytes(5000);
    StoredPackage pkg(scrambled(plain, key, "QKPAK"));
    ZipReadStream s(pkg.open(), key, 5);
    struct Step {
        int64_t offset;
        SeekOrigin origin;
        int64_t expected;  // archive position after the seek
        std::size_t count;
    };
    // The archive reader's own pattern: the directory at the end first, then entries forward.
    const std::vector<Step> steps = {
        {-22, SeekOrigin::End, 4978, 22},   {0, SeekOrigin::Begin, 0, 30},
        {7, SeekOrigin::Current, 37, 1},    {4096, SeekOrigin::Begin, 4096, 1000},
        {-1, SeekOrigin::Current, 4999, 5}, {1, SeekOrigin::Begin, 1, 6},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE("seek to " + std::to_string(step.expected));
        EXPECT_EQ(s.Seek(step.offset, step.origin), step.expected);
        EXPECT_EQ(s.Position(), step.expected);
        std::vector<uint8_t> got(step.count);
        const auto n = s.Read(got);
        const std::size_t want = std::min<std::size_t>(step.count, plain.size() - step.expected);
        ASSERT_EQ(n, static_cast<int64_t>(want));
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, plain.begin() + step.expected));
        EXPECT_EQ(s.Position(), step.expected + n);
    }
    s.SetPosition(1234);
    EXPECT_EQ(s.ReadByte(), plain[1234]);
    EXPECT_THROW(s.Seek(-1, SeekOrigin::Begin), engine::IOException);
}

TEST(ZipReadStream, EdgesOfTheFile) {
    const std::vector<uint8_t> key = {7};
    StoredPackage onlyHeader("QKPAK");
    ZipReadStream empty(onlyHeader.open(), key, 5);
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.Position(), 0);
    EXPECT_EQ(empty.ReadByte(), -1);

    // With an empty key nothing is decoded: a read fails instead of handing out scrambled bytes.
    StoredPackage pkg(scrambled(plainBytes(64), key, "QKPAK"));
    ZipReadStream keyless(pkg.open(), {}, 5);
    std::vector<uint8_t> buf(16);
    EXPECT_THROW(keyless.Read(buf), engine::IOException);

    // Writing fails with its message even when the file stream could write.
    auto writable = std::make_shared<engine::MemoryStream>(std::vector<uint8_t>(10), true);
    ZipReadStream s(writable, key, 5);
    EXPECT_TRUE(s.CanWrite());
    try {
        s.Write(buf);
        FAIL() << "Write succeeded";
    } catch (const engine::IOException& e) {
        EXPECT_STREQ(e.what(), "Write not supported.");
    }
    try {
        s.SetLength(3);
        FAIL() << "SetLength succeeded";
    } catch (const engine::IOException& e) {
        EXPECT_STREQ(e.what(), "SetLength not supported.");
    }
    std::vector<uint8_t> big(8);
    EXPECT_THROW(s.Read(big, 4, 5), engine::ArgumentOutOfRangeException);

    engine::LogCapture log;
    s.Dispose();
    EXPECT_FALSE(s.CanRead());
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "ZipReadStream: mFileStream is not readable! "), 1u);
    EXPECT_EQ(s.Read(buf), 0);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "Can't read from stream! "), 1u);
}

}  // namespace

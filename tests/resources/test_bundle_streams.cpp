// The bundle read stream, the pooled memory streams and the dependency manifest.
#include <gtest/gtest.h>

#include <numeric>

#include "client/resources/AssetBundleDependencyManifest.h"
#include "client/resources/BundleReadStream.h"
#include "client/resources/RecyclableMemoryStream.h"
#include "engine/assets/BinaryIO.h"
#include "engine/core/Log.h"
#include "tests/resources/StreamReading.h"

namespace {

using namespace ROZazuvi;
using engine::SeekOrigin;

// Byte i is 100 + i, wrapping after 255, so index 71 holds 171 and index 156 holds 0. A read that
// is off by some bytes then gives visibly different values. The data does not begin with the
// bundle header, so the stream treats it as stripped.
std::vector<uint8_t> stored(std::size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t(100));
    return v;
}

std::vector<uint8_t> header() {
    const auto& h = BundleReadStream::BundleHeader();
    return {h.begin(), h.end()};
}

using fishtest::readAll;

// The piece sizes surround the 29 byte header: far below it, exactly on its end, one byte over,
// and larger than the whole 29 + 100 = 129 bytes. How a reader splits its reads must not change
// what it gets.
TEST(BundleReadStream, PutsTheHeaderBackInFrontOfStrippedData) {
    for (std::size_t piece : {1u, 7u, 29u, 30u, 4096u}) {
        auto data = stored(100);
        BundleReadStream s(std::make_shared<engine::MemoryStream>(data), "a.qka");
        EXPECT_EQ(s.headerLength(), 29);
        EXPECT_EQ(s.Length(), 129);
        auto expected = header();
        expected.insert(expected.end(), data.begin(), data.end());
        EXPECT_EQ(readAll(s, piece), expected) << "pieces of " << piece;
    }
}

// Data that already begins with the header must not get a second one. The prefix is 0 and the
// length stays at 29 + 50 = 79.
TEST(BundleReadStream, PassesCompleteFilesThrough) {
    auto data = header();
    auto body = stored(50);
    data.insert(data.end(), body.begin(), body.end());
    BundleReadStream s(std::make_shared<engine::MemoryStream>(data), "b");
    EXPECT_EQ(s.headerLength(), 0);
    EXPECT_EQ(s.Length(), 79);
    EXPECT_EQ(readAll(s, 13), data);
}

// Positions count from the start of the restored header, so position p lies at p - 29 in the
// stored data once p reaches 29. The reads here fall before, across and behind that edge.
TEST(BundleReadStream, ReadsThatCrossTheHeaderEdge) {
    auto data = stored(200);
    const auto h = header();
    BundleReadStream s(std::make_shared<engine::MemoryStream>(data), "c");
    std::vector<uint8_t> ten(10), thirty(30);
    ASSERT_EQ(s.Read(ten), 10);
    EXPECT_EQ(ten, std::vector<uint8_t>(h.begin(), h.begin() + 10));
    // Starts at 10: the header gives its last 19 bytes and the stored data the first 11, all in
    // one call. A reader that takes a short read for the end would stop early if the call ended at
    // the edge.
    ASSERT_EQ(s.Read(thirty), 30);
    std::vector<uint8_t> expect(h.begin() + 10, h.end());
    expect.insert(expect.end(), data.begin(), data.begin() + 11);
    EXPECT_EQ(thirty, expect);
    EXPECT_EQ(s.Position(), 40);

    // The same crossing after a jump backwards: 9 header bytes from 20 on, then 3 stored ones.
    s.SetPosition(20);
    std::vector<uint8_t> twelve(12);
    ASSERT_EQ(s.Read(twelve), 12);
    std::vector<uint8_t> e2(h.begin() + 20, h.end());
    e2.insert(e2.end(), data.begin(), data.begin() + 3);
    EXPECT_EQ(twelve, e2);

    s.SetPosition(100);
    std::vector<uint8_t> one(1);
    ASSERT_EQ(s.Read(one), 1);
    // Position 100 less the 29 header bytes is stored index 71.
    EXPECT_EQ(one[0], data[71]);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadByte(), h[0]);
    s.SetPosition(129 + 71);
    EXPECT_EQ(s.ReadByte(), data[200 - 29]);
    // 29 + 200 = 229 is the end of the stream, so there is no byte left to read.
    s.SetPosition(229);
    EXPECT_EQ(s.ReadByte(), -1);
    EXPECT_EQ(s.Position(), 230) << "the position advances even at the end";
}

TEST(BundleReadStream, RefusesWritesResizesAndSeeksBeforeTheStart) {
    BundleReadStream s(std::make_shared<engine::MemoryStream>(stored(10)), "d");
    // The message is part of what is checked, so the exception is caught by hand. FAIL reports a
    // call that did not throw.
    try {
        s.Seek(-1, SeekOrigin::Current);
        FAIL();
    } catch (const engine::IOException& e) {
        EXPECT_STREQ(e.what(), "Seek before beginning.");
    }
    try {
        // 9 names none of the origins, and the cast lets it through to the check at run time.
        // Message and parameter name are compared separately.
        s.Seek(0, static_cast<SeekOrigin>(9));
        FAIL();
    } catch (const engine::ArgumentException& e) {
        EXPECT_EQ(e.message(), "Invalid seek origin.");
        EXPECT_EQ(e.paramName(), "origin");
    }
    // The length is 29 + 10 = 39, and 5 before its end is 34. The refused seeks above have left
    // the stream usable.
    EXPECT_EQ(s.Seek(-5, SeekOrigin::End), 34);
    EXPECT_THROW(s.Write(std::vector<uint8_t>{1}), engine::IOException);
    EXPECT_THROW(s.SetLength(3), engine::IOException);
    std::vector<uint8_t> buf(4);
    // Offset 2 plus 3 bytes would end at 5 in a buffer of 4. Offset 1 plus 3 just fits, and with 5
    // bytes left behind position 34 the read is filled.
    EXPECT_THROW(s.Read(buf, 2, 3), engine::ArgumentOutOfRangeException);
    EXPECT_EQ(s.Read(buf, 1, 3), 3);
}

// The view disposes the stream it wraps, and that returns the blocks: 5000 bytes take five blocks
// of 1 KiB, so 5120 bytes move from in use to free. A read afterwards returns 0 and logs instead
// of throwing.
TEST(BundleReadStream, DisposingGivesThePooledBuffersBackAndLaterReadsLogAndReturnNothing) {
    auto pool = RecyclableMemoryStreamManager::Create({});
    auto ms = pool->GetStream();
    auto data = stored(5000);
    ms->Write(data);
    EXPECT_EQ(pool->SmallPoolInUseSize(), 5 * 1024);
    engine::LogCapture log;
    {
        BundleReadStream s(ms, "e.qka");
        EXPECT_EQ(s.headerLength(), 29);
        s.Dispose();
        EXPECT_EQ(pool->SmallPoolInUseSize(), 0);
        EXPECT_EQ(pool->SmallPoolFreeSize(), 5 * 1024);
        std::vector<uint8_t> buf(8);
        EXPECT_EQ(s.Read(buf), 0);
        EXPECT_FALSE(s.CanRead());
    }
    // Counted after the view has gone out of scope. The read logged each message once, and neither
    // CanRead nor the destructor after an explicit Dispose added another.
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "Can't read from stream! e.qka"), 1u);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "BundleReadStream: mRawStream is not readable! e.qka"),
              1u);
}

TEST(RecyclableMemoryStream, PoolsKeepAtMostTheirCapsAndLargeBuffersComeInMultiples) {
    auto pool = RecyclableMemoryStreamManager::Create({});
    {
        auto a = pool->GetStream();
        a->Write(stored(3 * 1024 * 1024 / 2));  // 1.5 MiB in 1 KiB blocks
        EXPECT_EQ(pool->SmallPoolInUseSize(), 1536 * 1024);
        a->Dispose();
    }
    EXPECT_EQ(pool->SmallPoolInUseSize(), 0);
    // Of the 1536 blocks given back, 1024 stay in the pool and the other 512 are freed.
    EXPECT_EQ(pool->SmallPoolFreeSize(), 1024 * 1024) << "the small pool keeps 1 MiB and frees the rest";

    auto b = pool->GetStream();
    auto data = stored(1500000);
    b->Write(data);
    auto buffer = b->GetBuffer();
    // 1500000 bytes do not fit into one multiple of 1048576, so GetBuffer gathers the blocks into
    // a buffer of two. The result is longer than the data, and callers must go by Length and not
    // by the size of the buffer.
    EXPECT_EQ(buffer.size(), 2u * 1048576u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
    EXPECT_EQ(pool->LargePoolInUseSize(), 2 * 1048576);
    // After the move from blocks to the one buffer the stream must still read the same bytes.
    b->SetPosition(0);
    EXPECT_EQ(readAll(*b, 4096), data);
    b->Dispose();
    EXPECT_EQ(pool->LargePoolInUseSize(), 0);
    EXPECT_EQ(pool->LargePoolFreeSize(), 2 * 1048576);

    auto big = pool->GetStream();
    big->SetLength(17 * 1048576);
    big->GetBuffer();
    EXPECT_EQ(pool->LargePoolInUseSize(), 17 * 1048576);
    big->Dispose();
    // The 2 MiB are those left by the stream before; the 17 MiB buffer adds nothing to them.
    EXPECT_EQ(pool->LargePoolFreeSize(), 2 * 1048576) << "beyond the maximum buffer size nothing is pooled";
}

// Filled in place: the bytes already written are kept, the rest is one piece to write into, lent
// back by PeekBuffer (through the bundle view past its header) until the stream is disposed.
TEST(RecyclableMemoryStream, LengthInOnePieceKeepsTheBytesAndLendsThemOut) {
    auto pool = RecyclableMemoryStreamManager::Create({});
    auto s = pool->GetStream();
    const auto head = stored(3000);  // three blocks
    s->Write(head);
    EXPECT_TRUE(s->PeekBuffer(1).empty()) << "blocks are not one piece";
    // Five bytes over 1 MiB. Rounding up to the next pooled size would waste almost half of 2 MiB,
    // so the buffer is made to measure. The three small blocks go back once their bytes are
    // copied.
    auto buffer = s->SetLengthInOnePiece(1048576 + 5);
    ASSERT_EQ(buffer.size(), 1048576u + 5);
    EXPECT_EQ(s->Length(), 1048576 + 5);
    EXPECT_EQ(pool->SmallPoolInUseSize(), 0);
    EXPECT_EQ(pool->LargePoolInUseSize(), 1048576 + 5) << "no more than the length is held";
    {
        auto nearly = pool->GetStream();
        // Only 4096 bytes short of a pooled size, so here the capacity is rounded up to it. The
        // buffer goes to the pool at the end of this scope, where the next stream picks it up.
        EXPECT_EQ(nearly->SetLengthInOnePiece(1048576 - 4096).size(), 1048576u - 4096);
        EXPECT_EQ(nearly->Capacity(), 1048576) << "a pooled size when little is wasted";
    }
    EXPECT_EQ(pool->LargePoolFreeSize(), 1048576);
    {
        auto reused = pool->GetStream();
        reused->SetLengthInOnePiece(1048576 - 1);
        EXPECT_EQ(pool->LargePoolFreeSize(), 0) << "taken from the pool";
    }
    EXPECT_TRUE(std::equal(head.begin(), head.end(), buffer.begin()));
    // Written straight into the lent memory and read back through the stream further down, which
    // shows that both are the same bytes.
    buffer.back() = 7;
    s->SetPosition(0);
    auto view = s->PeekBuffer(s->Length());
    ASSERT_EQ(view.size(), buffer.size());
    EXPECT_EQ(view.data(), buffer.data());
    // One byte more than is left gives an empty span, not a shorter one, so a caller has to be
    // ready to fall back to Read.
    EXPECT_TRUE(s->PeekBuffer(s->Length() + 1).empty());
    s->SetPosition(s->Length() - 1);
    EXPECT_EQ(s->ReadByte(), 7);

    // Shorter again: the same buffer, cut.
    EXPECT_EQ(s->SetLengthInOnePiece(10).data(), buffer.data());
    EXPECT_EQ(s->Length(), 10);
    EXPECT_THROW(s->SetLengthInOnePiece(-1), engine::ArgumentOutOfRangeException);

    auto raw = pool->GetStream();
    raw->Write(stored(100));
    // Gathers the 100 bytes into a pooled 1 MiB buffer, the one freed above. This is why the pool
    // still has nothing free when the first stream is disposed below.
    raw->GetBuffer();
    BundleReadStream view2(raw, "lent");
    ASSERT_EQ(view2.headerLength(), BundleReadStream::HeaderSize);
    EXPECT_TRUE(view2.PeekBuffer(4).empty()) << "the header is not in the stored data";
    // Position 39 is stored index 10, which holds 110. From there 90 bytes are left, so asking for
    // 91 is refused.
    view2.SetPosition(BundleReadStream::HeaderSize + 10);
    auto lent = view2.PeekBuffer(90);
    ASSERT_EQ(lent.size(), 90u);
    EXPECT_EQ(lent[0], uint8_t(110));
    EXPECT_TRUE(view2.PeekBuffer(91).empty());
    s->Dispose();
    EXPECT_TRUE(s->PeekBuffer(0).empty());
    EXPECT_EQ(pool->LargePoolFreeSize(), 0) << "a buffer of no pooled size is freed";
    // Gives the 1 MiB buffer back through the view. The next stream takes it and returns it again,
    // hence exactly 1048576 free at the end.
    view2.Dispose();

    auto pooled = pool->GetStream();
    // Length 0 is valid and gives an empty span. It cannot be told from a refusal by the span
    // alone.
    EXPECT_TRUE(pooled->SetLengthInOnePiece(0).empty());
    EXPECT_EQ(pool->LargePoolInUseSize(), 0) << "nothing held for no bytes";
    EXPECT_EQ(pooled->SetLengthInOnePiece(1048576).size(), 1048576u);
    pooled->Dispose();
    EXPECT_EQ(pool->LargePoolFreeSize(), 1048576) << "a buffer of a pooled size goes back to the pool";
}

// --- dependency manifest ---------------------------------------------------------------------------

std::string loadError(const std::vector<uint8_t>& bytes) {
    // Turns the outcome into one string, the message of the exception or "loaded", so that refused
    // and accepted manifests can be compared in the same way.
    try {
        AssetBundleDependencyManifest::LoadPlainBytes(bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "loaded";
}

TEST(DependencyManifest, NamesAreFoundWhateverTheirSlashesAndCase) {
    // The inner lists are indices into the names: the panel needs 1 and 3. The empty name has to
    // keep its place at 2, or index 3 would no longer mean the fish bundle.
    auto bytes = AssetBundleDependencyManifest::Write(
        {"UI\\Main\\Panel.qka", "shader/shader.qka", "", "Fish/Big.qka"}, {{1, 3}, {}, {}, {1}}, "build 42");
    auto m = AssetBundleDependencyManifest::LoadPlainBytes(bytes);
    const auto& deps = m->GetAllDependencies("ui/main/panel.qka");
    EXPECT_EQ(deps, (std::vector<std::string>{"shader/shader.qka", "fish/big.qka"}));
    // Compares addresses: two spellings lead to one stored list, returned by reference. It must
    // not be used after the manifest is gone.
    EXPECT_EQ(&m->GetAllDependencies("UI/MAIN\\panel.QKA"), &deps) << "the stored list itself";
    EXPECT_TRUE(m->GetAllDependencies("").empty());
    EXPECT_TRUE(m->GetAllDependencies("unknown.qka").empty());
    EXPECT_EQ(m->bundleNames()[2], "") << "an empty name takes its index";
    EXPECT_EQ(AssetBundleDependencyManifest::NormalizeBundleName("A\\B/C.QKA"), "a/b/c.qka");
    auto empty = AssetBundleDependencyManifest::LoadPlainBytes(AssetBundleDependencyManifest::Write({}, {}));
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_TRUE(empty->GetAllDependencies("a").empty());
}

// Each case breaks one field in the order the reader meets them: magic, version, bundle count,
// dependency count, dependency index, and at last the length of the data.
TEST(DependencyManifest, FormatErrorsCarryTheirMessages) {
    auto ok = AssetBundleDependencyManifest::Write({"a", "b"}, {{1}, {}});
    auto reversed = ok;
    // The first four bytes are the magic. Turned around, 52534450 reads as 50445352.
    std::reverse(reversed.begin(), reversed.begin() + 4);
    auto version = ok;
    // The version follows the magic in little-endian order, so byte 4 is its lowest and turns 1
    // into 2.
    version[4] = 2;
    std::vector<uint8_t> negative;
    {
        // Written by hand, since Write takes its count from the list of names and a list has no
        // negative size. The fields are magic, version, a text and the bundle count.
        engine::BinaryWriter w(negative);
        w.WriteInt32(AssetBundleDependencyManifest::Magic);
        w.WriteInt32(1);
        w.WriteString("");
        w.WriteInt32(-3);
    }
    struct Case {
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {reversed, "AssetBundle dependency manifest magic mismatch: 50445352, expected: 52534450"},
        {version, "AssetBundle dependency manifest version mismatch: 2, expected: 1"},
        {negative, "AssetBundle dependency manifest bundle count is invalid: -3"},
        {AssetBundleDependencyManifest::Write({"a", "b"}, {{}, {0, 1, 0}}),
         "AssetBundle dependency manifest dependency count is invalid: index=1, count=3"},
        {AssetBundleDependencyManifest::Write({"a", "b"}, {{2}, {}}),
         "AssetBundle dependency manifest dependency index is invalid: index=0, depIndex=2"},
        {std::vector<uint8_t>(ok.begin(), ok.end() - 2), "Unable to read beyond the end of the stream."},
    };
    for (const auto& c : cases) EXPECT_EQ(loadError(c.bytes), c.message);
    // The limits are inclusive for the count and exclusive for the index: with two bundles a count
    // of 2 passes and 3 does not, index 1 passes and 2 does not. A bundle naming itself is left to
    // the load, which has to cope with cycles anyway.
    EXPECT_EQ(loadError(AssetBundleDependencyManifest::Write({"a", "b"}, {{0, 1}, {}})), "loaded")
        << "a count equal to N and a self reference are accepted";
}

// Both claims are far larger than the data behind them. Memory set aside by the claimed numbers
// could run out before the first read fails, so the reader must come to the end of the data
// instead.
TEST(DependencyManifest, HugeCountsInShortFilesEndAtTheEndOfTheData) {
    std::vector<uint8_t> bytes;
    engine::BinaryWriter w(bytes);
    w.WriteInt32(AssetBundleDependencyManifest::Magic);
    w.WriteInt32(1);
    w.WriteString("x");
    w.WriteInt32(0x7FFFFFFF);
    w.Write7BitEncodedInt(0xFFFFFFF0u);  // a name claiming 4 GB
    EXPECT_EQ(loadError(bytes), "Unable to read beyond the end of the stream.");
}

// Load takes over the closing of the caller's stream, on success and on failure alike. Three bytes
// are too few for the four of the magic, so the second load throws on its first read, and the
// stream must still be closed.
TEST(DependencyManifest, TheStreamIsClosedAfterReading) {
    auto ms = std::make_shared<engine::MemoryStream>(AssetBundleDependencyManifest::Write({"a"}, {{}}));
    AssetBundleDependencyManifest::Load(*ms);
    EXPECT_FALSE(ms->CanRead());
    engine::MemoryStream bad(std::vector<uint8_t>{1, 2, 3});
    EXPECT_THROW(AssetBundleDependencyManifest::Load(bad), engine::EndOfStreamException);
    EXPECT_FALSE(bad.CanRead());
}

}  // namespace

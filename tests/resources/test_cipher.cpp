/*
 * Enciphers random files in place, checks the stored bytes against the expected form, and
 * deciphers them again both through a standard stream and into pooled memory. On top of that it
 * opens bundles from the deciphered memory, enciphers script names and folders, and checks the AES
 * helper and the settings that supply the keys. The current key settings are shared by the whole
 * process, so CipherTest loads them before each test and both fixtures clear them afterwards.
 * Files live in a scratch folder owned by the test and removed with it.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "client/core/app/KeySettings.h"
#include "client/core/app/PackageDef.h"
#include "client/core/helpers/Utility.h"
#include "client/resources/AesTool.h"
#include "client/resources/BundleReadStream.h"
#include "client/resources/EncryptTool.h"
#include "client/resources/RecyclableMemoryStream.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetSource.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;

// Owns a new folder under the system's temporary one and removes it with all its content when
// destroyed. A copy would remove the same folder, so keep it as a plain member of the fixture.
struct Scratch {
    fs::path path;
    Scratch() {
        // The process id keeps test processes running side by side apart, and the counter keeps
        // the folders within one process apart.
        static std::atomic<int> n{0};
        path = fs::temp_directory_path() /
               ("fish-cipher-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::create_directories(path);
    }
    ~Scratch() {
        // With an error code remove_all reports a failure there instead of throwing, which must
        // not happen in a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Reads byte for byte, with no newline translation. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Replaces the file if it exists and makes its folders first. The stream is a temporary, so the
// file is flushed and closed when the statement ends and can be read right away.
void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The standard fixes the sequence of this generator for a given seed, so a failing case comes back
// with the same bytes on the next run.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

// The repository's key settings file.
std::string sourceKeyFile() {
    // The environment variable wins over the path compiled in, so the tests can also run where the
    // sources lie elsewhere.
    const char* root = std::getenv("FISH_SOURCE_DIR");
    return std::string(root ? root : FISH_TEST_SOURCE_DIR) + "/demo/keys/keysettings.json";
}

// Base of the tests that need real keys. Its decipher helper checks the two deciphering ways
// against each other, so each test calling it covers both.
class CipherTest : public ::testing::Test {
protected:
    Scratch dir;
    // A fatal failure here keeps the test body from running, so a missing key file shows as that
    // and not as a row of cipher errors.
    void SetUp() override { ASSERT_TRUE(KeySettings::Load(sourceKeyFile())); }
    void TearDown() override { KeySettings::SetCurrent(nullptr); }

    // Through the standard stream, and checked to come out the same in place in pooled memory
    // (over what the pooled stream held before).
    std::string decipher(const fs::path& p, const KeySettings::Key& key) {
        std::stringstream ms;
        EncryptTool::DecryptToStreamByAES(p.string(), key, ms);
        // The stream is handed back rewound: a caller can read from the first byte without
        // seeking.
        EXPECT_EQ(ms.tellg(), 0);
        auto pooled = RecyclableMemoryStreamManager::Create({})->GetStream();
        // Leftovers that must vanish: for a plain text shorter than 5000 bytes, a length that was
        // not cut or a tail that was not overwritten would show up in the comparison.
        pooled->Write(std::vector<uint8_t>(5000, 0xEE));
        EncryptTool::DecryptIntoMemory(p.string(), key, *pooled);
        EXPECT_EQ(pooled->Position(), 0);
        std::string inPlace(static_cast<std::size_t>(pooled->Length()), '\0');
        pooled->ReadExactly(std::span<uint8_t>(reinterpret_cast<uint8_t*>(inPlace.data()), inPlace.size()));
        EXPECT_EQ(inPlace, ms.str()) << p;
        return ms.str();
    }
};

// Pins the stored form, since files enciphered earlier have to stay readable. Below 32 bytes a
// file is only masked and keeps its length. From 32 on, the first 31 bytes become a 32 byte AES
// head, so 1000 bytes are stored as 1001 and what follows lies one place further back.
TEST_F(CipherTest, RoundTripsKeepTheStoredForm) {
    const auto key = EncryptTool::K1();
    const uint8_t x = EncryptTool::XOR();
    // Around the head, the mask's vector steps (32 and 128 bytes) and the 256 KiB read pieces.
    constexpr std::size_t kPiece = 256 * 1024;
    // 31, 32 and 33 surround the change of form. With 32 bytes of head, 63 and 64 lie around a
    // first mask step of 32, and 159 to 161 around one of 128.
    for (std::size_t n :
         {std::size_t{1}, std::size_t{2}, std::size_t{31}, std::size_t{32}, std::size_t{33}, std::size_t{63},
          std::size_t{64}, std::size_t{159}, std::size_t{160}, std::size_t{161}, std::size_t{1000},
          kPiece - 1, kPiece, kPiece + 1, kPiece + 31, kPiece + 32, std::size_t{3} * 1024 * 1024 + 17}) {
        const std::string plain = randomBytes(n, static_cast<unsigned>(n));
        const fs::path file = dir.path / ("f" + std::to_string(n));
        writeFile(file, plain);
        EncryptTool::EncryptFileByAES(file.string(), key);
        const std::string stored = readFile(file);
        // Fatal on purpose: the loops below index by these sizes.
        ASSERT_EQ(stored.size(), n >= 32 ? n + 1 : n) << n;
        if (n < 32) {
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(static_cast<uint8_t>(stored[i]), uint8_t(plain[i]) ^ x);
        } else {
            // After the 32-byte head every byte is the plain byte one place earlier, masked.
            for (std::size_t i = 32; i < stored.size(); ++i)
                ASSERT_EQ(static_cast<uint8_t>(stored[i]), uint8_t(plain[i - 1]) ^ x) << n << " at " << i;
            // The comparison of the tail says nothing about the head, so this makes sure that it
            // did not stay plain.
            EXPECT_NE(stored.substr(0, 31), plain.substr(0, 31));
        }
        EXPECT_EQ(decipher(file, key), plain) << n;
    }
}

// A shipped bundle deciphered into pooled memory and opened there: an asset that is most of the
// bundle is served from that memory, byte for byte what the same bundle gives when its asset is
// copied out of plain memory, at sizes around the read and decipher pieces. The asset keeps that
// memory past the bundle and the stream, unchanged by later writes to the stream, and its going
// hands the memory back to the pool.
TEST_F(CipherTest, BundleAssetsServedFromDecipheredMemoryMatchCopiedOnes) {
    // The engine's player has to exist for the bundles and assets below, and its tick is what
    // completes the removal of unused assets at the end of each round.
    engine::Player player{engine::Player::Options::fixed(0.02)};
    constexpr std::size_t kPiece = 256 * 1024;
    const auto key = EncryptTool::K1();
    auto pool = RecyclableMemoryStreamManager::Create({});
    // The sizes run from an empty asset to almost 6 MiB. Small ones make up little of their bundle
    // and take the copying way, large ones the sharing way, so both are compared with the same
    // reference.
    for (std::size_t n :
         {std::size_t{0}, std::size_t{1}, std::size_t{127}, kPiece / 2 - 1, kPiece / 2 + 1, kPiece - 1,
          kPiece, kPiece + 1, 3 * kPiece + 77, std::size_t{6} * 1024 * 1024 - 999}) {
        SCOPED_TRACE(n);
        const std::string text = randomBytes(n, static_cast<unsigned>(n) + 3);
        const std::vector<uint8_t> payload(text.begin(), text.end());
        const std::string name = "b" + std::to_string(n);
        const auto file = engine::AssetSource::WriteBundle(
            name, {{"data.bytes", engine::AssetKind::Bytes, payload}}, false);
        const fs::path path = dir.path / (name + ".qka");
        writeFile(path, std::string(file.begin(), file.end()));
        EncryptTool::EncryptFileByAES(path.string(), key);

        // The reference: the same bundle before it was enciphered, read from an ordinary memory
        // stream.
        auto plain = engine::AssetBundle::LoadFromStream(
            std::make_shared<BundleReadStream>(std::make_shared<engine::MemoryStream>(file, false), name));
        ASSERT_NE(plain, nullptr);
        auto* copied = plain->LoadAsset<engine::TextAsset>("data");
        ASSERT_NE(copied, nullptr);
        // Taken as a copy of its own, since the bundle is unloaded together with its assets right
        // after and the asset pointer is not used again.
        const std::vector<uint8_t> copiedBytes(copied->bytes().begin(), copied->bytes().end());
        EXPECT_EQ(copiedBytes, payload);
        plain->Unload(true);

        auto ms = pool->GetStream();
        EncryptTool::DecryptIntoMemory(path.string(), key, *ms);
        // Borrowed only to know where the deciphered bytes lie. The stream stands at 0, so asking
        // for its full length covers the whole file.
        const auto memory = ms->PeekBuffer(ms->Length());
        auto bundle = engine::AssetBundle::LoadFromStream(std::make_shared<BundleReadStream>(ms, name));
        ASSERT_NE(bundle, nullptr);
        auto* asset = bundle->LoadAsset<engine::TextAsset>("data");
        ASSERT_NE(asset, nullptr);
        EXPECT_TRUE(std::ranges::equal(asset->bytes(), copiedBytes));
        // Only an asset that is most of its bundle keeps the bundle's memory; a small one is a copy.
        const bool shared = n > 0 && 2 * n >= memory.size() + BundleReadStream::HeaderSize;
        // An asset was served in place exactly if its bytes lie within the deciphered memory, so
        // the addresses tell sharing and copying apart.
        const bool inside = n > 0 && asset->bytes().data() >= memory.data() &&
                            asset->bytes().data() + n <= memory.data() + memory.size();
        EXPECT_EQ(inside, shared);
        ms->SetPosition(0);
        // Overwrites the whole stream while the asset may still point into its memory. The stream
        // has to move to memory of its own for this, or the asset would turn into 0xA5 bytes.
        ms->Write(std::vector<uint8_t>(static_cast<std::size_t>(ms->Length()), 0xA5));
        EXPECT_TRUE(std::ranges::equal(asset->bytes(), copiedBytes)) << "a write goes to a copy";
        // This reference does not keep the asset alive: it tests false once the asset is gone,
        // which is used further down.
        engine::Ref<engine::Object> kept(asset);
        bundle->Unload(false);  // disposes the stream too
        EXPECT_FALSE(ms->CanRead());
        // Drops the test's own hold on the stream. From here on only the asset can keep the
        // memory.
        ms.reset();
        ASSERT_TRUE(kept);
        EXPECT_TRUE(std::ranges::equal(asset->bytes(), copiedBytes));
        // Kept by the asset, the memory is the asset's own (as a copy would be): not the pool's.
        EXPECT_EQ(pool->LargePoolInUseSize(), 0);
        // Noted while the asset still lives, so that growth after its removal can only come from
        // the asset's memory.
        const int64_t freeWhileKept = pool->LargePoolFreeSize();
        // The removal is asked for here and done by the tick that follows. Without the tick the
        // reference would still be set.
        engine::Resources::UnloadUnusedAssets();
        player.tick();
        EXPECT_FALSE(kept);
        EXPECT_EQ(pool->LargePoolInUseSize(), 0);
        // Of the sizes above only the last gets here. It is 999 bytes short of 6 MiB, close enough
        // for a pooled buffer size, while the smaller shared ones may sit in buffers made to
        // measure, which are freed instead.
        if (shared && n > (1 << 20)) {
            EXPECT_GT(pool->LargePoolFreeSize(), freeWhileKept) << "a buffer of a pooled size goes back";
        }
    }
}

// Builds the head by a second route. 31 bytes plus one byte of padding fill exactly two AES
// blocks, and the mask lies on top, so it has to come off before the comparison.
TEST_F(CipherTest, HeadIsTheMaskedAesOfTheFirst31Bytes) {
    const auto key = EncryptTool::K1();
    const std::string plain = randomBytes(40, 5);
    writeFile(dir.path / "h", plain);
    EncryptTool::EncryptFileByAES((dir.path / "h").string(), key);
    std::string stored = readFile(dir.path / "h");
    std::vector<uint8_t> head(stored.begin(), stored.begin() + 32);
    for (auto& b : head) b ^= EncryptTool::XOR();
    auto expected = AesTool::Encrypt(std::vector<uint8_t>(plain.begin(), plain.begin() + 31), key);
    EXPECT_EQ(head, expected);
}

// An empty file is no error: it keeps its 0 bytes, leaves one warning naming it, and deciphers to
// an empty text.
TEST_F(CipherTest, EmptyFileIsLeftAloneWithAWarning) {
    const fs::path file = dir.path / "empty.qka";
    writeFile(file, "");
    engine::LogCapture log;
    EncryptTool::EncryptFileByAES(file.string(), EncryptTool::K1());
    EXPECT_EQ(log.count(engine::LogSeverity::Warning, "file " + file.string() + " is empty, need check"), 1u);
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(decipher(file, EncryptTool::K1()), "");
}

// The form has no checksum: only the padding of the head's second AES block is checked, so a wrong
// key or damage to stored bytes 16..31 is caught (but for about one time in 256; these cases are
// fixed), and every other damage deciphers quietly into wrong bytes.
TEST_F(CipherTest, OnlyAWrongKeyOrDamageToStoredBytes16To31IsCaught) {
    const fs::path file = dir.path / "b.qka";
    const std::string plain = randomBytes(4096, 9);
    writeFile(file, plain);
    EncryptTool::EncryptFileByAES(file.string(), EncryptTool::K1());
    const std::string stored = readFile(file);

    std::stringstream ms;
    ms << "kept";
    // The wrong key turns the padding into nonsense, which is the one thing that can be noticed.
    EXPECT_THROW(EncryptTool::DecryptToStreamByAES(file.string(), EncryptTool::K2(), ms),
                 CryptographicException);
    EXPECT_THROW(EncryptTool::DecryptToStreamByAES((dir.path / "missing").string(), EncryptTool::K1(), ms),
                 std::exception);
    // One stream is used for all the failing calls, so a call that threw must leave it fit for the
    // next one.
    auto pooled = RecyclableMemoryStreamManager::Create({})->GetStream();
    EXPECT_THROW(EncryptTool::DecryptIntoMemory(file.string(), EncryptTool::K2(), *pooled),
                 CryptographicException);
    EXPECT_THROW(EncryptTool::DecryptIntoMemory((dir.path / "missing").string(), EncryptTool::K1(), *pooled),
                 std::exception);
    // With 2 MiB the body spans several read pieces, and the wrong key must be reported there as
    // well.
    const fs::path big = dir.path / "big.qka";  // of several pieces
    writeFile(big, randomBytes(2 * 1024 * 1024, 3));
    EncryptTool::EncryptFileByAES(big.string(), EncryptTool::K1());
    EXPECT_THROW(EncryptTool::DecryptIntoMemory(big.string(), EncryptTool::K2(), *pooled),
                 CryptographicException);

    // The first, an inner and the last byte of the second block. Changing any stored byte of an
    // AES block scrambles the whole block, so the padding at its end suffers wherever the damage
    // lies.
    for (std::size_t at : {16u, 20u, 31u}) {
        std::string damaged = stored;
        damaged[at] ^= 0x5A;
        writeFile(file, damaged);
        std::stringstream out;
        EXPECT_THROW(EncryptTool::DecryptToStreamByAES(file.string(), EncryptTool::K1(), out),
                     CryptographicException)
            << "stored byte " << at;
    }
    // The first block deciphers on its own: only plain bytes 0..15 come out wrong.
    for (std::size_t at : {0u, 15u}) {
        std::string damaged = stored;
        damaged[at] ^= 0x5A;
        writeFile(file, damaged);
        const std::string got = decipher(file, EncryptTool::K1());
        ASSERT_EQ(got.size(), plain.size()) << "stored byte " << at;
        // Damage to one byte spreads over its own 16 byte block and no further, so the length and
        // everything from byte 16 on stay right.
        EXPECT_NE(got.substr(0, 16), plain.substr(0, 16)) << "stored byte " << at;
        EXPECT_EQ(got.substr(16), plain.substr(16)) << "stored byte " << at;
    }
    // The body is only masked: the one plain byte behind the damage changes.
    for (std::size_t at : {std::size_t{32}, std::size_t{1000}, stored.size() - 1}) {
        std::string damaged = stored;
        damaged[at] ^= 0x5A;
        writeFile(file, damaged);
        std::string expected = plain;
        // The head stores 31 plain bytes in 32, so stored byte 32 is plain byte 31, and the last
        // stored byte, 4096, is plain byte 4095. The mask passes the flipped bits on unchanged.
        expected[at - 1] ^= 0x5A;
        EXPECT_EQ(decipher(file, EncryptTool::K1()), expected) << "stored byte " << at;
    }
    // Cut short or grown, the file deciphers to fewer or more bytes.
    writeFile(file, stored.substr(0, 100));
    // 100 stored bytes are a head of 32, giving 31, and 68 of body: 99 plain bytes. Nothing in the
    // file tells that it was longer.
    EXPECT_EQ(decipher(file, EncryptTool::K1()), plain.substr(0, 99));
    writeFile(file, stored + "xyz");
    // The three extra bytes are unmasked into three meaningless ones at the end, so only the
    // original length is compared.
    EXPECT_EQ(decipher(file, EncryptTool::K1()).substr(0, plain.size()), plain);
    // A short file is only masked: the key plays no part, a wrong one is not seen.
    writeFile(file, plain.substr(0, 20));
    EncryptTool::EncryptFileByAES(file.string(), EncryptTool::K1());
    EXPECT_EQ(decipher(file, EncryptTool::K2()), plain.substr(0, 20));

    // Without current settings asking for a key throws, so nothing can be enciphered under a
    // default key by mistake. TearDown clears them a second time, which does no harm.
    KeySettings::SetCurrent(nullptr);
    EXPECT_THROW(EncryptTool::K1(), std::runtime_error);
}

// The threads share nothing but the key settings, loaded before the first one starts, and each has
// a file and a stream of its own. The sizes differ by 100 bytes, so results landing in the wrong
// place would be noticed.
TEST_F(CipherTest, DecipheringOnManyThreadsAtOnce) {
    std::vector<std::string> plains;
    for (int i = 0; i < 6; ++i) {
        plains.push_back(randomBytes(static_cast<std::size_t>(1024 * 1024 + 100 * i), 100 + i));
        writeFile(dir.path / std::to_string(i), plains.back());
        EncryptTool::EncryptFileByAES((dir.path / std::to_string(i)).string(), EncryptTool::K1());
    }
    // Sized before the threads start, so no element moves while they run and each thread writes
    // only its own.
    std::vector<std::string> results(plains.size());
    std::vector<std::thread> threads;
    // The index is captured by value because it changes while the threads run. The rest is
    // captured by reference and must outlive the join below.
    for (std::size_t i = 0; i < plains.size(); ++i)
        threads.emplace_back([&, i] {
            std::stringstream ms;
            EncryptTool::DecryptToStreamByAES((dir.path / std::to_string(i)).string(), EncryptTool::K1(), ms);
            results[i] = ms.str();
        });
    for (auto& t : threads) t.join();
    // Compared with == inside EXPECT_TRUE, so a failure does not print two texts of a megabyte
    // each.
    for (std::size_t i = 0; i < plains.size(); ++i) EXPECT_TRUE(results[i] == plains[i]) << i;
}

// With LuaEnc on, each folder becomes the first 16 characters of the MD5 of its name and the file
// the full MD5 with the ending .lcd. Path and file names have to come out the same wherever they
// are computed, or a script is not found.
TEST_F(CipherTest, ScriptNames) {
    EXPECT_EQ(EncryptTool::GetMD5(""), "D4-1D-8C-D9-8F-00-B2-04-E9-80-09-98-EC-F8-42-7E");
    EXPECT_EQ(EncryptTool::GetMD5("abc"), "90-01-50-98-3C-D2-4F-B0-D6-96-3F-7D-28-E1-7F-72");

    PackageDef::LuaEnc = true;
    const std::string md5a = Utility::CalcMD5("a"), md5b = Utility::CalcMD5("b");
    const std::string md5lua = Utility::CalcMD5("lua");
    EXPECT_EQ(EncryptTool::EncryptLuaDir("lua/a/b.lua", false),
              md5lua.substr(0, 16) + "/" + md5a.substr(0, 16) + "/" + md5b + ".lcd");
    // Backslashes and a missing ending lead to the same name as above: the separators are unified
    // and .lua is cut off before the hash is taken.
    EXPECT_EQ(EncryptTool::EncryptLuaDir("lua\\a/b", false),
              md5lua.substr(0, 16) + "/" + md5a.substr(0, 16) + "/" + md5b + ".lcd");
    EXPECT_EQ(EncryptTool::EncryptLuaDir("b.lua", false), md5b + ".lcd");

    // Switched off, the names stay readable and only the ending changes. The flag is shared by the
    // process, so it is set on again right after.
    PackageDef::LuaEnc = false;
    EXPECT_EQ(EncryptTool::EncryptLuaDir("lua/a/b.lua", false), "lua/a/b.lcd");
    PackageDef::LuaEnc = true;

    // Creating: the parts stay as they are and each folder is made on the way.
    const std::string base = (dir.path / "made").generic_string();
    // LuaEnc is on again here, yet no part is hashed: with the second argument true the path is
    // kept and only the ending changes.
    EXPECT_EQ(EncryptTool::EncryptLuaDir(base + "/x/y/z.lua", true), base + "/x/y/z.lcd");
    EXPECT_TRUE(fs::is_directory(base + "/x/y"));
}

// Walks a folder tree, enciphers each .lua file and leaves it as .lcd, with no plain script
// behind. Files of other kinds such as notes.txt keep their content.
TEST_F(CipherTest, ScriptFolderIsEncipheredAndRenamed) {
    const fs::path root = dir.path / "lua";
    writeFile(root / "Game.lua", "print('a long enough script for the AES head')");
    // Only 3 bytes, so this script is masked without a head, while the one above is long enough
    // for AES. Both forms have to come out of the same run.
    writeFile(root / "ui/Panel.lua", "x=1");
    writeFile(root / "ui/Panel.lua.meta", "meta");
    writeFile(root / "notes.txt", "plain");
    // A result of an earlier run lies in the way. It has to be replaced by the new script; a
    // rename that refuses an existing target would leave the old content.
    writeFile(root / "Old.lcd", "replaced");
    writeFile(root / "Old.lua", "return 'old, and long enough to get a head'");

    EncryptTool::EncrytLuaFiles(root.string());
    EXPECT_FALSE(fs::exists(root / "Game.lua"));
    EXPECT_FALSE(fs::exists(root / "ui/Panel.lua"));
    EXPECT_EQ(readFile(root / "notes.txt"), "plain");
    // Scripts are enciphered with K2, not with the K1 used for the bundles above. The long scripts
    // would fail to decipher under the wrong one.
    EXPECT_EQ(decipher(root / "Game.lcd", EncryptTool::K2()),
              "print('a long enough script for the AES head')");
    EXPECT_EQ(decipher(root / "ui/Panel.lcd", EncryptTool::K2()), "x=1");
    EXPECT_EQ(decipher(root / "Old.lcd", EncryptTool::K2()), "return 'old, and long enough to get a head'");
}

// Passwords and keys of any length are brought to 32 bytes: a short password is filled up with
// 'Y', a short byte key with zeros, and what is longer is cut.
TEST(AesToolTest, PasswordsAndKeys) {
    struct Case {
        std::string in, out;
    };
    const Case passwords[] = {
        {"", std::string(32, 'Y')},
        {"qorbantivex", "qorbantivex" + std::string(21, 'Y')},
        {std::string(32, 'p'), std::string(32, 'p')},
        {std::string(32, 'a') + "12345678", std::string(32, 'a')},
    };
    for (const auto& c : passwords) EXPECT_EQ(AesTool::FmtPassword(c.in), c.out);

    const std::vector<uint8_t> data{1, 2, 3, 4, 5};
    // The cut key is built from the one declared just before it, so the order within this
    // declaration matters.
    std::vector<uint8_t> key16(16, 7), key32(32, 0), key40(40, 9),
        key40cut(key40.begin(), key40.begin() + 32);
    std::copy(key16.begin(), key16.end(), key32.begin());
    EXPECT_EQ(AesTool::Encrypt(data, key16), AesTool::Encrypt(data, key32));
    EXPECT_EQ(AesTool::Encrypt(data, key40), AesTool::Encrypt(data, key40cut));
    // 5 bytes are padded up to one full block of 16.
    EXPECT_EQ(AesTool::Encrypt(data, key16).size(), 16u);
    EXPECT_EQ(AesTool::Decrypt(AesTool::Encrypt(data, key40), key40), data);

    // The password form is the byte-key form over the formatted password.
    std::string formatted = AesTool::FmtPassword("secret");
    // A password gets the letters as filling and not zeros, so it has to be formatted before it is
    // compared with the byte form.
    EXPECT_EQ(AesTool::Encrypt(data, "secret"),
              AesTool::Encrypt(data, std::vector<uint8_t>(formatted.begin(), formatted.end())));

    // Known answer: AES-256-ECB of 16 zero bytes under a zero key, first block.
    auto zero = AesTool::Encrypt(std::vector<uint8_t>(16, 0), std::vector<uint8_t>(32, 0));
    // Input that fills a block exactly still gets padding, a whole block of it, so 16 bytes become
    // 32. Only the first block is compared with the known answer.
    ASSERT_EQ(zero.size(), 32u);
    EXPECT_EQ(Utility::Base64Encode(std::string(zero.begin(), zero.begin() + 16)),
              "3JXAeKJAiYmtSKIUkoQghw==");
}

// The text form wraps the cipher bytes in Base64 so that they can travel as text. A wrong password
// and a text that is no Base64 end in different exceptions, so a caller can tell them apart.
TEST(AesToolTest, TextsTravelAsBase64) {
    // The accented letter is written as its two UTF-8 bytes, so the test does not depend on how
    // the source file is read.
    const std::string text = "h\xC3\xA9llo, world";
    std::string b64 = AesTool::Encrypt(text, "pw");
    EXPECT_EQ(b64.size() % 4, 0u);
    EXPECT_EQ(AesTool::Decrypt(b64, "pw"), text);
    EXPECT_THROW(AesTool::Decrypt(b64, "other"), CryptographicException);
    // The blank and the exclamation mark are outside the Base64 alphabet, so this is refused
    // before any deciphering.
    EXPECT_THROW(AesTool::Decrypt("not base64!", "pw"), FormatException);
    EXPECT_EQ(AesTool::Decrypt(AesTool::Encrypt(std::string(), "pw"), "pw"), "");
}

// Loads no settings of its own, unlike CipherTest, because the tests check the loading itself and
// that nothing is current after a refusal.
class KeySettingsTest : public ::testing::Test {
protected:
    Scratch dir;
    void TearDown() override { KeySettings::SetCurrent(nullptr); }
};

TEST_F(KeySettingsTest, SourceFileHoldsTheFixedValues) {
    ASSERT_TRUE(KeySettings::Load(sourceKeyFile()));
    EXPECT_EQ(AesTool::DefaultPassword(), "qorbantivex");
    // Bundles and scripts use different keys, and equal ones would go unnoticed by the round
    // trips.
    EXPECT_NE(EncryptTool::K1(), EncryptTool::K2());
    // Masking with 0 changes nothing, which would leave short files and the body of long ones in
    // plain form.
    EXPECT_NE(EncryptTool::XOR(), 0);
    EXPECT_NE(KeySettings::Current()->ScriptPackXOR, (std::array<uint8_t, 5>{}));
}

TEST_F(KeySettingsTest, StartUpReadsThePackedCopy) {
    auto o = engine::Player::Options::fixed(0.02);
    // The paths have to be set before the player is made from these options, since the default
    // path is derived from them.
    o.paths.persistentData = (dir.path / "data").string();
    o.paths.content = o.paths.data = (dir.path / "content").string();
    engine::Player player{o};
    EXPECT_EQ(KeySettings::DefaultPath(), "jar:file://" + o.paths.content + "!/assets/keysettings.json");
    engine::LogCapture log;
    // The content folder does not exist yet: one error is logged, the call returns false and
    // nothing becomes current.
    EXPECT_FALSE(KeySettings::LoadDefault());
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "cannot read"), 1u);
    EXPECT_EQ(KeySettings::Current(), nullptr);

    fs::create_directories(o.paths.content);
    fs::copy_file(sourceKeyFile(), dir.path / "content/keysettings.json");
    EXPECT_TRUE(KeySettings::LoadDefault());
    EXPECT_EQ(KeySettings::Current()->DefaultPassword, "qorbantivex");
    // The stored-file cipher values reach the utility library.
    const auto security = RAZoro::Orbit::Tools::Security::SecuritySettings::Current();
    // These values are optional, so they are checked before they are read through below. A fatal
    // check keeps the test from reading an empty one.
    ASSERT_TRUE(security->AesIV && security->RC2Key && security->RC2IV && security->DesFileIV);
    EXPECT_EQ(std::string(security->AesIV->begin(), security->AesIV->end()), "MossyHarborLamp!");
    EXPECT_EQ(security->RC2Key->size(), 16u);
    KeySettings::SetCurrent(nullptr);
    // Clearing the settings takes the values out of the utility library as well, so no key stays
    // behind there after the test.
    EXPECT_FALSE(RAZoro::Orbit::Tools::Security::SecuritySettings::Current()->RC2Key);
}

// Each text breaks one rule, and the log must name the problem without showing a key. For that the
// key digits are recognisable strings, and even their first eight characters may not turn up in
// the log.
TEST_F(KeySettingsTest, MalformedFilesAreRefusedWithoutEchoingKeys) {
    // 64 hex digits are 32 bytes, the size of K1 and K2. The cases below cut digits off these two
    // strings to get keys of a wrong length.
    const std::string k = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    const std::string secret = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
    // In order: text that breaks off, no default password, K2 one byte short, K2 of the right
    // length with letters that are not hex, XOR as a number instead of a string, and a list at the
    // top. After those come a missing NetKey, a NetDelta of 7 digits instead of 8, and an RC2Key
    // of 30 instead of 32.
    const std::string bad[] = {
        "{\"K1\": \"" + secret + "\", \"K2\": ",
        "{\"K1\": \"" + secret + "\", \"K2\": \"" + k + "\", \"XOR\": \"2c\"}",
        "{\"K1\": \"" + secret + "\", \"K2\": \"" + k.substr(2) +
            "\", \"XOR\": \"2c\", \"DefaultPassword\": \"p\"}",
        "{\"K1\": \"" + secret + "\", \"K2\": \"zz" + k.substr(2) +
            "\", \"XOR\": \"2c\", \"DefaultPassword\": \"p\"}",
        "{\"K1\": \"" + secret + "\", \"K2\": \"" + k + "\", \"XOR\": 44, \"DefaultPassword\": \"p\"}",
        "[\"" + secret + "\"]",
        // The connection's cipher settings are required too; their values are not echoed either.
        "{\"K1\": \"" + k + "\", \"K2\": \"" + k + "\", \"XOR\": \"2c\", \"DefaultPassword\": \"p\", " +
            "\"ScriptPackXOR\": \"0102030405\", \"NetDelta\": \"" + secret.substr(0, 8) + "\"}",
        "{\"K1\": \"" + k + "\", \"K2\": \"" + k + "\", \"XOR\": \"2c\", \"DefaultPassword\": \"p\", " +
            "\"ScriptPackXOR\": \"0102030405\", \"NetKey\": \"k3yText0fSixteen\", \"NetDelta\": \"" +
            secret.substr(0, 7) + "\"}",
        // An optional stored-file cipher value, when present, must be well formed.
        "{\"K1\": \"" + k + "\", \"K2\": \"" + k + "\", \"XOR\": \"2c\", \"DefaultPassword\": \"p\", " +
            "\"ScriptPackXOR\": \"0102030405\", \"NetKey\": \"k3yText0fSixteen\", \"NetDelta\": "
            "\"01020304\", " +
            "\"RC2Key\": \"" + secret.substr(0, 30) + "\"}",
    };
    for (const auto& text : bad) {
        // A new capture for each text, so the expected count of one error applies to that text
        // alone.
        engine::LogCapture log;
        writeFile(dir.path / "k.json", text);
        EXPECT_FALSE(KeySettings::Load((dir.path / "k.json").string())) << text;
        EXPECT_EQ(log.count(engine::LogSeverity::Error, "KeySettings"), 1u) << text;
        EXPECT_FALSE(log.contains(secret.substr(0, 8)));
        EXPECT_FALSE(log.contains(k.substr(0, 8)));
    }
    // None of the refused files became current, not even in part.
    EXPECT_EQ(KeySettings::Current(), nullptr);

    // The accepted counterpart, with all required values and none of the optional ones. Upper and
    // lower case hex digits are mixed on purpose, as both must be read.
    auto ok = KeySettings::Parse(
        "{\"K1\": \"" + k + "\", \"K2\": \"" + secret +
            "\", \"XOR\": \"A5\", \"DefaultPassword\": \"p\", \"ScriptPackXOR\": \"0102030405\", "
            "\"NetKey\": \"k3yText0fSixteen\", \"NetDelta\": \"A1B2c3D4\"}",
        "mem");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->K1[0], 0x00);
    // First and last byte are checked, which shows that the digits are read in pairs from the left
    // and that all 32 bytes are filled.
    EXPECT_EQ(ok->K1[31], 0xFF);
    EXPECT_EQ(ok->K2[0], 0xFF);
    EXPECT_EQ(ok->XOR, 0xA5);
    EXPECT_EQ(ok->ScriptPackXOR, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ok->NetKey, "k3yText0fSixteen");
    // The first pair of digits becomes the highest byte, whatever the byte order of the machine.
    EXPECT_EQ(ok->NetDelta, 0xA1B2C3D4u);
}

}  // namespace
}  // namespace ROZazuvi

#include <gtest/gtest.h>

#include <sstream>

#include "SecurityFixture.h"
#include "utility/security/Base64.h"
#include "utility/security/CryptographicException.h"
#include "utility/security/Digests.h"
#include "utility/security/Encrypt.h"
#include "utility/strings/Errors.h"

namespace {

using namespace security_test;
using namespace RAZoro::Orbit::Tools;
using Security::AesOptions;
using Security::CipherMode;
using Security::CryptographicException;
using Security::Encrypt;

class EncryptTest : public SecurityTest {};

// Known answers made once with the OpenSSL command line (enc -des-cbc / -aes-256-cbc / -aes-256-ecb).
TEST_F(EncryptTest, KnownAnswers) {
    EXPECT_EQ(Encrypt::DesEncrypt("hello world", "12345678"), "0B2A92E81FB49CE1A43266AACAEA7B81");
    EXPECT_EQ(Encrypt::DesEncrypt("hello world", "12345678and more"), "0B2A92E81FB49CE1A43266AACAEA7B81");
    EXPECT_EQ(Encrypt::DesEncrypt("", "12345678"), "4431CC0267954866");
    EXPECT_EQ(Encrypt::AESEncrypt("hello world", "abc"), "amnNEb8O7nWvbnM15ya2Rg==");
    EXPECT_EQ(Encrypt::AESEncrypt("hello world", "abc", CipherMode::ECB), "yFt2L6hh5+t/AA8A05WN9Q==");

    std::istringstream in("abcdefgh12345678");
    Encrypt::DesEncrypt(in, Path("des.bin"), "12345678");
    EXPECT_EQ(Encrypt::GetHexString(Ascii(Read(Path("des.bin")))),
              "ce319bcd03f9d7bcf698f75480887eead79f57b38af55cb3");
}

TEST_F(EncryptTest, DesTextsRoundTripAndRefuseBadInput) {
    for (const std::string& text :
         std::vector<std::string>{"", "a", "12345678", "中文和 emoji 🐟 mixed", std::string(1000, 'x')}) {
        const std::string cipher = Encrypt::DesEncrypt(text, "k3y-k3y!");
        EXPECT_EQ(Encrypt::DesDecrypt(cipher, "k3y-k3y!"), text);
        std::string lower = cipher;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(Encrypt::DesDecrypt(lower, "k3y-k3y!"), text);
    }
    const Bytes key = Ascii("ABCDEFGH"), iv = Hex("0102030405060708");
    EXPECT_EQ(Encrypt::DesDecrypt(Encrypt::DesEncrypt("bytes form", key, iv), key, iv), "bytes form");

    try {
        Encrypt::DesEncrypt("x", "1234567");
        FAIL() << "a 7-character key was taken";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "密钥长度无效，密钥必须是8位！");
    }
    EXPECT_THROW(Encrypt::DesDecrypt("00", "short"), ArgumentException);
    EXPECT_THROW(Encrypt::DesDecrypt("0B2A92E81FB49CZZ", "12345678"), FormatException);
    EXPECT_THROW(Encrypt::DesDecrypt("0B2A92E81FB49CE1A43266AACAEA7B81", "87654321"), CryptographicException);
    EXPECT_THROW(Encrypt::DesDecrypt("", "12345678"), CryptographicException);
}

TEST_F(EncryptTest, FileFormsRoundTripFromThePositionAndReplaceTheOutput) {
    const std::string key = "file-key";
    for (std::size_t size : {0u, 8u, 16u, 1000u}) {
        for (std::size_t skip : {0u, 3u}) {
            const std::string plain = std::string(skip, '#') + Pattern(size);
            SCOPED_TRACE("size " + std::to_string(size) + " skip " + std::to_string(skip));
            // A longer old output is replaced, not overwritten in place.
            Write(Path("des.enc"), std::string(5000, 'o'));
            Write(Path("aes.enc"), std::string(5000, 'o'));
            std::istringstream a(plain), b(plain);
            a.seekg(static_cast<std::streamoff>(skip));
            b.seekg(static_cast<std::streamoff>(skip));
            Encrypt::DesEncrypt(a, Path("des.enc"), key);
            Encrypt::AESEncryptFile(b, Path("aes.enc"), key);
            EXPECT_EQ(Read(Path("des.enc")).size(), (size / 8 + 1) * 8);
            EXPECT_EQ(Read(Path("aes.enc")).size(), (size / 16 + 1) * 16);

            std::ifstream da(Path("des.enc"), std::ios::binary), db(Path("aes.enc"), std::ios::binary);
            Encrypt::DesDecrypt(da, Path("des.out"), key);
            Encrypt::AESDecryptFile(db, Path("aes.out"), key);
            EXPECT_EQ(Read(Path("des.out")), plain.substr(skip));
            EXPECT_EQ(Read(Path("aes.out")), plain.substr(skip));
        }
    }
    const Bytes k = Ascii("KEYBYTES"), iv = Ascii("IVBYTES!");
    std::istringstream in(Pattern(77));
    Encrypt::DesEncrypt(in, Path("kb.enc"), k, iv);
    std::ifstream enc(Path("kb.enc"), std::ios::binary);
    Encrypt::DesDecrypt(enc, Path("kb.out"), k, iv);
    EXPECT_EQ(Read(Path("kb.out")), Pattern(77));
}

TEST_F(EncryptTest, FailedFileDecryptionKeepsTheOldOutput) {
    std::istringstream plain(Pattern(300));
    Encrypt::DesEncrypt(plain, Path("des.enc"), "right-key");
    std::istringstream plain2(Pattern(300));
    Encrypt::AESEncryptFile(plain2, Path("aes.enc"), "right-key");
    Write(Path("out"), "precious");

    std::ifstream d(Path("des.enc"), std::ios::binary);
    EXPECT_THROW(Encrypt::DesDecrypt(d, Path("out"), "wrongkey"), CryptographicException);
    std::ifstream a(Path("aes.enc"), std::ios::binary);
    EXPECT_THROW(Encrypt::AESDecryptFile(a, Path("out"), "wrong-key"), CryptographicException);
    EXPECT_EQ(Read(Path("out")), "precious");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3)
        << "a temporary file was left";

    std::istringstream any("x");
    EXPECT_THROW(Encrypt::DesEncrypt(any, Path("o2"), "short"), ArgumentOutOfRangeException);
    EXPECT_THROW(Encrypt::DesEncrypt(any, Path("o2"), "ключключ"), CryptographicException);
}

TEST_F(EncryptTest, AesKeyStringRule) {
    const std::string spaces32(32, ' ');
    const struct {
        std::string key;
        std::string expected;  // empty: refused (more than 32 bytes)
    } cases[] = {
        {"", spaces32},
        {"abc", "abc" + std::string(29, ' ')},
        {"abc" + std::string(29, ' '), "abc" + std::string(29, ' ')},
        {std::string(40, 'k'), std::string(32, 'k')},
        {"0123456789abcdef0123456789abcdef-tail", "0123456789abcdef0123456789abcdef"},
        {"密码", ""},
        {"é", ""},
        {std::string(31, 'a') + "é", ""},
        {std::string(32, 'a') + "é", std::string(32, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const Bytes bytes = Encrypt::AesKeyBytes(c.key);
        if (c.expected.empty()) {
            EXPECT_GT(bytes.size(), 32u);
            EXPECT_THROW(Encrypt::AESEncrypt("text", c.key), CryptographicException);
            EXPECT_EQ(Encrypt::AESDecrypt("amnNEb8O7nWvbnM15ya2Rg==", c.key), "");
        } else {
            EXPECT_EQ(bytes, Ascii(c.expected));
            EXPECT_EQ(Encrypt::AESEncrypt("text", c.key), Encrypt::AESEncrypt("text", Ascii(c.expected)));
            EXPECT_EQ(Encrypt::AESDecrypt(Encrypt::AESEncrypt("round trip ✓", c.key), c.key), "round trip ✓");
        }
    }
}

TEST_F(EncryptTest, AesOptionsAndFailuresGiveEmpty) {
    AesOptions ecb{Ascii(std::string(16, 'K')), Ascii(std::string(16, 'A')), CipherMode::ECB};
    const std::string first = Encrypt::AESEncrypt("same text", ecb);
    ecb.IV = Ascii(std::string(16, 'B'));
    EXPECT_EQ(Encrypt::AESEncrypt("same text", ecb), first);
    ecb.IV.clear();
    EXPECT_EQ(Encrypt::AESEncrypt("same text", ecb), first);
    EXPECT_EQ(Encrypt::AESDecrypt(first, ecb), "same text");

    AesOptions cbc{Ascii(std::string(32, ' ')), Ascii("MossyHarborLamp!")};
    EXPECT_EQ(Encrypt::AESEncrypt("x", cbc), Encrypt::AESEncrypt("x", ""));
    cbc.IV = Ascii(std::string(16, 'B'));
    EXPECT_NE(Encrypt::AESEncrypt("x", cbc), Encrypt::AESEncrypt("x", ""));
    AesOptions badIv{Ascii(std::string(16, 'K')), Ascii("short")};
    EXPECT_THROW(Encrypt::AESEncrypt("x", badIv), CryptographicException);
    EXPECT_EQ(Encrypt::AESDecrypt("AAAAAAAAAAAAAAAAAAAAAA==", badIv), "");

    const std::string cipher = Encrypt::AESEncrypt("secret", "right");
    for (const std::string& bad :
         std::vector<std::string>{"not base64!", "", "AAAA", cipher.substr(0, cipher.size() - 4)})
        EXPECT_EQ(Encrypt::AESDecrypt(bad, "right"), "") << bad;
    EXPECT_EQ(Encrypt::AESDecrypt(cipher, "wrong"), "");
    EXPECT_EQ(Encrypt::AESDecrypt(cipher, Ascii("short key")), "");

    // The other modes round-trip; CTS and the paddings other than None and PKCS7 are refused.
    for (CipherMode mode : {CipherMode::CFB, CipherMode::OFB}) {
        const AesOptions o{Ascii(std::string(24, 'K')), Ascii(std::string(16, 'I')), mode};
        EXPECT_EQ(Encrypt::AESDecrypt(Encrypt::AESEncrypt("feedback modes", o), o), "feedback modes");
    }
    EXPECT_THROW(Encrypt::AESEncrypt("x", "key", CipherMode::CTS), NotSupportedException);
    const AesOptions zeros{Ascii(std::string(16, 'K')), Ascii(std::string(16, 'I')), CipherMode::CBC,
                           Security::PaddingMode::Zeros};
    EXPECT_THROW(Encrypt::AESEncrypt("x", zeros), NotSupportedException);
    const AesOptions none{Ascii(std::string(16, 'K')), Ascii(std::string(16, 'I')), CipherMode::CBC,
                          Security::PaddingMode::None};
    EXPECT_EQ(Security::Base64::Decode(Encrypt::AESEncrypt(std::string(32, 'b'), none))->size(), 32u);
    EXPECT_THROW(Encrypt::AESEncrypt("not a block", none), CryptographicException);

    for (int bits : {128, 192, 256}) {
        const auto key = Security::Base64::Decode(Encrypt::GenerateAesKey(bits));
        ASSERT_TRUE(key);
        EXPECT_EQ(key->size(), static_cast<std::size_t>(bits / 8));
    }
    EXPECT_NE(Encrypt::GenerateAesKey(256), Encrypt::GenerateAesKey(256));
    EXPECT_THROW(Encrypt::GenerateAesKey(100), CryptographicException);
}

TEST_F(EncryptTest, CipherStreamsFinishOnCloseAndDestruction) {
    const std::string plain = Pattern(70000);
    const std::string expected = *Security::Base64::Decode(Encrypt::AESEncrypt(plain, "stream-key"));
    std::ostringstream closed, destroyed;
    {
        auto s = Encrypt::AESEncryptStrream(closed, "stream-key");
        // Pieces around the buffer size and single characters.
        s->write(plain.data(), 1);
        s->put(plain[1]);
        s->write(plain.data() + 2, 65536);
        s->write(plain.data() + 65538, static_cast<std::streamsize>(plain.size() - 65538));
        s->Close();
        EXPECT_EQ(closed.str(), expected);
        s->Close();  // once
    }
    EXPECT_EQ(closed.str(), expected);
    { *Encrypt::AESEncryptStrream(destroyed, Ascii(std::string(32, 'x'))) << plain; }
    EXPECT_EQ(destroyed.str(),
              *Security::Base64::Decode(Encrypt::AESEncrypt(plain, Ascii(std::string(32, 'x')))));

    std::istringstream source(expected);
    auto reader = Encrypt::AESDecryptStream(source, "stream-key");
    std::string back((std::istreambuf_iterator<char>(*reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, plain);

    std::istringstream damaged(expected.substr(0, expected.size() - 1));
    auto bad = Encrypt::AESDecryptStream(damaged, "stream-key");
    std::string sink(80000, '\0');
    EXPECT_THROW(bad->read(sink.data(), static_cast<std::streamsize>(sink.size())), CryptographicException);
}

TEST_F(EncryptTest, Base64AndDigests) {
    for (const std::string text : {"", "f", "fo", "foo", "中文 🐟"})
        EXPECT_EQ(Encrypt::Base64Decrypt(Encrypt::Base64Encrypt(text)), text);
    EXPECT_EQ(Encrypt::Base64Encrypt("foob"), "Zm9vYg==");
    EXPECT_EQ(Encrypt::Base64Decrypt(" Zm9v\r\nYg== "), "foob");
    for (const std::string bad : {"Zm9vYg=", "Zm9v!g==", "Zg===", "=Zm9"})
        EXPECT_EQ(Encrypt::Base64Decrypt(bad), bad);

    EXPECT_EQ(Encrypt::SHA256("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    std::istringstream abc("xabc");
    abc.seekg(1);
    EXPECT_EQ(Encrypt::SHA256(abc), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_TRUE(abc.eof());

    EXPECT_EQ(Encrypt::MDString("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Encrypt::MDString("ab", "c"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Encrypt::MDString2("abc"), Encrypt::MDString("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(Encrypt::MDString2("a", "bc"), Encrypt::MDString(Encrypt::MDString("abc") + "bc"));
    const Bytes d1 = Security::Md5::Compute(Ascii("abc"));
    const Bytes d2 = Security::Md5::Compute(d1);
    EXPECT_EQ(Encrypt::MDString3("abc"), Encrypt::GetHexString(Security::Md5::Compute(d2)));
    EXPECT_EQ(Encrypt::MDString3("ab", "c"), Encrypt::MDString3("abc"));
    EXPECT_EQ(Encrypt::MDString3("é"), Encrypt::MDString3("?"));

    std::istringstream s("zzabc");
    s.seekg(2);
    EXPECT_EQ(Encrypt::MDString(s), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(s.tellg(), 0);
    Write(Path("f"), "abc");
    EXPECT_EQ(Encrypt::MDFile(Path("f")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_THROW(Encrypt::MDFile(Path("missing")), std::ios_base::failure);
    EXPECT_EQ(Encrypt::GetHexString(Hex("00090a0fff")), "00090a0fff");

    // The hash objects hash many inputs, in slices.
    Security::Sha512 sha;
    const std::string big = Pattern(3000);
    const auto whole = sha.ComputeHash(Ascii(big));
    std::istringstream bigStream(big);
    EXPECT_EQ(sha.ComputeHash(bigStream), whole);
    EXPECT_EQ(sha.HashSize(), 512);
    EXPECT_EQ(Security::Md5().HashSize(), 128);
}

TEST_F(EncryptTest, UnsetSettingsAreNamed) {
    Security::SecuritySettings::Install({});
    const auto message = [](auto&& fn) {
        try {
            fn();
        } catch (const InvalidOperationException& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(message([] { Encrypt::AESEncrypt("x", "key"); }).find("\"AesIV\""), std::string::npos);
    EXPECT_NE(message([] { Encrypt::AESDecrypt("AAAA", "key"); }).find("\"AesIV\""), std::string::npos);
    std::istringstream in("x");
    EXPECT_NE(message([&] { Encrypt::DesEncrypt(in, Path("o"), "12345678"); }).find("\"DesFileIV\""),
              std::string::npos);
    // ECB needs no IV.
    EXPECT_EQ(Encrypt::AESEncrypt("hello world", "abc", CipherMode::ECB), "yFt2L6hh5+t/AA8A05WN9Q==");
}

}  // namespace

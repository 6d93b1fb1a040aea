#include <gtest/gtest.h>

#include <sstream>

#include "utility/security/Base64.h"
#include "utility/security/CryptographicException.h"
#include "utility/security/Rsa.h"
#include "utility/strings/Errors.h"
#include "utility/strings/Utf.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using Security::HashAlgo;
using Security::RSA;
using Security::RsaCrypt;
using Security::RsaKeyType;
using Bytes = std::vector<uint8_t>;

const RSA& Key() {
    static const RSA key(1024);
    return key;
}

Bytes Data(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

TEST(RsaTest, BlocksAreSplitAndJoined) {
    EXPECT_EQ(Key().KeySize(), 1024);
    EXPECT_TRUE(Key().HasPrivate());
    const struct {
        std::size_t plain, cipher;
    } cases[] = {{0, 128}, {1, 128}, {117, 128}, {118, 256}, {234, 256}, {235, 384}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        const Bytes cipher = Key().Encrypt(Data(c.plain));
        EXPECT_EQ(cipher.size(), c.cipher);
        EXPECT_EQ(Key().DecryptOrNull(cipher), Data(c.plain));
    }
    EXPECT_EQ(Key().DecryptOrNull(Data(200)), std::nullopt);
    Bytes damaged = Key().Encrypt(Data(50));
    damaged[10] ^= 0x40;
    EXPECT_EQ(Key().DecryptOrNull(damaged), std::nullopt);
    EXPECT_EQ(Key().DecryptOrNull(std::string()), std::nullopt);
    EXPECT_EQ(Key().DecryptOrNull(std::string("not base64!")), std::nullopt);
    EXPECT_EQ(Key().DecryptOrNull(Key().Encrypt(std::string("中文 text"))), "中文 text");

    const RSA publicOnly(Key().ToPEM_PKCS8(true));
    EXPECT_FALSE(publicOnly.HasPrivate());
    EXPECT_EQ(Key().DecryptOrNull(publicOnly.Encrypt(Data(300))), Data(300));
    EXPECT_EQ(publicOnly.DecryptOrNull(Key().Encrypt(Data(5))), std::nullopt);
    EXPECT_THROW(publicOnly.Sign("SHA256", Data(5)), Security::CryptographicException);
}

TEST(RsaTest, KeyTextsAndSignatures) {
    for (const std::string& text : {Key().ToPEM_PKCS1(), Key().ToPEM_PKCS8(), Key().ToXML()}) {
        const RSA again(text);
        EXPECT_TRUE(again.HasPrivate());
        EXPECT_EQ(again.DecryptOrNull(Key().Encrypt(Data(20))), Data(20));
    }
    EXPECT_EQ(RSA(Key().ToXML(true)).HasPrivate(), false);
    EXPECT_THROW(RSA(" " + Key().ToXML()), Exception);

    for (HashAlgo h : {HashAlgo::MD5, HashAlgo::SHA1, HashAlgo::SHA256, HashAlgo::SHA384, HashAlgo::SHA512}) {
        const std::string name = Security::HashAlgoName(h);
        const Bytes sign = Key().Sign(name, Data(40));
        EXPECT_EQ(sign.size(), 128u);
        EXPECT_TRUE(Key().Verify(name, sign, Data(40))) << name;
        EXPECT_FALSE(Key().Verify(name, sign, Data(41))) << name;
    }
    EXPECT_EQ(Security::HashAlgoName(static_cast<HashAlgo>(9)), "9");
    EXPECT_THROW(Key().Sign("9", Data(1)), Security::CryptographicException);
    EXPECT_FALSE(Key().Verify("9", Key().Sign("MD5", Data(1)), Data(1)));
    const std::string text = Key().Sign("SHA256", std::string("signed text"));
    EXPECT_TRUE(Key().Verify("SHA256", text, "signed text"));
    EXPECT_FALSE(Key().Verify("SHA256", "not base64!", "signed text"));
    EXPECT_FALSE(Key().Verify("SHA256", text, "other text"));
}

TEST(RsaCryptTest, CacheByTypeAndLength) {
    EXPECT_THROW(RsaCrypt::RSAEncrypt("x"), InvalidOperationException);
    try {
        RsaCrypt::GenerateRsaKeys(static_cast<RsaKeyType>(3));
        FAIL();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "type");
        EXPECT_EQ(e.ActualValue(), "3");
    }
    const auto first = RsaCrypt::GenerateRsaKeys();
    EXPECT_NE(first.PublicKey.find("BEGIN PUBLIC KEY"), std::string::npos);
    EXPECT_NE(first.PrivateKey.find("BEGIN PRIVATE KEY"), std::string::npos);
    const auto again = RsaCrypt::GenerateRsaKeys(RsaKeyType::PKCS8, 1024);
    EXPECT_EQ(again.PrivateKey, first.PrivateKey);
    const auto [xmlPublic, xmlPrivate] = RsaCrypt::GenerateRsaKeys(RsaKeyType::XML, 1024);
    EXPECT_EQ(xmlPublic.rfind("<RSAKeyValue>", 0), 0u);
    EXPECT_NE(xmlPrivate.find("<D>"), std::string::npos);
    const auto pkcs1 = RsaCrypt::GenerateRsaKeys(RsaKeyType::PKCS1, 1024);
    EXPECT_NE(pkcs1.PrivateKey.find("BEGIN RSA PRIVATE KEY"), std::string::npos);
    EXPECT_NE(pkcs1.PublicKey.find("BEGIN PUBLIC KEY"), std::string::npos);
    EXPECT_THROW(RsaCrypt::GenerateRsaKeys(static_cast<RsaKeyType>(3)), ArgumentOutOfRangeException);

    // The one-argument forms use the first pair.
    EXPECT_EQ(RsaCrypt::RSADecrypt(RsaCrypt::RSAEncrypt("cached"), first.PrivateKey), "cached");
    EXPECT_EQ(RsaCrypt::RSADecrypt(RsaCrypt::RSAEncrypt("cached", first.PublicKey)), "cached");
}

TEST(RsaCryptTest, TextFormsAndSignatures) {
    const auto pair = RsaCrypt::GenerateRsaKeys();
    const std::string utf16 = Strings::EncodeUtf16Bytes("宽字符");
    const Bytes wide(utf16.begin(), utf16.end());
    const auto cipher = Security::Base64::Decode(RsaCrypt::RSAEncrypt(wide, pair.PublicKey));
    ASSERT_TRUE(cipher);
    const Bytes cipherBytes(cipher->begin(), cipher->end());
    EXPECT_EQ(RsaCrypt::RSADecrypt(cipherBytes, pair.PrivateKey), "宽字符");
    EXPECT_EQ(RsaCrypt::RSADecrypt(cipherBytes), "宽字符");
    EXPECT_EQ(RsaCrypt::RSADecrypt(Data(200), pair.PrivateKey), std::nullopt);
    EXPECT_EQ(RsaCrypt::RSADecrypt(std::string("AAAA"), pair.PrivateKey), std::nullopt);

    EXPECT_EQ(RsaCrypt::GetHashString("abc"), "kAFQmDzST7DWlj99KOF/cg==");
    EXPECT_EQ(RsaCrypt::GetHashBytes("abc").size(), 16u);
    std::istringstream file("xxabc");
    file.seekg(2);
    EXPECT_EQ(RsaCrypt::GetHashString(file), "kAFQmDzST7DWlj99KOF/cg==");

    const std::string value = "sign me ✓";
    const std::string signText = RsaCrypt::SignatureString(value, pair.PrivateKey, HashAlgo::SHA256);
    EXPECT_EQ(signText.size(), 172u);
    const Bytes signWide = RsaCrypt::SignatureBytes(value, pair.PrivateKey, HashAlgo::SHA256);
    EXPECT_EQ(signWide.size(), 688u);
    EXPECT_EQ(Strings::DecodeUtf32Bytes(std::string(signWide.begin(), signWide.end())), signText);
    EXPECT_TRUE(RsaCrypt::SignatureDeformatter(value, pair.PublicKey, signText, HashAlgo::SHA256));
    EXPECT_FALSE(RsaCrypt::SignatureDeformatter(value, pair.PublicKey, signText, HashAlgo::MD5));
    EXPECT_FALSE(RsaCrypt::SignatureDeformatter(value, pair.PublicKey, "not base64!", HashAlgo::SHA256));

    const Bytes data = Data(64);
    const Bytes raw = RsaCrypt::SignatureBytes(data, pair.PrivateKey, HashAlgo::SHA1);
    EXPECT_EQ(raw.size(), 128u);
    EXPECT_TRUE(RsaCrypt::SignatureDeformatter(data, pair.PublicKey, raw, HashAlgo::SHA1));
    const std::string md5Text = RsaCrypt::SignatureString(data, pair.PrivateKey);
    EXPECT_TRUE(RsaCrypt::SignatureDeformatter(data, pair.PublicKey, md5Text));
    EXPECT_THROW(RsaCrypt::SignatureDeformatter(data, pair.PublicKey, std::string("not base64!")),
                 FormatException);
    // A value text read as Base64 data.
    const std::string dataText = Security::Base64::Encode(data);
    EXPECT_TRUE(RsaCrypt::SignatureDeformatter(dataText, pair.PublicKey, Bytes(raw), HashAlgo::SHA1));
    EXPECT_THROW(RsaCrypt::SignatureDeformatter(std::string("not base64!"), pair.PublicKey, Bytes(raw),
                                                HashAlgo::SHA1),
                 FormatException);
}

}  // namespace

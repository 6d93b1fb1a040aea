#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/encoder.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "utility/security/Base64.h"
#include "utility/security/RsaPem.h"
#include "utility/strings/Errors.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using Security::PkeyPtr;
using Security::RsaPem;
using Bytes = RsaPem::Bytes;

PkeyPtr Generate(unsigned bits = 1024) {
    return PkeyPtr(EVP_RSA_gen(bits));
}

const PkeyPtr& Key1024() {
    static const PkeyPtr key = Generate();
    return key;
}

// OpenSSL's reading of a PEM text; null when it refuses it.
PkeyPtr OpenSslRead(const std::string& pem, bool isPrivate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  BIO_free);
    return PkeyPtr(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                             : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

std::string OpenSslPem(const EVP_PKEY* key, int selection, const char* structure) {
    std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> ctx(
        OSSL_ENCODER_CTX_new_for_pkey(key, selection, "PEM", structure, nullptr), OSSL_ENCODER_CTX_free);
    unsigned char* data = nullptr;
    size_t len = 0;
    EXPECT_EQ(OSSL_ENCODER_to_data(ctx.get(), &data, &len), 1);
    std::string out(reinterpret_cast<char*>(data), len);
    OPENSSL_free(data);
    return out;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

bool SameKey(const EVP_PKEY* a, const EVP_PKEY* b) {
    return EVP_PKEY_eq(a, b) == 1;
}

std::string ErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(RsaPemTest, PemFormsThatOpenSslReads) {
    const RsaPem pem(Key1024().get());
    ASSERT_TRUE(pem.HasPrivate());
    EXPECT_EQ(pem.KeySize(), 1024);

    const std::string pub = pem.ToPEM(true, true);
    EXPECT_EQ(pub, pem.ToPEM(true, false));
    EXPECT_EQ(pub.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
    EXPECT_EQ(pub.substr(pub.size() - 25), "\n-----END PUBLIC KEY-----");
    std::vector<std::size_t> lines;
    std::string body = pub.substr(27, pub.size() - 27 - 25);
    for (std::size_t at = 0; at <= body.size();) {
        const auto nl = body.find('\n', at);
        lines.push_back((nl == std::string::npos ? body.size() : nl) - at);
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    EXPECT_EQ(lines, (std::vector<std::size_t>{64, 64, 64, 24}));
    EXPECT_EQ(Security::Base64::Decode(body)->size(), 162u);
    const PkeyPtr readPub = OpenSslRead(pub, false);
    ASSERT_TRUE(readPub);
    EXPECT_TRUE(SameKey(readPub.get(), Key1024().get()));

    for (bool pkcs8 : {false, true}) {
        const std::string priv = pem.ToPEM(false, pkcs8);
        EXPECT_NE(priv.find(pkcs8 ? "-----BEGIN PRIVATE KEY-----" : "-----BEGIN RSA PRIVATE KEY-----"),
                  std::string::npos);
        const PkeyPtr read = OpenSslRead(priv, true);
        ASSERT_TRUE(read) << priv;
        EXPECT_TRUE(SameKey(read.get(), Key1024().get()));
        // OpenSSL's own PEM of the same key reads back to the same numbers.
        const RsaPem back = RsaPem::FromPEM(
            Trim(OpenSslPem(Key1024().get(), EVP_PKEY_KEYPAIR, pkcs8 ? "PrivateKeyInfo" : "type-specific")));
        EXPECT_EQ(back.KeyModulus, pem.KeyModulus);
        EXPECT_EQ(back.KeyD, pem.KeyD);
        EXPECT_EQ(back.ValInverseQ, pem.ValInverseQ);
        EXPECT_EQ(RsaPem::FromPEM(priv).ToPEM(false, pkcs8), priv);
    }

    const RsaPem publicOnly(Key1024().get(), true);
    EXPECT_FALSE(publicOnly.HasPrivate());
    EXPECT_EQ(publicOnly.ToPEM(false, false), pub);
    EXPECT_EQ(publicOnly.ToPEM(false, true), pub);
    const PkeyPtr rebuilt = pem.GetRSA();
    EXPECT_TRUE(SameKey(rebuilt.get(), Key1024().get()));
}

TEST(RsaPemTest, PemReadingForms) {
    const RsaPem pem(Key1024().get());
    const std::string pub = pem.ToPEM(true, false);
    // SubjectPublicKeyInfo and bare PKCS#1 under "RSA PUBLIC KEY".
    const std::string bare = Trim(OpenSslPem(Key1024().get(), EVP_PKEY_PUBLIC_KEY, "type-specific"));
    ASSERT_NE(bare.find("RSA PUBLIC KEY"), std::string::npos);
    for (const std::string& text : {pub, bare}) {
        const RsaPem read = RsaPem::FromPEM(text);
        EXPECT_EQ(read.KeyModulus, pem.KeyModulus);
        EXPECT_EQ(read.KeyExponent, Bytes({0x01, 0x00, 0x01}));
        EXPECT_FALSE(read.HasPrivate());
    }
    std::string crlf;
    for (char c : pub) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(RsaPem::FromPEM(crlf).KeyModulus, pem.KeyModulus);
    EXPECT_EQ(ErrorOf([&] { RsaPem::FromPEM(pub + "\n"); }), "PEM内容无效");
}

TEST(RsaPemTest, PemErrors) {
    const auto wrap = [](const char* label, const Bytes& der) {
        return std::string("-----BEGIN ") + label + "-----\n" + Security::Base64::Encode(der) +
               "\n-----END " + label + "-----";
    };
    const Bytes ver = RsaPem::Ver;
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"-----BEGIN CERT-----\nMAA=\n-----END CERT-----", "pem需要BEGIN END标头"},
        {"-----BEGIN PUBLIC KEY-----\nnot*base64\n-----END PUBLIC KEY-----", "PEM内容无效"},
        {wrap("PUBLIC KEY", {0x31, 0x00}), "PEM未能提取到数据"},
        {wrap("PUBLIC KEY", {0x30, 0x83, 0, 0, 0}), "PEM未能提取到数据"},
        {wrap("PRIVATE KEY", {0x30, 0x03, 0x02, 0x01, 0x01}), "PEM未知版本"},
        {wrap("PRIVATE KEY",
              [&] {
                  Bytes b{0x30, 0x20};
                  b.insert(b.end(), ver.begin(), ver.end());
                  b.insert(b.end(), RsaPem::SeqOid.begin(), RsaPem::SeqOid.end());
                  b.insert(b.end(), {0x04, 0x05, 0x30, 0x03, 0x02, 0x01, 0x05});
                  return b;
              }()),
         "PEM版本无效"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { RsaPem::FromPEM(c.text); }), c.error) << c.text;
    // DER that ends early never reads past its data.
    EXPECT_THROW(RsaPem::FromPEM(wrap("PUBLIC KEY", {0x30, 0x10, 0x02, 0x40, 0x01})),
                 ArgumentOutOfRangeException);
    EXPECT_THROW(RsaPem::FromPEM(wrap("RSA PRIVATE KEY", {0x30, 0x03, 0x02, 0x01, 0x00})),
                 ArgumentOutOfRangeException);
    EXPECT_THROW(RsaPem::FromPEM(wrap("PUBLIC KEY", {0x30})), ArgumentOutOfRangeException);
}

TEST(RsaPemTest, IntegersAndNumbers) {
    // A stored leading zero is dropped once on reading; writing adds one only before a high byte.
    const std::string text =
        "-----BEGIN PUBLIC KEY-----\n" +
        Security::Base64::Encode(Bytes{0x30, 0x08, 0x02, 0x02, 0x00, 0x00, 0x02, 0x02, 0x00, 0x85}) +
        "\n-----END PUBLIC KEY-----";
    const RsaPem read = RsaPem::FromPEM(text);
    EXPECT_EQ(read.KeyModulus, Bytes({0x00}));
    EXPECT_EQ(read.KeyExponent, Bytes({0x85}));
    const std::string written = RsaPem(Bytes{0x00, 0x7F}, Bytes{0x85}, std::nullopt).ToPEM(true, false);
    const std::string der = *Security::Base64::Decode(written.substr(27, written.size() - 27 - 25));
    EXPECT_EQ(der.substr(der.size() - 8), std::string("\x02\x02\x00\x7F\x02\x02\x00\x85", 8));

    EXPECT_EQ(RsaPem::BigX({0x80}).ToString(), "128");
    EXPECT_EQ(RsaPem::BigX({0x00, 0xFF, 0x01}).ToString(), "65281");
    EXPECT_TRUE(RsaPem::BigB(BigInteger(0)).empty());
    EXPECT_EQ(RsaPem::BigB(BigInteger(65537)), Bytes({0x01, 0x00, 0x01}));

    Security::RsaKey pair{"pub", "priv"};
    auto [publicKey, privateKey] = pair;
    EXPECT_EQ(publicKey + privateKey, "pubpriv");
    EXPECT_EQ(static_cast<int>(Security::RsaKeyType::PKCS8), 2);
}

TEST(RsaPemTest, XmlAndKeyRecovery) {
    const RsaPem pem(Key1024().get());
    const std::string xml = pem.ToXML(false);
    EXPECT_EQ(xml.rfind("<RSAKeyValue><Modulus>", 0), 0u);
    EXPECT_NE(xml.find("</InverseQ><D>"), std::string::npos);
    const RsaPem back = RsaPem::FromXML("  \n" + xml + "\n");
    EXPECT_EQ(back.ToPEM(false, false), pem.ToPEM(false, false));
    const std::string pubXml = pem.ToXML(true);
    EXPECT_EQ(pubXml, "<RSAKeyValue><Modulus>" + Security::Base64::Encode(pem.KeyModulus) +
                          "</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>");
    EXPECT_FALSE(RsaPem::FromXML(pubXml).HasPrivate());

    // Only n, e and d (p and q swapped so the larger comes first, as OpenSSL may store them): the
    // factors come back ordered, with CRT values OpenSSL accepts.
    const std::string ned = "<RSAKeyValue>\n <Modulus> " + Security::Base64::Encode(pem.KeyModulus) +
                            " </Modulus><Exponent>AQAB</Exponent><P>" + Security::Base64::Encode(pem.ValQ) +
                            "</P><D>" + Security::Base64::Encode(*pem.KeyD) +
                            "</D><Other>AAAA</Other></RSAKeyValue>";
    const RsaPem derived = RsaPem::FromXML(ned);
    EXPECT_LT(RsaPem::BigX(derived.ValP), RsaPem::BigX(derived.ValQ));
    const PkeyPtr fromPem = OpenSslRead(derived.ToPEM(false, false), true);
    ASSERT_TRUE(fromPem);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> check(
        EVP_PKEY_CTX_new(fromPem.get(), nullptr), EVP_PKEY_CTX_free);
    EXPECT_EQ(EVP_PKEY_private_check(check.get()), 1);
    EXPECT_EQ(EVP_PKEY_pairwise_check(check.get()), 1);
    EXPECT_TRUE(SameKey(fromPem.get(), Key1024().get()));

    const struct {
        std::string xml;
        std::string error;
    } cases[] = {
        {"<Key><Modulus>AQAB</Modulus></Key>", "XML内容不符合要求"},
        {"<RSAKeyValue><Exponent>AQAB</Exponent></RSAKeyValue>", "XML公钥丢失"},
        {"<RSAKeyValue><Modulus>AQAB</Modulus><Exponent>AQAB</Exponent><Junk>A</Junk></RSAKeyValue>",
         "The input is not a valid Base-64 string."},
        {"<RSAKeyValue>" + std::string(1 << 20, 'A') + "</RSAKeyValue>", "XML公钥丢失"},
        {"<RSAKeyValue>" + std::string(1 << 20, '<'), "XML内容不符合要求"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { RsaPem::FromXML(c.xml); }), c.error) << c.xml.substr(0, 60);
}

TEST(RsaPemTest, RecoveryWithoutAFactorFailsAtOnce) {
    const Bytes n = RsaPem(Key1024().get()).KeyModulus;
    const struct { Bytes e, d; } cases[] = {{{0x01}, {0x01}}, {{0x02}, {0x01}}, {{0x01}, {}}};
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ErrorOf([&] { RsaPem(n, c.e, c.d); }), "推算RSA.P超时");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

}  // namespace

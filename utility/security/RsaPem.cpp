/*
 * Converts one RSA key between its raw numbers, PEM, XML and an OpenSSL key object. The readers
 * fill one set of big-endian byte arrays and the writers work from it, so a key changes form by
 * way of an RsaPem. DER is written from the inside out and read back with a forward cursor. A
 * private key that brings only n, e and d has its primes searched for and its CRT values computed
 * from them. Whether KeyD holds a value decides between public and private handling.
 */
#include "utility/security/RsaPem.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <pcre2.h>

#include <chrono>
#include <map>

#include "utility/security/Base64.h"
#include "utility/security/CryptographicException.h"
#include "utility/security/OpenSsl.h"
#include "utility/strings/Errors.h"

namespace RAZoro::Orbit::Tools::Security {

namespace {

using Bytes = RsaPem::Bytes;

// Candidates tried by the factor search before it gives up (each needs one modular power; a real
// key succeeds within the first few).
constexpr int kMaxCandidates = 10000;
// Compared with the clock at every tenth candidate only, so a search can run somewhat past it.
constexpr auto kSearchTime = std::chrono::seconds(3);

[[noreturn]] void fail(const char* message) {
    throw Exception(message);
}

// --- DER writing ------------------------------------------------------------------------------------

void putLength(Bytes& out, std::size_t n) {
    // The shortest form that holds n, high byte first: 5 gives 05, 129 gives 81 81, 266 gives 82
    // 01 0A.
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n <= 0xFF) {
        out.push_back(0x81);
        out.push_back(static_cast<uint8_t>(n));
    } else if (n <= 0xFFFF) {
        out.push_back(0x82);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
    } else {
        throw ArgumentOutOfRangeException("length", std::to_string(n),
                                          "A DER length above 65535 cannot be written.");
    }
}

Bytes element(uint8_t tag, const Bytes& content) {
    Bytes out{tag};
    putLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// DER integers are signed, so a value whose top bit is set gets a 00 in front, or it would read as
// negative. A 128-byte modulus starting with 0xC1 becomes 129 content bytes, written 02 81 81 00
// C1 and so on.
void putInteger(Bytes& out, const Bytes& value) {
    Bytes content;
    if (!value.empty() && value[0] >= 0x80) content.push_back(0x00);
    content.insert(content.end(), value.begin(), value.end());
    const Bytes e = element(0x02, content);
    out.insert(out.end(), e.begin(), e.end());
}

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Each header needs the finished length of its content, hence the order. With a 128-byte modulus
// whose top bit is set and a 3-byte exponent, inner is 132 + 5 = 137 bytes, its sequence 140, bits
// 141 with the leading unused-bits count, the bit string 144, and with the 15 bytes of SeqOid the
// whole is 162.
Bytes publicDer(const RsaPem& k) {
    Bytes inner;
    putInteger(inner, k.KeyModulus);
    putInteger(inner, k.KeyExponent);
    Bytes bits{0x00};
    append(bits, element(0x30, inner));
    Bytes outer = RsaPem::SeqOid;
    append(outer, element(0x03, bits));
    return element(0x30, outer);
}

// KeyD must hold a value; ToPEM tests it before coming here. The list is in PKCS#1 order, which
// FromPEM reads back by position, so it cannot be rearranged.
Bytes pkcs1Der(const RsaPem& k) {
    Bytes content = RsaPem::Ver;
    for (const Bytes* v :
         {&k.KeyModulus, &k.KeyExponent, &*k.KeyD, &k.ValP, &k.ValQ, &k.ValDp, &k.ValDq, &k.ValInverseQ})
        putInteger(content, *v);
    return element(0x30, content);
}

std::string armour(const char* label, const Bytes& der) {
    const std::string b64 = Base64::Encode(der);
    std::string out = std::string("-----BEGIN ") + label + "-----\n";
    for (std::size_t at = 0; at < b64.size(); at += 64) {
        out.append(b64, at, 64);
        out += '\n';
    }
    return out + "-----END " + label + "-----";
}

// --- DER reading ------------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(const std::string& data) : d_(data) {}

    uint8_t byte() {
        if (pos_ >= d_.size())
            throw ArgumentOutOfRangeException("index", std::to_string(pos_), "The DER data ends early.");
        return static_cast<uint8_t>(d_[pos_++]);
    }
    // Checks the tag and returns the content length, leaving the position at the first content
    // byte. It reads the forms putLength writes; the indefinite form 0x80 and lengths of three or
    // more bytes fail.
    std::size_t header(uint8_t tag) {
        if (byte() != tag) fail("PEM未能提取到数据");
        const uint8_t first = byte();
        if (first < 0x80) return first;
        if (first == 0x81) return byte();
        if (first == 0x82) {
            // Read in a statement of its own because the operands of | have no fixed order of
            // evaluation. 82 01 0A gives 1 × 256 + 10 = 266.
            const std::size_t hi = byte();
            return hi << 8 | byte();
        }
        fail("PEM未能提取到数据");
    }
    // Strips at most one leading zero, the sign byte, so a 129-byte modulus comes back as 128
    // bytes and KeySize() gives 1024, not 1032.
    Bytes integer() {
        std::size_t n = header(0x02);
        if (n > 0 && pos_ < d_.size() && d_[pos_] == 0) {
            ++pos_;
            --n;
        }
        if (n > d_.size() - pos_)
            throw ArgumentOutOfRangeException("index", std::to_string(pos_), "The DER data ends early.");
        Bytes out(d_.begin() + static_cast<std::ptrdiff_t>(pos_),
                  d_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return out;
    }
    // True, and moved past them, when `expected` is at the position in full.
    bool take(const Bytes& expected) {
        // On a mismatch the position stays where it was, so a caller can probe for an optional
        // part and read on from there.
        if (expected.size() > d_.size() - pos_) return false;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (static_cast<uint8_t>(d_[pos_ + i]) != expected[i]) return false;
        pos_ += expected.size();
        return true;
    }
    std::size_t pos() const { return pos_; }
    void seek(std::size_t p) { pos_ = p; }

private:
    const std::string& d_;
    // Stays within d_.size(), since each move forward is checked first; otherwise the subtractions
    // d_.size() - pos_ would wrap around.
    std::size_t pos_ = 0;
};

// --- key recovery -----------------------------------------------------------------------------------

BigInteger findFactor(const BigInteger& n, const BigInteger& e, const BigInteger& d) {
    // For a matching key, a^k is 1 mod n for each a coprime to n. Writing k as t × 2^s with t odd
    // lets the loop start at a^t and square its way up to that 1, looking for a square root of 1
    // other than 1 and −1.
    const BigInteger k = e * d - BigInteger(1);
    // s = 0 (k odd) or k <= 0 leaves no square root of 1 to find: no search can succeed.
    if (k.Sign() <= 0 || !k.IsEven()) fail("推算RSA.P超时");
    int s = 0;
    while (!k.TestBit(s)) ++s;
    const BigInteger t = k >> s;
    const BigInteger one(1), nMinus1 = n - one;
    const auto start = std::chrono::steady_clock::now();
    for (int a = 2; a < kMaxCandidates + 2; ++a) {
        if (a % 10 == 0 && std::chrono::steady_clock::now() - start > kSearchTime) break;
        BigInteger x = BigInteger::ModPow(BigInteger(a), t, n);
        for (int i = 0; i < s; ++i) {
            // 1 and −1 square to 1 without revealing a factor, so the next candidate is needed.
            if (x == one || x == nMinus1) break;
            const BigInteger y = BigInteger::ModPow(x, BigInteger(2), n);
            // Here n divides (x − 1)(x + 1) but neither term alone, so the gcd is a proper factor.
            // With n = 15 and e = d = 3, k = 8, s = 3 and t = 1; a = 2 runs 2, 4, then 16 mod 15 =
            // 1, and gcd(3, 15) = 3.
            if (y == one) return BigInteger::GreatestCommonDivisor(x - one, n);
            x = y;
        }
    }
    fail("推算RSA.P超时");
}

// --- OpenSSL ----------------------------------------------------------------------------------------

struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

// Empty when the key has no such number; the RsaPem constructor takes an empty D as the sign of a
// public key.
Bytes getParam(const EVP_PKEY* key, const char* name) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) return {};
    BnPtr owned(bn);
    Bytes out(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, out.data());
    return out;
}

BnPtr toBn(const Bytes& b) {
    return BnPtr(BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr));
}

// --- XML --------------------------------------------------------------------------------------------

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

std::unique_ptr<pcre2_code, CodeFree> compile(const char* pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &error,
                                     &offset, nullptr);
    if (!code) throw InvalidOperationException("A key pattern does not compile.");
    return std::unique_ptr<pcre2_code, CodeFree>(code);
}

// Compiled on the first call and then shared: matching only reads the compiled code, and the match
// data belongs to each call.
const pcre2_code* xmlExp() {
    static const auto code = compile(RsaPem::XmlExp);
    return code.get();
}
const pcre2_code* xmlTagExp() {
    static const auto code = compile(RsaPem::XmlTagExp);
    return code.get();
}

}  // namespace

const Bytes RsaPem::SeqOid = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                              0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};
const Bytes RsaPem::Ver = {0x02, 0x01, 0x00};

RsaPem::RsaPem(const EVP_PKEY* rsa, bool convertToPublic) {
    if (!rsa) throw ArgumentNullException("rsa");
    KeyModulus = getParam(rsa, OSSL_PKEY_PARAM_RSA_N);
    KeyExponent = getParam(rsa, OSSL_PKEY_PARAM_RSA_E);
    if (convertToPublic) return;
    Bytes d = getParam(rsa, OSSL_PKEY_PARAM_RSA_D);
    if (d.empty()) return;
    KeyD = std::move(d);
    ValP = getParam(rsa, OSSL_PKEY_PARAM_RSA_FACTOR1);
    ValQ = getParam(rsa, OSSL_PKEY_PARAM_RSA_FACTOR2);
    ValDp = getParam(rsa, OSSL_PKEY_PARAM_RSA_EXPONENT1);
    ValDq = getParam(rsa, OSSL_PKEY_PARAM_RSA_EXPONENT2);
    ValInverseQ = getParam(rsa, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
}

RsaPem::RsaPem(Bytes modulus, Bytes exponent, Bytes d, Bytes p, Bytes q, Bytes dp, Bytes dq, Bytes inverseQ)
    : KeyModulus(std::move(modulus)),
      KeyExponent(std::move(exponent)),
      KeyD(std::move(d)),
      ValP(std::move(p)),
      ValQ(std::move(q)),
      ValDp(std::move(dp)),
      ValDq(std::move(dq)),
      ValInverseQ(std::move(inverseQ)) {}

RsaPem::RsaPem(Bytes modulus, Bytes exponent, std::optional<Bytes> dOrNull)
    : KeyModulus(std::move(modulus)), KeyExponent(std::move(exponent)), KeyD(std::move(dOrNull)) {
    if (!KeyD) return;
    const BigInteger n = BigX(KeyModulus), e = BigX(KeyExponent), d = BigX(*KeyD);
    BigInteger p = findFactor(n, e, d);
    BigInteger q = n / p;
    // Has to come before the CRT values, because DP, DQ and InverseQ depend on which prime is
    // called p.
    if (p > q) std::swap(p, q);
    const BigInteger one(1);
    ValP = BigB(p);
    ValQ = BigB(q);
    ValDp = BigB(d % (p - one));
    ValDq = BigB(d % (q - one));
    // p is prime, so q^(p − 2) is the inverse of q mod p by Fermat's little theorem. For p = 3, q
    // = 5, d = 3: DP = 3 mod 2 = 1, DQ = 3 mod 4 = 3, InverseQ = 5^1 mod 3 = 2, and 2 × 5 = 10 is
    // 1 mod 3.
    ValInverseQ = BigB(BigInteger::ModPow(q, p - BigInteger(2), p));
}

PkeyPtr RsaPem::GetRSA() const {
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> bld(OSSL_PARAM_BLD_new(),
                                                                        OSSL_PARAM_BLD_free);
    // The builder keeps only pointers to the numbers until OSSL_PARAM_BLD_to_param copies them, so
    // they have to stay alive up to there.
    std::vector<BnPtr> keep;
    const auto push = [&](const char* name, const Bytes& v) {
        keep.push_back(toBn(v));
        if (!keep.back() || OSSL_PARAM_BLD_push_BN(bld.get(), name, keep.back().get()) != 1)
            OpenSsl::Fail("Could not build the RSA key");
    };
    push(OSSL_PKEY_PARAM_RSA_N, KeyModulus);
    push(OSSL_PKEY_PARAM_RSA_E, KeyExponent);
    if (KeyD) {
        push(OSSL_PKEY_PARAM_RSA_D, *KeyD);
        push(OSSL_PKEY_PARAM_RSA_FACTOR1, ValP);
        push(OSSL_PKEY_PARAM_RSA_FACTOR2, ValQ);
        push(OSSL_PKEY_PARAM_RSA_EXPONENT1, ValDp);
        push(OSSL_PKEY_PARAM_RSA_EXPONENT2, ValDq);
        push(OSSL_PKEY_PARAM_RSA_COEFFICIENT1, ValInverseQ);
    }
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(bld.get()),
                                                                   OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, KeyD ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        OpenSsl::Fail("OpenSSL refused the RSA key");
    return PkeyPtr(key);
}

std::string RsaPem::ToPEM(bool convertToPublic, bool usePKCS8) const {
    // A key without D is written as public whatever the arguments ask; a caller that needs a
    // private text checks HasPrivate() first.
    if (!KeyD || convertToPublic) return armour("PUBLIC KEY", publicDer(*this));
    const Bytes pkcs1 = pkcs1Der(*this);
    if (!usePKCS8) return armour("RSA PRIVATE KEY", pkcs1);
    // PKCS#8 wraps the whole PKCS#1 sequence in an octet string, after a version and the algorithm
    // header of its own.
    Bytes content = Ver;
    append(content, SeqOid);
    append(content, element(0x04, pkcs1));
    return armour("PRIVATE KEY", element(0x30, content));
}

RsaPem RsaPem::FromPEM(const std::string& pem) {
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
        const std::size_t nl = pem.find('\n', at);
        lines.push_back(pem.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    std::string body;
    // The first and last lines are dropped whatever they hold; the label is looked for in the full
    // text below.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        if (i > 1) body += '\n';
        body += lines[i];
    }
    const auto der = Base64::Decode(body);
    if (!der) fail("PEM内容无效");
    Reader r(*der);
    RsaPem key;
    // Also true for "RSA PUBLIC KEY", whose sequence holds the two integers directly; the probe
    // for SeqOid tells the layouts apart, not the label.
    if (pem.find("PUBLIC KEY") != std::string::npos) {
        r.header(0x30);
        const std::size_t afterSequence = r.pos();
        if (r.take(SeqOid)) {
            r.header(0x03);
            r.byte();
            r.header(0x30);
        } else {
            r.seek(afterSequence);
        }
        key.KeyModulus = r.integer();
        key.KeyExponent = r.integer();
        return key;
    }
    if (pem.find("PRIVATE KEY") != std::string::npos) {
        r.header(0x30);
        if (!r.take(Ver)) fail("PEM未知版本");
        // PKCS#8 has the algorithm header here, while PKCS#1 goes straight on to the modulus, so
        // the content selects the form.
        if (r.take(SeqOid)) {
            r.header(0x04);
            r.header(0x30);
            if (!r.take(Ver)) fail("PEM版本无效");
        }
        key.KeyModulus = r.integer();
        key.KeyExponent = r.integer();
        key.KeyD = r.integer();
        key.ValP = r.integer();
        key.ValQ = r.integer();
        key.ValDp = r.integer();
        key.ValDq = r.integer();
        key.ValInverseQ = r.integer();
        return key;
    }
    fail("pem需要BEGIN END标头");
}

std::string RsaPem::ToXML(bool convertToPublic) const {
    std::string out = "<RSAKeyValue>";
    const auto put = [&](const char* name, const Bytes& v) {
        out += std::string("<") + name + ">" + Base64::Encode(v) + "</" + name + ">";
    };
    put("Modulus", KeyModulus);
    put("Exponent", KeyExponent);
    if (KeyD && !convertToPublic) {
        put("P", ValP);
        put("Q", ValQ);
        put("DP", ValDp);
        put("DQ", ValDq);
        put("InverseQ", ValInverseQ);
        put("D", *KeyD);
    }
    return out + "</RSAKeyValue>";
}

RsaPem RsaPem::FromXML(const std::string& xml) {
    std::unique_ptr<pcre2_match_data, MatchFree> match(pcre2_match_data_create(4, nullptr));
    const auto subject = reinterpret_cast<PCRE2_SPTR>(xml.data());
    // A pattern that runs out of its match budget counts as no match.
    if (pcre2_match(xmlExp(), subject, xml.size(), 0, 0, match.get(), nullptr) < 2) fail("XML内容不符合要求");
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
    // Copied out because the next pcre2_match overwrites the offsets in match.
    const std::string inner = xml.substr(ov[2], ov[3] - ov[2]);

    std::map<std::string, Bytes> values;
    const auto innerSubject = reinterpret_cast<PCRE2_SPTR>(inner.data());
    for (PCRE2_SIZE at = 0; at <= inner.size();) {
        if (pcre2_match(xmlTagExp(), innerSubject, inner.size(), at, 0, match.get(), nullptr) < 3) break;
        ov = pcre2_get_ovector_pointer(match.get());
        const std::string name = inner.substr(ov[2], ov[3] - ov[2]);
        const auto value = Base64::Decode(std::string_view(inner).substr(ov[4], ov[5] - ov[4]));
        if (!value) throw FormatException("The input is not a valid Base-64 string.");
        // A name that occurs twice keeps its last value.
        values[name] = Bytes(value->begin(), value->end());
        // The match ends inside the closing tag, so the next search skips the rest of that tag and
        // finds the next opening one.
        at = ov[1] > at ? ov[1] : at + 1;
    }
    const auto get = [&](const char* name) -> const Bytes* {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : &it->second;
    };
    const Bytes *n = get("Modulus"), *e = get("Exponent");
    if (!n || !e) fail("XML公钥丢失");
    const Bytes* d = get("D");
    if (!d) return RsaPem(*n, *e, std::nullopt);
    const Bytes *p = get("P"), *q = get("Q"), *dp = get("DP"), *dq = get("DQ"), *iq = get("InverseQ");
    // All five or none: when one is missing, those given are dropped and the whole set is derived
    // from n, e and d.
    if (p && q && dp && dq && iq) return RsaPem(*n, *e, *d, *p, *q, *dp, *dq, *iq);
    return RsaPem(*n, *e, *d);
}

}  // namespace RAZoro::Orbit::Tools::Security

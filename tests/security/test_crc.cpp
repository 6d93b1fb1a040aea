#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "utility/security/Crc32.h"
#include "utility/security/Crc64.h"

namespace RAZoro::Orbit::Tools::Security {
namespace {

std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

const std::vector<uint8_t> kCheck = bytes("123456789");

TEST(Crc32Test, CheckValuesOfComputeAndHashObject) {
    EXPECT_EQ(Crc32::Compute(kCheck), 0xCBF43926u);
    EXPECT_EQ(Crc32::Compute(std::vector<uint8_t>{}), 0u);
    EXPECT_EQ(Crc32::Compute(Crc32::DefaultSeed, kCheck), Crc32::Compute(kCheck));
    EXPECT_EQ(Crc32::Compute(Crc32::DefaultPolynomial, Crc32::DefaultSeed, kCheck), 0xCBF43926u);
    // Reference values of the common CRC-32.
    EXPECT_EQ(Crc32::Compute(bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
    EXPECT_EQ(Crc32::Compute(bytes("a")), 0xE8B7BE43u);

    Crc32 crc;
    EXPECT_EQ(crc.HashSize(), 32);
    EXPECT_EQ(crc.ComputeHash(kCheck), (std::vector<uint8_t>{0xCB, 0xF4, 0x39, 0x26}));
    EXPECT_EQ(crc.Hash(), (std::vector<uint8_t>{0xCB, 0xF4, 0x39, 0x26}));
    // Initialize after each compute: the object hashes the next input from scratch.
    EXPECT_EQ(crc.ComputeHash(kCheck), (std::vector<uint8_t>{0xCB, 0xF4, 0x39, 0x26}));
    EXPECT_EQ(Crc32().HashFinal(), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(Crc32Test, SeedIsAStartValueNotAContinuation) {
    uint32_t first = Crc32::Compute(bytes("12345"));
    EXPECT_NE(Crc32::Compute(first, bytes("6789")), 0xCBF43926u);
    // A non-default polynomial gives a different checksum (CRC-32C check value).
    EXPECT_EQ(Crc32::Compute(0x82F63B78u, 0xFFFFFFFFu, kCheck), 0xE3069283u);
    Crc32 castagnoli(0x82F63B78u, 0xFFFFFFFFu);
    EXPECT_EQ(castagnoli.ComputeHash(kCheck), (std::vector<uint8_t>{0xE3, 0x06, 0x92, 0x83}));
}

TEST(Crc32Test, SlicesAndStreamsMatchOneCall) {
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    Crc32 whole;
    auto expected = whole.ComputeHash(data);

    Crc32 parts;
    const std::pair<int, int> slices[] = {{0, 1}, {1, 4095}, {4096, 4904}, {9000, 1000}};
    for (auto [start, size] : slices) parts.HashCore(data, start, size);
    parts.HashCore(data, 0, 0);  // nothing fed
    parts.HashCore(data, 5, -3);
    EXPECT_EQ(parts.HashFinal(), expected);

    std::stringstream ss(std::string(data.begin(), data.end()));
    EXPECT_EQ(Crc32().ComputeHash(ss), expected);

    // From the stream's position to its end only.
    std::stringstream tail("xx123456789");
    tail.seekg(2);
    EXPECT_EQ(Crc32().ComputeHash(tail), (std::vector<uint8_t>{0xCB, 0xF4, 0x39, 0x26}));

    std::vector<uint8_t> framed = bytes("..123456789..");
    EXPECT_EQ(Crc32().ComputeHash(framed, 2, 9), (std::vector<uint8_t>{0xCB, 0xF4, 0x39, 0x26}));
    EXPECT_THROW(Crc32().ComputeHash(framed, 5, 9), std::out_of_range);
}

TEST(Crc64Test, CheckValuesOfComputeAndHashObject) {
    EXPECT_EQ(Crc64::Compute(kCheck), 0x46A5A9388A5BEFFEull);
    EXPECT_EQ(Crc64::Compute(std::vector<uint8_t>{}), 0u);
    Crc64 crc;
    EXPECT_EQ(crc.HashSize(), 64);
    EXPECT_EQ(crc.ComputeHash(kCheck),
              (std::vector<uint8_t>{0x46, 0xA5, 0xA9, 0x38, 0x8A, 0x5B, 0xEF, 0xFE}));
    EXPECT_EQ(Crc64().HashFinal(), std::vector<uint8_t>(8, 0));

    // No final complement: a seed is just the register's start.
    EXPECT_EQ(Crc64::Compute(0, kCheck), Crc64::Compute(kCheck));
    uint64_t firstHalf = Crc64::Compute(bytes("12345"));
    EXPECT_EQ(Crc64::Compute(firstHalf, bytes("6789")), 0x46A5A9388A5BEFFEull);

    // Own polynomial: the table is private to the object and matches a freshly created one.
    const uint64_t ecma = 0xC96C5795D7870F42ull;
    Crc64 other(ecma);
    auto table = Crc64::CreateTable(ecma);
    auto expected = Crc64::CalculateHash(0, *table, kCheck, 0, 9);
    std::vector<uint8_t> be(8);
    for (int i = 0; i < 8; ++i) be[i] = static_cast<uint8_t>(expected >> (56 - 8 * i));
    EXPECT_EQ(other.ComputeHash(kCheck), be);
    EXPECT_NE(expected, 0x46A5A9388A5BEFFEull);
}

TEST(Crc64Test, SlicesAndStreamsMatchOneCall) {
    std::vector<uint8_t> data(9001);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ (i >> 5));
    auto expected = Crc64().ComputeHash(data);
    Crc64 parts;
    parts.HashCore(data, 0, 4000);
    parts.HashCore(data, 4000, 5001);
    EXPECT_EQ(parts.HashFinal(), expected);
    std::stringstream ss(std::string(data.begin(), data.end()));
    EXPECT_EQ(Crc64().ComputeHash(ss), expected);
}

// Every form that takes a slice refuses one that reaches outside the buffer, instead of reading
// past it; a size of 0 or less feeds nothing, wherever it starts.
TEST(HashAlgorithmTest, SlicesOutsideTheBufferAreRefused) {
    const std::vector<uint8_t> data = bytes("..123456789..");
    const int64_t n = static_cast<int64_t>(data.size());
    struct Case {
        int64_t start, size;
        bool fits;
    };
    const Case cases[] = {
        {0, n, true},          {n, 0, true},
        {5, -3, true},         {-7, 0, true},
        {n + 9, -1, true},     {2, 9, true},
        {5, 9, false},         {n, 1, false},
        {-1, 2, false},        {n + 1, 1, false},
        {1, INT64_MAX, false}, {INT64_MAX, 1, false},
        {INT64_MIN, 4, false}, {(int64_t{1} << 32) + 2, 9, false},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.start) + "+" + std::to_string(c.size);
        Crc32 crc32;
        Crc64 crc64;
        if (c.fits) {
            EXPECT_NO_THROW(crc32.HashCore(data, c.start, c.size)) << label;
            EXPECT_NO_THROW(crc64.HashCore(data, c.start, c.size)) << label;
            EXPECT_NO_THROW(
                Crc64::CalculateHash(0, *Crc64::CreateTable(Crc64::Iso3309Polynomial), data, c.start, c.size))
                << label;
        } else {
            EXPECT_THROW(crc32.HashCore(data, c.start, c.size), std::out_of_range) << label;
            EXPECT_THROW(crc64.HashCore(data, c.start, c.size), std::out_of_range) << label;
            EXPECT_THROW(
                Crc64::CalculateHash(0, *Crc64::CreateTable(Crc64::Iso3309Polynomial), data, c.start, c.size),
                std::out_of_range)
                << label;
            EXPECT_THROW(Crc32().ComputeHash(data, c.start, c.size), std::out_of_range) << label;
            // A refused slice leaves the register as it was.
            EXPECT_EQ(crc32.HashFinal(), Crc32().HashFinal()) << label;
        }
    }
    // A non-default polynomial goes through its own table and is checked all the same.
    Crc32 castagnoli(0x82F63B78u, 0xFFFFFFFFu);
    EXPECT_THROW(castagnoli.HashCore(data, 10, 9), std::out_of_range);
}

// An address range of `size` bytes that reads as zeros without taking memory (every page maps the
// kernel's zero page), with `tail` written at its end.
class ZeroMapping {
public:
    ZeroMapping(std::size_t size, const std::string& tail) : size_(size) {
        void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                         -1, 0);
        if (p == MAP_FAILED) return;
        ::madvise(p, size_, MADV_HUGEPAGE);  // fewer faults where huge zero pages exist
        data_ = static_cast<uint8_t*>(p);
        std::memcpy(data_ + size_ - tail.size(), tail.data(), tail.size());
    }
    ~ZeroMapping() {
        if (data_) ::munmap(data_, size_);
    }
    ZeroMapping(const ZeroMapping&) = delete;
    ZeroMapping& operator=(const ZeroMapping&) = delete;
    bool ok() const { return data_ != nullptr; }
    std::span<const uint8_t> bytes() const { return {data_, size_}; }

private:
    std::size_t size_;
    uint8_t* data_ = nullptr;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kInstrumented = true;
#else
constexpr bool kInstrumented = false;
#endif

// Just over 2 GiB: sizes are not cut to 32 bits. From a zero register, zero bytes leave the
// register at zero, so the whole range hashes like its nine-byte tail alone; a size cut to 32 bits
// would hash nothing, or only zeros.
TEST(HashAlgorithmTest, InputsOfTwoGibibytesAndMoreHashInFull) {
    const std::size_t size = (std::size_t{1} << 31) + 4096;
    ZeroMapping zeros(size, "123456789");
    if (!zeros.ok()) GTEST_SKIP() << "cannot map " << size << " bytes";

    Crc32 zeroSeed(Crc32::DefaultPolynomial, 0);
    EXPECT_EQ(zeroSeed.ComputeHash(zeros.bytes()), zeroSeed.ComputeHash(kCheck));
    EXPECT_EQ(Crc32::Compute(Crc32::DefaultPolynomial, 0, zeros.bytes()),
              Crc32::Compute(Crc32::DefaultPolynomial, 0, kCheck));
    // Slices from 64-bit offsets.
    const int64_t tailStart = static_cast<int64_t>(size) - 9;
    EXPECT_EQ(Crc32().ComputeHash(zeros.bytes(), tailStart, 9), Crc32().ComputeHash(kCheck));
    Crc64 tail;
    tail.HashCore(zeros.bytes(), tailStart, 9);
    EXPECT_EQ(tail.HashFinal(), Crc64().ComputeHash(kCheck));
    // The 64-bit table walk takes seconds here, minutes under the sanitizers' instrumentation.
    if (!kInstrumented) {
        EXPECT_EQ(Crc64::Compute(zeros.bytes()), 0x46A5A9388A5BEFFEull);
    }
}

TEST(HashAlgorithmTest, DisposedObjectRefusesWork) {
    Crc32 crc;
    crc.Dispose();
    EXPECT_TRUE(crc.disposed());
    EXPECT_THROW(crc.ComputeHash(kCheck), std::logic_error);
}

}  // namespace
}  // namespace RAZoro::Orbit::Tools::Security

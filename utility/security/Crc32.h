#pragma once
// The common 32-bit CRC (reflected 0xEDB88320, start 0xFFFFFFFF, final complement), as a hash object
// whose hash bytes are the big-endian value, and as one-call Compute functions. The default
// polynomial is computed by libdeflate (folding many bytes a step); other polynomials go through their table.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "utility/security/HashAlgorithm.h"

namespace RAZoro::Orbit::Tools::Security {

class Crc32 : public HashAlgorithm {
public:
    using Table = std::array<uint32_t, 256>;

    static constexpr uint32_t DefaultPolynomial = 0xEDB88320u;
    static constexpr uint32_t DefaultSeed = 0xFFFFFFFFu;

    Crc32() : Crc32(DefaultPolynomial, DefaultSeed) {}
    Crc32(uint32_t polynomial, uint32_t seed);
    ~Crc32() override = default;

    int HashSize() const override { return 32; }
    void Initialize() override { _hash = _seed; }
    void HashCore(std::span<const uint8_t> array, int64_t ibStart, int64_t cbSize) override;
    std::vector<uint8_t> HashFinal() override;

    static uint32_t Compute(std::span<const uint8_t> buffer);
    // The seed is the register's start value, not an earlier result.
    static uint32_t Compute(uint32_t seed, std::span<const uint8_t> buffer);
    static uint32_t Compute(uint32_t polynomial, uint32_t seed, std::span<const uint8_t> buffer);

private:
    static std::shared_ptr<const Table> InitializeTable(uint32_t polynomial);
    static uint32_t CalculateHash(const Table& table, uint32_t seed, std::span<const uint8_t> buffer,
                                  int64_t start, int64_t size);
    static std::vector<uint8_t> UInt32ToBigEndianBytes(uint32_t value);

    uint32_t _seed;
    std::shared_ptr<const Table> _table;
    uint32_t _hash;
};

}  // namespace RAZoro::Orbit::Tools::Security

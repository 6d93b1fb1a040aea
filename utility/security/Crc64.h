#pragma once
// 64-bit CRC over the reflected ISO 3309 polynomial, start 0 and no final complement, as a hash
// object whose hash bytes are the big-endian value, and as one-call Compute functions.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "utility/security/HashAlgorithm.h"

namespace RAZoro::Orbit::Tools::Security {

class Crc64 : public HashAlgorithm {
public:
    using Table = std::array<uint64_t, 256>;

    static constexpr uint64_t Iso3309Polynomial = 0xD800000000000000ull;
    static constexpr uint64_t DefaultSeed = 0;

    Crc64() : Crc64(Iso3309Polynomial, DefaultSeed) {}
    explicit Crc64(uint64_t polynomial) : Crc64(polynomial, 0) {}
    Crc64(uint64_t polynomial, uint64_t seed);
    ~Crc64() override = default;

    int HashSize() const override { return 64; }
    void Initialize() override { _hash = _seed; }
    void HashCore(std::span<const uint8_t> array, int64_t ibStart, int64_t cbSize) override;
    std::vector<uint8_t> HashFinal() override;

    static uint64_t Compute(std::span<const uint8_t> buffer) { return Compute(0, buffer); }
    static uint64_t Compute(uint64_t seed, std::span<const uint8_t> buffer);

    // Note the argument order: seed first, then table. Throws std::out_of_range when a slice of
    // positive size reaches outside the buffer.
    static uint64_t CalculateHash(uint64_t seed, const Table& table, std::span<const uint8_t> buffer,
                                  int64_t start, int64_t size);
    static std::shared_ptr<const Table> CreateTable(uint64_t polynomial);

private:
    static std::shared_ptr<const Table> InitializeTable(uint64_t polynomial);
    static std::vector<uint8_t> UInt64ToBigEndianBytes(uint64_t value);

    std::shared_ptr<const Table> _table;
    uint64_t _seed;
    uint64_t _hash;
};

}  // namespace RAZoro::Orbit::Tools::Security

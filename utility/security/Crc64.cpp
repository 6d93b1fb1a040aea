/*
 * Runs a table-driven 64-bit CRC one byte at a time, where the running register is itself the
 * result. Objects keep it in _hash across HashCore calls, while Compute passes over one buffer;
 * both end in CalculateHash. HashFinal does not reset the register, so Initialize must come before
 * a new message.
 */
#include "utility/security/Crc64.h"

namespace RAZoro::Orbit::Tools::Security {

Crc64::Crc64(uint64_t polynomial, uint64_t seed)
    : _table(InitializeTable(polynomial)), _seed(seed), _hash(seed) {}

std::shared_ptr<const Crc64::Table> Crc64::CreateTable(uint64_t polynomial) {
    auto table = std::make_shared<Table>();
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t entry = i;
        for (int bit = 0; bit < 8; ++bit) entry = (entry & 1) ? (entry >> 1) ^ polynomial : entry >> 1;
        (*table)[i] = entry;
    }
    return table;
}

std::shared_ptr<const Crc64::Table> Crc64::InitializeTable(uint64_t polynomial) {
    // Only the ISO polynomial's table is kept, built on first use and shared; another polynomial
    // gets a new table at each call.
    if (polynomial == Iso3309Polynomial) {
        static const std::shared_ptr<const Table> isoTable = CreateTable(Iso3309Polynomial);
        return isoTable;
    }
    return CreateTable(polynomial);
}

uint64_t Crc64::CalculateHash(uint64_t seed, const Table& table, std::span<const uint8_t> buffer,
                              int64_t start, int64_t size) {
    uint64_t hash = seed;
    for (uint8_t b : Slice(buffer, start, size)) hash = table[(hash ^ b) & 0xFF] ^ (hash >> 8);
    return hash;
}

std::vector<uint8_t> Crc64::UInt64ToBigEndianBytes(uint64_t value) {
    std::vector<uint8_t> out(8);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
    return out;
}

void Crc64::HashCore(std::span<const uint8_t> array, int64_t ibStart, int64_t cbSize) {
    _hash = CalculateHash(_hash, *_table, array, ibStart, cbSize);
}

std::vector<uint8_t> Crc64::HashFinal() {
    return UInt64ToBigEndianBytes(_hash);
}

// Because the result is the bare register, it can serve as the next seed: Compute(Compute(0, A),
// B) equals Compute(0, A followed by B). Empty input gives the seed back.
uint64_t Crc64::Compute(uint64_t seed, std::span<const uint8_t> buffer) {
    return CalculateHash(seed, *InitializeTable(Iso3309Polynomial), buffer, 0,
                         static_cast<int64_t>(buffer.size()));
}

}  // namespace RAZoro::Orbit::Tools::Security

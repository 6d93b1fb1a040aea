/*
 * Turns bytes into a CRC-32 kept as a raw, uncomplemented register: each HashCore call advances
 * _hash, and the complement is taken only when a value leaves through HashFinal or Compute. Both
 * routes do their work in CalculateHash. HashFinal leaves the register as it was, so Initialize
 * must run before an object starts a new message.
 */
#include "utility/security/Crc32.h"

#include <libdeflate.h>

namespace RAZoro::Orbit::Tools::Security {

namespace {
std::shared_ptr<const Crc32::Table> buildTable(uint32_t polynomial) {
    auto table = std::make_shared<Crc32::Table>();
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t entry = i;
        // Eight single-bit steps, low bit first. For i = 128 seven shifts bring the bit down to 1
        // and the eighth gives 0 ^ polynomial, so entry 128 is the polynomial itself.
        for (int bit = 0; bit < 8; ++bit) entry = (entry & 1) ? (entry >> 1) ^ polynomial : entry >> 1;
        (*table)[i] = entry;
    }
    return table;
}

// Built once, thread-safe; every default object and Compute call shares it.
const std::shared_ptr<const Crc32::Table>& defaultTable() {
    static const std::shared_ptr<const Crc32::Table> table = buildTable(Crc32::DefaultPolynomial);
    return table;
}
}  // namespace

Crc32::Crc32(uint32_t polynomial, uint32_t seed)
    : _seed(seed), _table(InitializeTable(polynomial)), _hash(seed) {}

std::shared_ptr<const Crc32::Table> Crc32::InitializeTable(uint32_t polynomial) {
    return polynomial == DefaultPolynomial ? defaultTable() : buildTable(polynomial);
}

uint32_t Crc32::CalculateHash(const Table& table, uint32_t seed, std::span<const uint8_t> buffer,
                              int64_t start, int64_t size) {
    const auto bytes = Slice(buffer, start, size);
    // An empty slice must leave the register alone; given a null buffer, libdeflate would return 0
    // and the running value would be lost.
    if (bytes.empty()) return seed;
    // Compares addresses, not contents: InitializeTable returns this one shared table for the
    // default polynomial, the only one libdeflate computes.
    if (&table == defaultTable().get()) {
        // libdeflate (carry-less multiply where the processor has it) takes and gives the
        // complemented register.
        return ~libdeflate_crc32(~seed, bytes.data(), bytes.size());
    }
    uint32_t hash = seed;
    for (uint8_t b : bytes) hash = table[(hash ^ b) & 0xFF] ^ (hash >> 8);
    return hash;
}

std::vector<uint8_t> Crc32::UInt32ToBigEndianBytes(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

void Crc32::HashCore(std::span<const uint8_t> array, int64_t ibStart, int64_t cbSize) {
    _hash = CalculateHash(*_table, _hash, array, ibStart, cbSize);
}

std::vector<uint8_t> Crc32::HashFinal() {
    return UInt32ToBigEndianBytes(~_hash);
}

uint32_t Crc32::Compute(std::span<const uint8_t> buffer) {
    return Compute(DefaultPolynomial, DefaultSeed, buffer);
}

// To go on from an earlier result, pass its complement: Compute(~crcOfA, B) equals the CRC of A
// followed by B.
uint32_t Crc32::Compute(uint32_t seed, std::span<const uint8_t> buffer) {
    return Compute(DefaultPolynomial, seed, buffer);
}

uint32_t Crc32::Compute(uint32_t polynomial, uint32_t seed, std::span<const uint8_t> buffer) {
    return ~CalculateHash(*InitializeTable(polynomial), seed, buffer, 0, static_cast<int64_t>(buffer.size()));
}

}  // namespace RAZoro::Orbit::Tools::Security

/*
 * Drives a derived hash through one run: check that the object is alive, feed a range or a
 * stream's blocks to HashCore, then let finish take the result and reset. No overload resets
 * first, so a run continues from the object's present state, including bytes fed straight to
 * HashCore.
 */
#include "utility/security/HashAlgorithm.h"

#include <stdexcept>

namespace RAZoro::Orbit::Tools::Security {

namespace {
// Large enough that reading, not the call per block, sets the pace of a stream.
constexpr std::size_t kStreamBlock = 64 * 1024;

int64_t sizeOf(std::span<const uint8_t> buffer) {
    return static_cast<int64_t>(buffer.size());
}
}  // namespace

std::span<const uint8_t> HashAlgorithm::Slice(std::span<const uint8_t> array, int64_t start, int64_t size) {
    if (size <= 0) return {};
    // Subtracts instead of adding start and size, so a huge size cannot overflow: with 10 bytes
    // and start 8, size 3 fails because 3 > 2.
    if (start < 0 || start > sizeOf(array) || size > sizeOf(array) - start)
        throw std::out_of_range("The slice reaches beyond the buffer.");
    return array.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(size));
}

void HashAlgorithm::checkAlive() const {
    if (disposed_) throw std::logic_error("Cannot access a disposed hash object.");
}

std::vector<uint8_t> HashAlgorithm::finish() {
    hashValue_ = HashFinal();
    Initialize();
    return hashValue_;
}

std::vector<uint8_t> HashAlgorithm::ComputeHash(std::span<const uint8_t> buffer) {
    checkAlive();
    HashCore(buffer, 0, sizeOf(buffer));
    return finish();
}

std::vector<uint8_t> HashAlgorithm::ComputeHash(std::span<const uint8_t> buffer, int64_t offset,
                                                int64_t count) {
    checkAlive();
    if (offset < 0 || count < 0 || offset > sizeOf(buffer) || count > sizeOf(buffer) - offset)
        throw std::out_of_range("The slice reaches beyond the buffer.");
    HashCore(buffer, offset, count);
    return finish();
}

std::vector<uint8_t> HashAlgorithm::ComputeHash(std::istream& stream) {
    checkAlive();
    std::vector<uint8_t> block(kStreamBlock);
    while (stream) {
        stream.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
        // A short last read puts the stream in a failed state but its bytes still count: 100000
        // bytes arrive as 65536 and then 34464.
        const auto got = static_cast<int64_t>(stream.gcount());
        if (got <= 0) break;
        HashCore(block, 0, got);
    }
    return finish();
}

}  // namespace RAZoro::Orbit::Tools::Security

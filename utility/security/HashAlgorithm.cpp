#include "utility/security/HashAlgorithm.h"

#include <array>
#include <stdexcept>

namespace RAZoro::Orbit::Tools::Security {

namespace {
constexpr std::size_t kStreamBlock = 4096;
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
    HashCore(buffer, 0, static_cast<int>(buffer.size()));
    return finish();
}

std::vector<uint8_t> HashAlgorithm::ComputeHash(std::span<const uint8_t> buffer, int offset, int count) {
    checkAlive();
    if (offset < 0 || count < 0 ||
        static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > buffer.size())
        throw std::out_of_range("The slice reaches beyond the buffer.");
    HashCore(buffer, offset, count);
    return finish();
}

std::vector<uint8_t> HashAlgorithm::ComputeHash(std::istream& stream) {
    checkAlive();
    std::array<uint8_t, kStreamBlock> block{};
    while (stream) {
        stream.read(reinterpret_cast<char*>(block.data()), block.size());
        auto got = static_cast<int>(stream.gcount());
        if (got <= 0) break;
        HashCore(block, 0, got);
    }
    return finish();
}

}  // namespace RAZoro::Orbit::Tools::Security

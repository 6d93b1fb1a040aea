#pragma once
// Base of the hash objects: computes a hash over a byte range or a stream by feeding blocks to
// HashCore, finishing with HashFinal and resetting with Initialize, so one object can hash many inputs.
// Offsets and sizes are 64-bit, so inputs of 2 GiB and more hash in full.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <vector>

namespace RAZoro::Orbit::Tools::Security {

class HashAlgorithm {
public:
    HashAlgorithm() = default;
    HashAlgorithm(const HashAlgorithm&) = delete;
    HashAlgorithm& operator=(const HashAlgorithm&) = delete;
    virtual ~HashAlgorithm() { Dispose(); }

    // Size of the hash in bits.
    virtual int HashSize() const = 0;
    // Feeds `cbSize` bytes of `array` from `ibStart`; a size of 0 or less feeds nothing. Throws
    // std::out_of_range when a slice of positive size reaches outside the array.
    virtual void HashCore(std::span<const uint8_t> array, int64_t ibStart, int64_t cbSize) = 0;
    // The hash of everything fed since the last Initialize.
    virtual std::vector<uint8_t> HashFinal() = 0;
    // Back to the start value.
    virtual void Initialize() = 0;

    std::vector<uint8_t> ComputeHash(std::span<const uint8_t> buffer);
    // Throws std::out_of_range when the slice reaches beyond the buffer.
    std::vector<uint8_t> ComputeHash(std::span<const uint8_t> buffer, int64_t offset, int64_t count);
    // From the stream's current position to its end.
    std::vector<uint8_t> ComputeHash(std::istream& stream);

    // The last computed hash.
    const std::vector<uint8_t>& Hash() const { return hashValue_; }

    // Releases the object; using it afterwards throws std::logic_error.
    void Dispose() { disposed_ = true; }
    bool disposed() const { return disposed_; }

protected:
    // The bytes `start` .. `start + size - 1` of `array`; empty for a size of 0 or less. Throws
    // std::out_of_range when a slice of positive size reaches outside the array.
    static std::span<const uint8_t> Slice(std::span<const uint8_t> array, int64_t start, int64_t size);

private:
    std::vector<uint8_t> finish();
    void checkAlive() const;

    std::vector<uint8_t> hashValue_;
    bool disposed_ = false;
};

}  // namespace RAZoro::Orbit::Tools::Security

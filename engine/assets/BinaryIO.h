#pragma once
// Little-endian primitives and length-prefixed UTF-8 texts (length as an unsigned base-128 varint of
// at most 5 bytes) over streams, as the asset container and the framework's data files store them.
// The reader never allocates more than the stream still holds.
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Stream.h"

namespace engine {

class BinaryReader {
public:
    explicit BinaryReader(Stream& stream) : stream_(stream) {}

    Stream& stream() { return stream_; }
    uint8_t ReadByte();
    bool ReadBoolean() { return ReadByte() != 0; }
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int64_t ReadInt64();
    uint64_t ReadUInt64();
    float ReadSingle();
    // Unsigned base-128, least significant group first; more than 5 bytes is an InvalidDataException.
    uint32_t Read7BitEncodedInt();
    std::string ReadString();
    std::vector<uint8_t> ReadBytes(std::size_t count);
    // Bytes left before the end; unbounded when the stream cannot seek.
    uint64_t Remaining() const;

private:
    // EndOfStreamException unless `count` bytes can still be there.
    void require(uint64_t count) const;
    Stream& stream_;
};

class BinaryWriter {
public:
    explicit BinaryWriter(std::vector<uint8_t>& out) : out_(out) {}

    void Write(uint8_t v) { out_.push_back(v); }
    void WriteBoolean(bool v) { out_.push_back(v ? 1 : 0); }
    void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
    void WriteUInt32(uint32_t v);
    void WriteInt64(int64_t v) { WriteUInt64(static_cast<uint64_t>(v)); }
    void WriteUInt64(uint64_t v);
    void WriteSingle(float v);
    void Write7BitEncodedInt(uint32_t v);
    void WriteString(std::string_view text);
    void WriteBytes(std::span<const uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    std::size_t size() const { return out_.size(); }

private:
    std::vector<uint8_t>& out_;
};

}  // namespace engine

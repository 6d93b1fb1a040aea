#pragma once
// The 20-byte header of every frame of the game connection; fields are big-endian on the wire and
// host-order here. The body follows, plain or enciphered as the magic says.
#include <cstddef>
#include <cstdint>
#include <span>

namespace ROZazuvi {

// Reads from a byte range in order; a read past the end fails and consumes nothing.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
    bool ReadUInt16(uint16_t& v);  // big-endian
    bool ReadUInt32(uint32_t& v);  // big-endian
    std::size_t Position() const { return pos_; }

private:
    std::span<const uint8_t> data_;
    std::size_t pos_ = 0;
};

// Writes into a byte range in order; a write past the end fails and writes nothing.
class ByteWriter {
public:
    explicit ByteWriter(std::span<uint8_t> data) : data_(data) {}
    bool WriteUInt16(uint16_t v);
    bool WriteUInt32(uint32_t v);
    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return data_.size() - pos_; }

private:
    std::span<uint8_t> data_;
    std::size_t pos_ = 0;
};

struct MessageHeader {
    static constexpr int Size = 20;
    static constexpr uint16_t Magic = 0xE7B5;       // enciphered body
    static constexpr uint16_t MagicNoEnc = 0xE7B4;  // plain body

    uint16_t HeaderMagic = 0;
    uint16_t Version = 0;
    uint32_t RequestId = 0;
    uint32_t MessageId = 0;
    uint32_t Timestamp = 0;
    uint32_t BodyLen = 0;

    // Magic first: any other value returns false at once with the other fields untouched. Also false
    // when the reader runs out.
    bool Read(ByteReader& reader);
    // Exactly Size bytes; false, writing nothing, when the writer has no room for them.
    bool Write(ByteWriter& writer) const;

    uint8_t ModuleId() const { return static_cast<uint8_t>(MessageId >> 24); }
    uint32_t CommandId() const { return MessageId & 0xFFFFFFu; }
};

}  // namespace ROZazuvi

/*
 * Reads and writes the little-endian primitives, varints and length-prefixed texts of the engine's
 * binary data. Wider reads are built from ReadUInt32 and varints from ReadByte, while the writer
 * appends to the caller's vector. Reader and writer mirror each other, so a value must be read
 * with the counterpart of the call that wrote it.
 */
#include "engine/assets/BinaryIO.h"

#include <bit>
#include <cstring>

namespace engine {

uint64_t BinaryReader::Remaining() const {
    if (!stream_.CanSeek()) return std::numeric_limits<uint64_t>::max();
    int64_t left = stream_.Length() - stream_.Position();
    return left > 0 ? static_cast<uint64_t>(left) : 0;
}

// On a stream that cannot seek, Remaining() is the largest uint64_t, so this check passes there.
void BinaryReader::require(uint64_t count) const {
    if (count > Remaining()) throw EndOfStreamException();
}

uint8_t BinaryReader::ReadByte() {
    int b = stream_.ReadByte();
    if (b < 0) throw EndOfStreamException();
    return static_cast<uint8_t>(b);
}

uint32_t BinaryReader::ReadUInt32() {
    uint8_t b[4];
    stream_.ReadExactly(b);
    // Shifts make the result independent of the host's byte order: 78 56 34 12 reads as
    // 0x12345678.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

int32_t BinaryReader::ReadInt32() {
    return static_cast<int32_t>(ReadUInt32());
}

uint64_t BinaryReader::ReadUInt64() {
    // Two statements fix the order, low half first; operands of one expression could be evaluated
    // either way round.
    uint64_t lo = ReadUInt32();
    uint64_t hi = ReadUInt32();
    return lo | hi << 32;
}

int64_t BinaryReader::ReadInt64() {
    return static_cast<int64_t>(ReadUInt64());
}

float BinaryReader::ReadSingle() {
    return std::bit_cast<float>(ReadUInt32());
}

uint32_t BinaryReader::Read7BitEncodedInt() {
    uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        uint8_t b = ReadByte();
        // The fifth byte has room for 32 - 28 = 4 bits. The test also refuses a continuation bit,
        // so a fifth byte always ends the number.
        if (shift == 28 && b > 0x0F)
            throw InvalidDataException("Too many bytes in what should have been a 7-bit encoded integer.");
        value |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return value;
    }
    throw InvalidDataException("Too many bytes in what should have been a 7-bit encoded integer.");
}

std::string BinaryReader::ReadString() {
    uint32_t length = Read7BitEncodedInt();
    require(length);
    std::string text;
    // In pieces when the stream cannot tell its length, so a bad length cannot reserve gigabytes.
    constexpr std::size_t kPiece = 64 * 1024;
    // The length counts bytes, not characters. 150000 bytes arrive as 65536, 65536 and 18928.
    while (text.size() < length) {
        std::size_t n = std::min<std::size_t>(kPiece, length - text.size());
        std::size_t at = text.size();
        text.resize(at + n);
        stream_.ReadExactly(std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data() + at), n));
    }
    return text;
}

std::vector<uint8_t> BinaryReader::ReadBytes(std::size_t count) {
    require(count);  // the stream holds that much, so the room can be taken at once
    std::vector<uint8_t> out;
    out.reserve(count);
    constexpr std::size_t kPiece = 1 << 20;
    while (out.size() < count) {
        std::size_t n = std::min<std::size_t>(kPiece, count - out.size());
        std::size_t at = out.size();
        out.resize(at + n);
        stream_.ReadExactly(std::span<uint8_t>(out.data() + at, n));
    }
    return out;
}

void BinaryWriter::WriteUInt32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void BinaryWriter::WriteUInt64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void BinaryWriter::WriteSingle(float v) {
    WriteUInt32(std::bit_cast<uint32_t>(v));
}

void BinaryWriter::Write7BitEncodedInt(uint32_t v) {
    // Low seven bits go first, with the high bit set while more follow: 300 becomes AC 02, and 0
    // is a single zero byte.
    while (v >= 0x80) {
        out_.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out_.push_back(static_cast<uint8_t>(v));
}

void BinaryWriter::WriteString(std::string_view text) {
    Write7BitEncodedInt(static_cast<uint32_t>(text.size()));
    out_.insert(out_.end(), text.begin(), text.end());
}

}  // namespace engine

/*
 * Converts between big-endian bytes and host integers, and builds the frame header from those
 * steps. Each reader or writer call checks the room left before it moves its position, and the
 * header calls chain them in wire order.
 */
#include "client/services/net/MessageHeader.h"

namespace ROZazuvi {

bool ByteReader::ReadUInt16(uint16_t& v) {
    // pos_ moves only after this check, so it never passes the size and the unsigned subtraction
    // cannot wrap.
    if (data_.size() - pos_ < 2) return false;
    v = static_cast<uint16_t>(data_[pos_] << 8 | data_[pos_ + 1]);
    pos_ += 2;
    return true;
}

bool ByteReader::ReadUInt32(uint32_t& v) {
    if (data_.size() - pos_ < 4) return false;
    const uint8_t* p = data_.data() + pos_;
    // Widened first, since a byte of 0x80 or more shifted left by 24 would not fit an int.
    v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    pos_ += 4;
    return true;
}

bool ByteWriter::WriteUInt16(uint16_t v) {
    if (data_.size() - pos_ < 2) return false;
    data_[pos_] = static_cast<uint8_t>(v >> 8);
    data_[pos_ + 1] = static_cast<uint8_t>(v);
    pos_ += 2;
    return true;
}

bool ByteWriter::WriteUInt32(uint32_t v) {
    if (data_.size() - pos_ < 4) return false;
    uint8_t* p = data_.data() + pos_;
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
    pos_ += 4;
    return true;
}

bool MessageHeader::Read(ByteReader& reader) {
    uint16_t magic = 0;
    if (!reader.ReadUInt16(magic)) return false;
    HeaderMagic = magic;
    if (magic != Magic && magic != MagicNoEnc) return false;
    // Running out here leaves the fields already read changed and the reader advanced.
    return reader.ReadUInt16(Version) && reader.ReadUInt32(RequestId) && reader.ReadUInt32(MessageId) &&
           reader.ReadUInt32(Timestamp) && reader.ReadUInt32(BodyLen);
}

bool MessageHeader::Write(ByteWriter& writer) const {
    if (writer.Remaining() < static_cast<std::size_t>(Size)) return false;
    return writer.WriteUInt16(HeaderMagic) && writer.WriteUInt16(Version) && writer.WriteUInt32(RequestId) &&
           writer.WriteUInt32(MessageId) && writer.WriteUInt32(Timestamp) && writer.WriteUInt32(BodyLen);
}

}  // namespace ROZazuvi

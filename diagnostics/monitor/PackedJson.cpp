#include "diagnostics/monitor/PackedJson.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace ROZazuvi {
namespace {

using nlohmann::ordered_json;
using Kind = ordered_json::value_t;

// Kind byte, then: boolean 1 byte; numbers 8 bytes; string and binary a 32-bit length and the bytes
// (binary then a subtype flag and 64-bit subtype); array and object a 32-bit count, then the
// elements (an object's each a key string without kind byte, then the value). Host byte order: the
// buffer never leaves the process.
class Packer {
public:
    explicit Packer(std::vector<uint8_t>& out) : out_(out) {
        out_.resize(out_.capacity() < 256 ? 256 : out_.capacity());
        data_ = out_.data();
        at_ = data_;
        limit_ = data_ + out_.size();
    }
    ~Packer() { out_.resize(static_cast<std::size_t>(at_ - data_)); }

    bool value(const ordered_json& v, int depth) {
        put8(static_cast<uint8_t>(v.type()));
        switch (v.type()) {
            case Kind::boolean:
                put8(v.get<bool>() ? 1 : 0);
                return true;
            case Kind::number_integer:
                return putRaw(v.get_ref<const ordered_json::number_integer_t&>());
            case Kind::number_unsigned:
                return putRaw(v.get_ref<const ordered_json::number_unsigned_t&>());
            case Kind::number_float:
                return putRaw(v.get_ref<const ordered_json::number_float_t&>());
            case Kind::string:
                return text(v.get_ref<const std::string&>());
            case Kind::binary: {
                const auto& b = v.get_binary();
                putCount(b.size());
                putBytes(b.data(), b.size());
                put8(b.has_subtype() ? 1 : 0);
                return putRaw(static_cast<uint64_t>(b.has_subtype() ? b.subtype() : 0));
            }
            case Kind::array:
                if (depth >= MaxPackedJsonDepth) return false;
                putCount(v.size());
                for (const auto& e : v.get_ref<const ordered_json::array_t&>())
                    if (!value(e, depth + 1)) return false;
                return true;
            case Kind::object: {
                if (depth >= MaxPackedJsonDepth) return false;
                // The members themselves, in order: the JSON iterator checks the kind at every step.
                const auto& members = v.get_ref<const ordered_json::object_t&>();
                putCount(members.size());
                for (const auto& [key, member] : members) {
                    if (member.is_number_float()) {
                        // Most members of a sample: one reservation for the key and the number.
                        uint8_t* p = room(4 + key.size() + 1 + 8);
                        const auto n = static_cast<uint32_t>(key.size());
                        std::memcpy(p, &n, 4);
                        std::memcpy(p + 4, key.data(), key.size());
                        p += 4 + key.size();
                        *p = static_cast<uint8_t>(Kind::number_float);
                        const double d = *member.get_ptr<const ordered_json::number_float_t*>();
                        std::memcpy(p + 1, &d, 8);
                    } else if (!text(key) || !value(member, depth + 1)) {
                        return false;
                    }
                }
                return true;
            }
            default:
                return true;  // null (a discarded value packs as its kind alone)
        }
    }

private:
    // The room is kept as raw cursors: the bytes written through them may alias anything, and the
    // vector's own bounds would be read again after each write.
    uint8_t* room(std::size_t n) {
        if (static_cast<std::size_t>(limit_ - at_) < n) [[unlikely]]
            grow(n);
        uint8_t* p = at_;
        at_ += n;
        return p;
    }
    [[gnu::noinline]] void grow(std::size_t n) {
        const auto used = static_cast<std::size_t>(at_ - data_);
        out_.resize(std::max(out_.size() * 2, used + n));
        data_ = out_.data();
        at_ = data_ + used;
        limit_ = data_ + out_.size();
    }
    void put8(uint8_t b) { *room(1) = b; }
    template <class T>
    bool putRaw(T v) {
        std::memcpy(room(sizeof v), &v, sizeof v);
        return true;
    }
    void putCount(std::size_t n) { putRaw(static_cast<uint32_t>(n)); }
    void putBytes(const void* p, std::size_t n) {
        if (n) std::memcpy(room(n), p, n);
    }
    bool text(const std::string& s) {
        putCount(s.size());
        putBytes(s.data(), s.size());
        return true;
    }

    std::vector<uint8_t>& out_;
    uint8_t* data_;
    uint8_t* at_;
    uint8_t* limit_;
};

class Unpacker {
public:
    explicit Unpacker(std::span<const uint8_t> in) : p_(in.data()), end_(in.data() + in.size()) {}
    bool atEnd() const { return p_ == end_; }

    bool value(ordered_json& out, int depth) {
        uint8_t kind;
        if (!get(kind)) return false;
        switch (static_cast<Kind>(kind)) {
            case Kind::null:
                out = nullptr;
                return true;
            case Kind::discarded:
                out = ordered_json(Kind::discarded);
                return true;
            case Kind::boolean: {
                uint8_t b;
                if (!get(b) || b > 1) return false;
                out = b == 1;
                return true;
            }
            case Kind::number_integer:
                return number<ordered_json::number_integer_t>(out);
            case Kind::number_unsigned:
                return number<ordered_json::number_unsigned_t>(out);
            case Kind::number_float:
                return number<ordered_json::number_float_t>(out);
            case Kind::string: {
                std::string s;
                if (!text(s)) return false;
                out = std::move(s);
                return true;
            }
            case Kind::binary: {
                uint32_t n;
                if (!get(n) || std::size_t(end_ - p_) < n) return false;
                ordered_json::binary_t::container_type bytes(p_, p_ + n);
                p_ += n;
                uint8_t hasSubtype;
                uint64_t subtype;
                if (!get(hasSubtype) || !get(subtype) || hasSubtype > 1) return false;
                out = hasSubtype ? ordered_json::binary(std::move(bytes), subtype)
                                 : ordered_json::binary(std::move(bytes));
                return true;
            }
            case Kind::array: {
                uint32_t n;
                // Each element is at least its kind byte: a count beyond the bytes left is refused
                // before any room is made for it.
                if (depth >= MaxPackedJsonDepth || !get(n) || std::size_t(end_ - p_) < n) return false;
                out = ordered_json::array();
                auto& items = out.get_ref<ordered_json::array_t&>();
                items.reserve(n);
                for (uint32_t i = 0; i < n; ++i)
                    if (!value(items.emplace_back(), depth + 1)) return false;
                return true;
            }
            case Kind::object: {
                uint32_t n;
                if (depth >= MaxPackedJsonDepth || !get(n) || std::size_t(end_ - p_) / 5 < n) return false;
                if (!out.is_object()) out = ordered_json::object();
                // The keys were one object's, so each is new: appended without a search. Members that
                // `out` already has in the same place under the same key keep their room.
                auto& members =
                    static_cast<ordered_json::object_t::Container&>(out.get_ref<ordered_json::object_t&>());
                std::size_t kept = 0;
                for (; kept < n; ++kept) {
                    std::string_view key;
                    if (!textView(key)) return false;
                    if (kept < members.size() && members[kept].first == key) {
                        if (!value(members[kept].second, depth + 1)) return false;
                        continue;
                    }
                    // (Members hold const keys: dropped from the end, never moved.)
                    while (members.size() > kept) members.pop_back();
                    members.reserve(n);
                    if (!value(members.emplace_back(std::string(key), nullptr).second, depth + 1))
                        return false;
                }
                while (members.size() > kept) members.pop_back();
                return true;
            }
            default:
                return false;
        }
    }

private:
    template <class T>
    bool get(T& v) {
        if (std::size_t(end_ - p_) < sizeof v) return false;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return true;
    }
    template <class T>
    bool number(ordered_json& out) {
        T v;
        if (!get(v)) return false;
        out = v;
        return true;
    }
    bool textView(std::string_view& s) {
        uint32_t n;
        if (!get(n) || std::size_t(end_ - p_) < n) return false;
        s = {reinterpret_cast<const char*>(p_), n};
        p_ += n;
        return true;
    }
    bool text(std::string& s) {
        uint32_t n;
        if (!get(n) || std::size_t(end_ - p_) < n) return false;
        s.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }

    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace

bool PackJson(const ordered_json& value, std::vector<uint8_t>& out) {
    bool packed;
    {
        Packer packer(out);
        packed = packer.value(value, 0);
    }
    if (!packed) out.clear();
    return packed;
}

bool UnpackJson(std::span<const uint8_t> packed, ordered_json& out) {
    ordered_json value;
    if (!UnpackJsonInPlace(packed, value)) return false;
    out = std::move(value);
    return true;
}

bool UnpackJsonInPlace(std::span<const uint8_t> packed, ordered_json& out) {
    Unpacker in(packed);
    return in.value(out, 0) && in.atEnd();
}

}  // namespace ROZazuvi

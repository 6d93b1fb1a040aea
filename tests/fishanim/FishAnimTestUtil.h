#pragma once
// Helpers shared by the fish-animation tests: hex byte strings and documents from JSON.
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "game/fishanim/AnimData.h"
#include "game/fishanim/AnimMessages.h"

namespace fishanim_test {

namespace pb = RAZoro::FishAnim::Protobuf;

// "1D 00 80 3F" -> bytes.
inline std::string Bytes(std::string_view hex) {
    std::string out;
    int nibbles = 0;
    unsigned value = 0;
    for (char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        value =
            value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(value));
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

inline std::string Hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// A message from protobuf's text format (handy for nested test messages).
template <class M>
M Text(std::string_view text) {
    M m;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(std::string(text), &m)) << text;
    return m;
}

template <class M>
M Parse(std::string_view bytes) {
    M m;
    EXPECT_TRUE(m.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) << Hex(bytes);
    return m;
}

// Document bytes from the JSON form of an Anim.
inline std::string Doc(std::string_view json) {
    pb::Anim anim;
    const auto status = google::protobuf::util::JsonStringToMessage(json, &anim);
    EXPECT_TRUE(status.ok()) << status.message() << "\n" << json;
    return pb::Serialize(anim);
}

}  // namespace fishanim_test

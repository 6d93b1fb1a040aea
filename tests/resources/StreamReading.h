#pragma once
// Reading a whole stream in pieces of one size, as the stream tests compare what readers get.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/Stream.h"

namespace fishtest {

// Everything from the position to the end, read `piece` bytes at a time.
inline std::vector<uint8_t> readAll(engine::Stream& s, std::size_t piece) {
    std::vector<uint8_t> out, buf(piece);
    for (;;) {
        auto n = s.Read(buf);
        if (n <= 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    return out;
}

}  // namespace fishtest

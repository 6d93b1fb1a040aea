#pragma once
// A JSON value packed into one flat buffer, and unpacked again.
//
// A queued sample crosses from the thread that built it to the send loop. Handed over as a JSON
// document, its many small blocks are read by the send loop's core and then freed by the caller,
// which pays a cross-core transfer for every block. Packed, the caller frees its document while it
// is still in its own cache, and the send loop reads one buffer and builds its own document.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

namespace ROZazuvi {

// Nesting deeper than this is refused rather than recursed into.
constexpr int MaxPackedJsonDepth = 256;

// Replaces `out` with the packed form of `value` (its room is reused); false, with `out` empty,
// when the value nests deeper than MaxPackedJsonDepth.
bool PackJson(const nlohmann::ordered_json& value, std::vector<uint8_t>& out);

// The value packed in `packed`, members in their packed order; false for a buffer that is not
// exactly one packed value (truncated, trailing bytes, an unknown kind, too deep).
bool UnpackJson(std::span<const uint8_t> packed, nlohmann::ordered_json& out);
// The same into `out` as it stands: members of an object that it already holds in the same place
// under the same key keep their room (the send loop unpacks sample after sample of the same keys
// into one document). On failure `out` holds some valid value, not the packed one.
bool UnpackJsonInPlace(std::span<const uint8_t> packed, nlohmann::ordered_json& out);

}  // namespace ROZazuvi

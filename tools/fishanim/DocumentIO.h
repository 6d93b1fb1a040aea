#pragma once
// Reading, writing and describing fish-animation documents outside the client: the authoring
// source is JSON in Protocol Buffers' JSON mapping of anim.proto, the output the binary
// "QK_" + id + ".bytes" document the client loads.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/fishanim/AnimData.h"
#include "game/fishanim/AnimMessages.h"

namespace Fishing::FishAnim::Tool {

// The document bytes for a JSON source; nullopt with the reason in `error` when the JSON does
// not describe an Anim (unknown names are refused, so typos do not vanish silently). Fields go by
// their schema name or its JSON form; "has_source" (the document format's name of the schema's
// "has_source_") is accepted too.
std::optional<std::string> DocumentFromJson(std::string_view json, std::string& error);

// The file name of a document: "QK_" + id + ".bytes". Ids are letters, digits, '_' and '-' only,
// so an id can never lead outside the folder it is looked up in; nullopt otherwise.
std::optional<std::string> DocumentFileName(std::string_view animId);

std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string& error);
// Creates the folders, then replaces the file in one step (engine::writeFileAtomically), so a
// reader never sees half a document.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// A readable listing of a converted document.
std::string Describe(const AnimData& data);

}  // namespace Fishing::FishAnim::Tool

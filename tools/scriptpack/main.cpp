// fishscriptpack: packs a folder of Lua scripts into the client's script pack.
//   fishscriptpack --keys keysettings.json --out <game-data>/d9fcccaf1c92c2e4.qka <script folder>
// Entry names are the scripts' paths below the folder, with "/" and the ".lua" extension.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/app/KeySettings.h"
#include "client/core/lua/LuaFileUtils.h"

namespace fs = std::filesystem;

namespace {
// Returns 2, the exit code main also uses for unusable keys or a bad script folder. Failures while
// reading scripts or writing the pack give 1.
int usage() {
    std::fprintf(stderr, "usage: fishscriptpack --keys FILE --out PACK SCRIPT_DIR\n");
    return 2;
}

// Returns false only if the file cannot be opened; an empty file gives an empty `out` and true.
bool readFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    std::string keys, out, dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option without a value falls through to usage(), as does a second folder. A repeated
        // option keeps its last value.
        if ((a == "--keys" || a == "--out") && i + 1 < argc)
            (a == "--keys" ? keys : out) = argv[++i];
        else if (!a.empty() && a[0] != '-' && dir.empty())
            dir = a;
        else
            return usage();
    }
    if (keys.empty() || out.empty() || dir.empty()) return usage();

    std::string keyText;
    if (!readFile(keys, keyText)) {
        std::fprintf(stderr, "fishscriptpack: cannot read %s\n", keys.c_str());
        return 2;
    }
    auto settings = ROZazuvi::KeySettings::Parse(keyText, keys);
    if (!settings) {
        std::fprintf(stderr, "fishscriptpack: %s holds no usable key settings\n", keys.c_str());
        return 2;
    }

    std::error_code ec;
    // The error_code overload turns a missing path into false, so it gets this message instead of
    // an exception.
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "fishscriptpack: %s is not a folder\n", dir.c_str());
        return 2;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (auto& e : fs::recursive_directory_iterator(dir, ec)) {
        // The extension match is exact, so a.LUA is skipped. A link to a script is packed like the
        // script, as is_regular_file follows links.
        if (!e.is_regular_file() || e.path().extension() != ".lua") continue;
        std::string bytes;
        if (!readFile(e.path(), bytes)) {
            std::fprintf(stderr, "fishscriptpack: cannot read %s\n", e.path().c_str());
            return 1;
        }
        // Packing `scripts`, the file scripts/ui/main.lua is named ui/main.lua.
        entries.emplace_back(fs::relative(e.path(), dir).generic_string(), std::move(bytes));
    }
    // Sorts by name, since the directory walk has no defined order.
    std::sort(entries.begin(), entries.end());
    std::string error;
    if (!ROZazuvi::LuaFileUtils::WritePack(out, entries, settings->ScriptPackXOR, error)) {
        std::fprintf(stderr, "fishscriptpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("fishscriptpack: %zu scripts -> %s\n", entries.size(), out.c_str());
    return 0;
}

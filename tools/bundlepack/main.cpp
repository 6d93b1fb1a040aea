// fishbundlepack: builds the shipped bundles of a folder of source assets.
//
//   fishbundlepack --keys FILE --src DIR --manifest FILE --out DIR
//
// The manifest (JSON) lists the bundles:
//   {"encryptManifest": true,
//    "bundles": [{"name": "ui/demo", "assets": ["ui/title.txt", "ui/coin.png"],
//                 "dependencies": ["shader/shader"], "encrypt": true, "listAs": ["DemoUI"]}]}
// Asset paths are relative to --src and become the assets' names; a PNG may have settings beside it
// ("coin.png.json": mip count and sprites). Each bundle goes to OUT/RsFls/<name>.qka without its
// 29-byte header, enciphered with the asset key when "encrypt" is set; the dependency manifest goes to
// OUT/RsDeps.bytes (enciphered unless "encryptManifest" is false). The asset list OUT/RsVs names
// every asset by its file name (and a bundle by each "listAs" name) with its bundle and cipher flag.
// Paths that leave --src or the bundle folder are refused.
// Exit codes: 0 done, 1 a bundle could not be built, 2 wrong usage, unreadable keys or manifest.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/app/KeySettings.h"
#include "client/resources/ABManager.h"
#include "client/resources/AssetBundleDependencyManifest.h"
#include "client/resources/EncryptTool.h"
#include "engine/assets/AssetSource.h"
#include "engine/device/FileIO.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace ROZazuvi;

int usage(const std::string& problem) {
    std::cerr << "fishbundlepack: " << problem << "\n"
              << "usage: fishbundlepack --keys FILE --src DIR --manifest FILE --out DIR\n";
    return 2;
}

std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `rel` below `root`, or an error when it would leave it.
fs::path inside(const fs::path& root, const std::string& rel) {
    fs::path p = fs::weakly_canonical(root / rel);
    fs::path r = fs::weakly_canonical(root);
    auto [a, b] = std::mismatch(r.begin(), r.end(), p.begin(), p.end());
    if (a != r.end() || fs::path(rel).is_absolute())
        throw std::runtime_error("the path " + rel + " leaves " + root.string());
    return p;
}

void writeStored(const fs::path& file, const std::vector<uint8_t>& bytes, bool encipher) {
    fs::create_directories(file.parent_path());
    engine::writeFileAtomically(file.string(),
                                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (encipher) EncryptTool::EncryptFileByAES(file.string(), EncryptTool::K1());
}

}  // namespace

int main(int argc, char** argv) {
    std::string keys, src, manifestFile, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if ((a == "--keys" && value(keys)) || (a == "--src" && value(src)) ||
            (a == "--manifest" && value(manifestFile)) || (a == "--out" && value(out)))
            continue;
        return usage("unknown or incomplete option " + a);
    }
    if (keys.empty() || src.empty() || manifestFile.empty() || out.empty())
        return usage("all four options are required");
    if (!KeySettings::Load(keys)) return 2;
    json manifest;
    try {
        std::ifstream in(manifestFile);
        if (!in) return usage("cannot read the manifest " + manifestFile);
        manifest = json::parse(in);
        if (!manifest.is_object() || !manifest.value("bundles", json()).is_array())
            return usage("the manifest needs a \"bundles\" list");
    } catch (const std::exception& e) {
        return usage(std::string("bad manifest: ") + e.what());
    }

    std::string assetList;
    std::vector<std::string> keysInOrder;
    std::vector<std::vector<std::string>> depNames;
    int rc = 0;
    for (const auto& b : manifest["bundles"]) {
        const std::string name = b.value("name", "");
        const std::string key = name + ".qka";
        try {
            if (!ABManager::IsSafeBundleKey(key))
                throw std::runtime_error("the bundle name leaves the bundle folder");
            std::vector<engine::BundleEntrySource> entries;
            for (const auto& a : b.value("assets", json::array())) {
                const std::string rel = a.get<std::string>();
                const fs::path file = inside(src, rel);
                json settings = nullptr;
                fs::path side = file;
                side += ".json";
                if (fs::exists(side)) settings = json::parse(readBytes(side));
                entries.push_back(engine::AssetSource::Compile(rel, readBytes(file), settings));
            }
            auto bytes = engine::AssetSource::WriteBundle(name, entries, false);
            const bool encrypt = b.value("encrypt", true);
            writeStored(fs::path(out) / ABManager::BundleFolder / key, bytes, encrypt);
            std::vector<std::string> listed;
            for (const auto& e : entries) listed.push_back(fs::path(e.name).filename().string());
            for (const auto& n : b.value("listAs", json::array())) listed.push_back(n.get<std::string>());
            for (const auto& n : listed) {
                if ((n + name).find_first_of("\r\n") != std::string::npos || n.empty())
                    throw std::runtime_error("the asset name \"" + n + "\" is empty or holds a line break");
                assetList += n + "\n" + name + "\n" + (encrypt ? "1" : "0") + "\n";
            }
            keysInOrder.push_back(key);
            std::vector<std::string> deps;
            for (const auto& d : b.value("dependencies", json::array()))
                deps.push_back(d.get<std::string>() + ".qka");
            depNames.push_back(deps);
            std::cout << "packed " << key << " (" << entries.size() << " assets)\n";
        } catch (const std::exception& e) {
            std::cerr << "fishbundlepack: " << key << ": " << e.what() << "\n";
            rc = 1;
        }
    }
    // Dependencies that are not built here (the shader bundle) are listed too.
    std::vector<std::string> all = keysInOrder;
    for (const auto& deps : depNames)
        for (const auto& d : deps)
            if (std::find(all.begin(), all.end(), d) == all.end()) all.push_back(d);
    std::vector<std::vector<int32_t>> indices(all.size());
    for (std::size_t i = 0; i < depNames.size(); ++i)
        for (const auto& d : depNames[i])
            indices[i].push_back(static_cast<int32_t>(std::find(all.begin(), all.end(), d) - all.begin()));
    try {
        fs::create_directories(out);
        engine::writeFileAtomically((fs::path(out) / "RsVs").string(), assetList);
        writeStored(fs::path(out) / "RsDeps.bytes",
                    AssetBundleDependencyManifest::Write(all, indices, "fishbundlepack"),
                    manifest.value("encryptManifest", true));
    } catch (const std::exception& e) {
        std::cerr << "fishbundlepack: RsDeps.bytes: " << e.what() << "\n";
        return 1;
    }
    return rc;
}

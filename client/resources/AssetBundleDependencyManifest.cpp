/*
 * Reads, queries and writes the binary table that says which bundles each bundle needs. Load
 * checks the header, reads all names, then one list of name indices per bundle, and fills parallel
 * arrays that share the bundle's index. GetAllDependencies goes from a normalized name to that
 * index and on to the names CreateABData links. Write produces the same layout.
 */
#include "client/resources/AssetBundleDependencyManifest.h"

#include <fmt/format.h>

#include "engine/assets/BinaryIO.h"
#include "utility/strings/Text.h"

namespace ROZazuvi {

namespace {
const std::vector<std::string>& emptyNames() {
    static const std::vector<std::string> e;
    return e;
}
}  // namespace

// Load and lookup both go through this, so "UI\Main.qka" and "ui/main.qka" are the same bundle.
std::string AssetBundleDependencyManifest::NormalizeBundleName(const std::string& name) {
    if (name.empty()) return {};
    std::string out = name;
    for (auto& c : out)
        if (c == '\\') c = '/';
    return RAZoro::Orbit::Tools::Strings::ToLowerInvariant(out);
}

std::shared_ptr<const AssetBundleDependencyManifest> AssetBundleDependencyManifest::Load(
    engine::Stream& stream) {
    // Closes the caller's stream on every way out, also when a check below throws. Errors from
    // Close are swallowed, because an exception leaving a destructor would end the program.
    struct Closer {
        engine::Stream& s;
        ~Closer() {
            try {
                s.Close();
            } catch (...) {
            }
        }
    } closer{stream};
    using engine::InvalidDataException;
    engine::BinaryReader r(stream);
    const int32_t magic = r.ReadInt32();
    if (magic != Magic)
        throw InvalidDataException(
            fmt::format("AssetBundle dependency manifest magic mismatch: {:08X}, expected: {:08X}",
                        static_cast<uint32_t>(magic), static_cast<uint32_t>(Magic)));
    const int32_t version = r.ReadInt32();
    if (version != CurrentVersion)
        throw InvalidDataException(fmt::format(
            "AssetBundle dependency manifest version mismatch: {}, expected: {}", version, CurrentVersion));
    r.ReadString();
    const int32_t n = r.ReadInt32();
    if (n < 0)
        throw InvalidDataException(
            fmt::format("AssetBundle dependency manifest bundle count is invalid: {}", n));

    auto m = std::make_shared<AssetBundleDependencyManifest>();
    // Grown as the names arrive: a huge count in a short file ends with the end of the data, not with
    // a huge allocation.
    for (int32_t i = 0; i < n; ++i) {
        std::string name = NormalizeBundleName(r.ReadString());
        // For a repeated name the first index stays. An empty name cannot be looked up but still
        // takes its place in mBundleNames, because the dependency indices count every entry. The
        // name is moved from on the next line, so this must come first.
        if (!name.empty()) m->mBundleNameToIndex.try_emplace(name, i);
        m->mBundleNames.push_back(std::move(name));
    }
    static const auto kNoIndices = std::make_shared<const std::vector<int32_t>>();
    static const auto kNoNames = std::make_shared<const std::vector<std::string>>();
    // Runs after all names are read, so a list can refer to a bundle further down. With 3 bundles,
    // a count may be 0 to 3 and an index 0 to 2; anything else rejects the whole manifest.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = r.ReadInt32();
        if (c < 0 || c > n)
            throw InvalidDataException(fmt::format(
                "AssetBundle dependency manifest dependency count is invalid: index={}, count={}", i, c));
        if (c == 0) {
            m->mDirectDependencyIndices.push_back(kNoIndices);
            m->mDirectDependencyNames.push_back(kNoNames);
            continue;
        }
        auto indices = std::make_shared<std::vector<int32_t>>();
        auto names = std::make_shared<std::vector<std::string>>();
        for (int32_t k = 0; k < c; ++k) {
            const int32_t dep = r.ReadInt32();
            if (dep < 0 || dep >= n)
                throw InvalidDataException(fmt::format(
                    "AssetBundle dependency manifest dependency index is invalid: index={}, depIndex={}", i,
                    dep));
            indices->push_back(dep);
            names->push_back(m->mBundleNames[static_cast<std::size_t>(dep)]);
        }
        m->mDirectDependencyIndices.push_back(std::move(indices));
        m->mDirectDependencyNames.push_back(std::move(names));
    }
    return m;
}

std::shared_ptr<const AssetBundleDependencyManifest> AssetBundleDependencyManifest::LoadPlainBytes(
    std::span<const uint8_t> bytes) {
    engine::MemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()), false);
    return Load(ms);
}

// Returns the direct dependencies only, in normalized form; callers follow the chain themselves.
// An unknown name gives an empty list. The reference into the table is valid only as long as the
// manifest lives.
const std::vector<std::string>& AssetBundleDependencyManifest::GetAllDependencies(
    const std::string& bundleName) const {
    if (bundleName.empty()) return emptyNames();
    auto it = mBundleNameToIndex.find(NormalizeBundleName(bundleName));
    if (it == mBundleNameToIndex.end() || it->second < 0 ||
        static_cast<std::size_t>(it->second) >= mDirectDependencyNames.size())
        return emptyNames();
    return *mDirectDependencyNames[static_cast<std::size_t>(it->second)];
}

std::vector<uint8_t> AssetBundleDependencyManifest::Write(
    const std::vector<std::string>& names, const std::vector<std::vector<int32_t>>& dependencies,
    const std::string& label) {
    std::vector<uint8_t> out;
    engine::BinaryWriter w(out);
    w.WriteInt32(Magic);
    w.WriteInt32(CurrentVersion);
    w.WriteString(label);
    w.WriteInt32(static_cast<int32_t>(names.size()));
    for (const auto& n : names) w.WriteString(n);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A bundle without an entry in dependencies gets a count of 0: for names {a, b} and
        // dependencies {{1}}, a needs b and b needs nothing. Indices are written unchecked; Load
        // rejects those out of range.
        const auto& deps = i < dependencies.size() ? dependencies[i] : std::vector<int32_t>{};
        w.WriteInt32(static_cast<int32_t>(deps.size()));
        for (int32_t d : deps) w.WriteInt32(d);
    }
    return out;
}

}  // namespace ROZazuvi

/*
 * Serves a folder of packages and the version answers that go with it over HTTPS, for development.
 * parseConfig turns JSON text into a Config, the constructor loads the package tree and builds the
 * version list from it, and start() opens the server and publishes the answers. Files are read
 * during construction, so later changes on disk are not picked up. parseConfig reports a bad
 * setting through `error`, while the constructor throws.
 */
#include "tools/fishserve/DevServer.h"

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <zlib.h>
#include <nlohmann/json.hpp>

namespace fishserve {

namespace {

using nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Throws where parseConfig would fill `error`, since it serves the constructor. Binary mode
// matters because sizes and checksums are computed from this string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.generic_string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// zlib takes the length as a uInt, which can be narrower than size_t, so the bytes go in pieces of
// at most 1 GiB with the running value carried along. A string of 2.5 GiB takes three calls; an
// empty one takes none and gives 0.
uint32_t crcOf(const std::string& bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + done), n);
        done += n;
    }
    return static_cast<uint32_t>(crc);
}

// A missing key counts as success and leaves `out` at the default it came with. Only a value that
// cannot be converted gives false, with the key named in `error`.
template <class T>
bool take(const ordered_json& doc, const char* key, T& out, std::string& error) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    try {
        out = it->get<T>();
        return true;
    } catch (const std::exception&) {
        error = std::string("\"") + key + "\" has the wrong kind";
        return false;
    }
}

}  // namespace

std::optional<Config> parseConfig(const std::string& text, std::string& error) {
    const ordered_json doc = ordered_json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "the configuration is not a JSON object";
        return std::nullopt;
    }
    static const std::set<std::string> known = {
        "platform",    "packages",        "clientVersion", "beforeTavik",   "forceUpdate",  "updateDes",
        "downloadUrl", "isAllowRegister", "hallServers",   "gateServerUrl", "payServerUrl", "faults"};
    // Refusing unknown names keeps a misspelled setting from silently leaving its default in
    // force. A new setting therefore has to be added to `known` as well as read below.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!known.count(it.key())) {
            error = "unknown setting \"" + it.key() + "\"";
            return std::nullopt;
        }
    }
    Config c;
    auto& a = c.answers;
    // The addresses are emptied first, so one left out of the configuration stays empty and does
    // not fall back to a default of the answers. Settings not cleared here, such as forceUpdate,
    // keep their defaults.
    a.gateServerUrl.clear();
    a.payServerUrl.clear();
    a.hallServers.clear();
    a.downloadUrl = a.latestDownloadUrl = "";
    std::string updateDes = a.updateDes;
    if (!take(doc, "platform", c.platform, error) || !take(doc, "clientVersion", a.clientVersion, error) ||
        !take(doc, "beforeTavik", a.beforeTavik, error) || !take(doc, "forceUpdate", a.forceUpdate, error) ||
        !take(doc, "updateDes", updateDes, error) || !take(doc, "downloadUrl", a.downloadUrl, error) ||
        !take(doc, "isAllowRegister", a.isAllowRegister, error) ||
        !take(doc, "gateServerUrl", a.gateServerUrl, error) ||
        !take(doc, "payServerUrl", a.payServerUrl, error))
        return std::nullopt;
    // The "latest" fields have no settings of their own and are copied from the plain ones, so
    // these lines must stay after the take() calls.
    a.latestClientVersion = a.clientVersion;
    a.updateDes = a.latestUpdateDes = updateDes;
    a.latestDownloadUrl = a.downloadUrl;
    if (auto it = doc.find("packages"); it != doc.end()) {
        if (!it->is_object()) {
            error = "\"packages\" must map package names to versions";
            return std::nullopt;
        }
        for (auto p = it->begin(); p != it->end(); ++p) {
            // A version must be quoted: the bare number 1.10 would be read as 1.1, and the
            // constructor uses the text as a folder name.
            if (!p->is_string()) {
                error = "the version of \"" + p.key() + "\" must be a text";
                return std::nullopt;
            }
            c.packages.emplace_back(p.key(), p->get<std::string>());
        }
    }
    if (auto it = doc.find("hallServers"); it != doc.end()) {
        if (!it->is_array()) {
            error = "\"hallServers\" must be an array";
            return std::nullopt;
        }
        for (const auto& h : *it) {
            // The order of the tests matters: `h` is const, and operator[] on a const object needs
            // the key to exist. The kinds are settled here too, so the get() calls below cannot
            // throw. Ports such as -1 or 80.5 are refused.
            if (!h.is_object() || !h.contains("host") || !h["host"].is_string() || !h.contains("port") ||
                !h["port"].is_number_unsigned()) {
                error = "a hall server is {\"host\": text, \"port\": number}";
                return std::nullopt;
            }
            a.hallServers.emplace_back(h["host"].get<std::string>(), h["port"].get<uint32_t>());
        }
    }
    if (auto it = doc.find("faults"); it != doc.end()) {
        if (!it->is_object()) {
            error = "\"faults\" must map paths to faults";
            return std::nullopt;
        }
        for (auto f = it->begin(); f != it->end(); ++f) {
            fishtest::Fault fault;
            if (!f->is_object()) {
                error = "the fault of " + f.key() + " must be an object";
                return std::nullopt;
            }
            // Name and kind are tested together, so "status": "500" ends in the same error as an
            // unknown name. An empty object is accepted and leaves the fault at its defaults.
            for (auto k = f->begin(); k != f->end(); ++k) {
                bool ok = true;
                if (k.key() == "status" && k->is_number_integer())
                    fault.status = k->get<int>();
                else if (k.key() == "dropAfter" && k->is_number_integer())
                    fault.dropAfter = k->get<long>();
                else if (k.key() == "ignoreRange" && k->is_boolean())
                    fault.ignoreRange = k->get<bool>();
                else if (k.key() == "wrongBytes" && k->is_boolean())
                    fault.wrongBytes = k->get<bool>();
                else
                    ok = false;
                if (!ok) {
                    error = "unknown or wrong fault \"" + k.key() + "\" of " + f.key();
                    return std::nullopt;
                }
            }
            c.faults.emplace_back(f.key(), fault);
        }
    }
    return c;
}

DevServer::DevServer(Config config, const fs::path& packageTree) : config_(std::move(config)) {
    versions_ = fishtest::VersionServer::https(ca_.issue("IP:127.0.0.1"));
    if (!fs::is_directory(packageTree))
        throw std::runtime_error("no package folder " + packageTree.generic_string());
    std::uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(packageTree)) {
        // Links are tested first because is_regular_file() follows them, which would let a link
        // bring in a file from outside the tree.
        if (e.is_symlink())
            throw std::runtime_error("the package tree holds a link: " + e.path().generic_string());
        if (!e.is_regular_file()) continue;
        // The size is added before the file is read, so a tree over the limit is refused without
        // loading the file that crosses it. A total of exactly kMaxTreeBytes still passes.
        total += e.file_size();
        if (total > kMaxTreeBytes) throw std::runtime_error("the package tree is too large");
        // generic_string() gives forward slashes on every platform, as a URL path needs. The file
        // web/base/3/udt.lzp in the tree is served as kPackagePath + "/web/base/3/udt.lzp".
        const std::string rel = fs::relative(e.path(), packageTree).generic_string();
        versions_->server().addFile(std::string(kPackagePath) + "/" + rel, readFile(e.path()));
    }
    ordered_json list = ordered_json::object();
    for (const auto& [name, version] : config_.packages) {
        // With platform "web", package "base" and version "3" this is web/base/3/udt.lzp below the
        // tree. Each configured package must have this archive, or construction fails.
        const fs::path archive = packageTree / config_.platform / name / version / "udt.lzp";
        if (!fs::is_regular_file(archive))
            throw std::runtime_error("no full archive " + archive.generic_string() + " for " + name);
        const std::string bytes = readFile(archive);
        // Size and checksum come from one read of the archive, so the two agree with each other.
        list[name] = {{"version", version}, {"size", bytes.size()}, {"crc", crcOf(bytes)}};
    }
    versionList_ = list.dump();
    // Fault paths are used just as the configuration gives them; kPackagePath is not put in front.
    for (const auto& [path, fault] : config_.faults) versions_->server().setFault(path, fault);
}

DevServer::~DevServer() = default;

// Works on a copy of the configured answers and fills the two fields the configuration cannot set,
// the version list and the package address. The answers are set after the server has started, so a
// request arriving in between does not see them yet.
void DevServer::start() {
    versions_->start();
    fishtest::VersionAnswers a = config_.answers;
    a.versionList = versionList_;
    a.frontResUrl = versions_->server().url(kPackagePath);
    versions_->setAnswers(std::move(a));
}

int DevServer::port() const {
    return versions_->server().port();
}

std::string DevServer::host() const {
    return versions_->host();
}

}  // namespace fishserve

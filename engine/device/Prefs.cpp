/*
 * Keeps typed settings in memory and mirrors them to one JSON file with a section for each kind.
 * Prefs::open replaces the values with those of a file; after that, each accepted set and each
 * deletion that removes something writes the whole file again through tryWriteFileAtomically. The
 * getters read memory only. The functions ending in Locked expect the caller to hold the store's
 * mutex, which they do not take themselves.
 */
#include "engine/device/Prefs.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <variant>

#include "engine/core/Log.h"
#include "engine/device/FileIO.h"
#include "utility/strings/Text.h"

namespace engine {

namespace fs = std::filesystem;
namespace Strings = RAZoro::Orbit::Tools::Strings;
using Value = std::variant<int, float, std::string>;

namespace {
// A key has one value of one kind at a time: setting a text under a key that held an int replaces
// the int. With an empty file name the store lives in memory only.
struct Store {
    std::mutex mutex;
    std::string file;
    std::map<std::string, Value> values;
};
Store& store() {
    static Store s;
    return s;
}

// Non-finite floats have no JSON number: they are stored as the texts TryParseFloat reads back.
nlohmann::json floatToJson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    return f;
}

std::optional<float> floatFromJson(const nlohmann::json& j) {
    // Files written before non-finite floats had a text form hold null for them.
    if (j.is_null()) return std::numeric_limits<float>::quiet_NaN();
    if (j.is_string()) return Strings::TryParseFloat(j.get_ref<const std::string&>());
    if (!j.is_number()) return std::nullopt;
    const double d = j.get<double>();
    // Converting a double outside the float range is undefined, so such values become infinities
    // first: 1e300 reads as infinity and -1e300 as minus infinity.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        return d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

std::optional<int> intFromJson(const nlohmann::json& j) {
    if (!j.is_number()) return std::nullopt;
    // The parser gives non-negative whole numbers as unsigned. They are compared before narrowing,
    // so 3000000000 is refused instead of wrapping to a negative int.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(u);
    }
    const double d = j.get<double>();
    // A number written as 3.0 is accepted as 3, while 3.5 is refused. The range test has to come
    // before the casts below.
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    if (j.is_number_integer()) return static_cast<int>(j.get<std::int64_t>());
    return static_cast<int>(d);
}

std::optional<Value> valueFromJson(const std::string& kind, const nlohmann::json& j) {
    if (kind == "int") return intFromJson(j);
    if (kind == "float") return floatFromJson(j);
    // Any kind other than "int" and "float" is read as text.
    if (j.is_string()) return j.get<std::string>();
    return std::nullopt;
}

// Reads what fits its kind; false when anything did not (it is logged and left out).
bool readLocked(Store& st, const nlohmann::json& j) {
    // The exception makes open move the whole file aside; a bad section or entry below only makes
    // the result false.
    if (!j.is_object()) throw std::runtime_error("not a JSON object");
    bool whole = true;
    // A key present in several sections ends with the value of the last one read, so a text wins
    // over a float and a float over an int.
    for (const char* kind : {"int", "float", "string"}) {
        auto section = j.find(kind);
        // A missing section is no error and simply adds nothing.
        if (section == j.end()) continue;
        if (!section->is_object()) {
            Debug::LogError(std::string("Prefs: the \"") + kind + "\" entries in " + st.file +
                            " are not an object; left out");
            whole = false;
            continue;
        }
        for (auto it = section->begin(); it != section->end(); ++it) {
            if (auto v = valueFromJson(kind, *it)) {
                st.values[it.key()] = std::move(*v);
            } else {
                Debug::LogError("Prefs: \"" + it.key() + "\" in " + st.file + " is no " + kind + " but " +
                                it->type_name() + "; left out");
                whole = false;
            }
        }
    }
    return whole;
}

// Called with the lock held.
bool writeLocked(Store& st) {
    // Nothing to write to counts as success, so the setters and Save also work before a file is
    // opened.
    if (st.file.empty()) return true;
    try {
        nlohmann::json j = nlohmann::json::object();
        // All three sections are written, even when empty.
        for (const char* kind : {"int", "float", "string"}) j[kind] = nlohmann::json::object();
        for (auto& [k, v] : st.values) {
            if (auto* i = std::get_if<int>(&v))
                j["int"][k] = *i;
            else if (auto* f = std::get_if<float>(&v))
                j["float"][k] = floatToJson(*f);
            else
                j["string"][k] = std::get<std::string>(v);
        }
        std::error_code ec;
        // The error is ignored here: if the folder is really missing, the write below fails and is
        // logged.
        fs::create_directories(fs::path(st.file).parent_path(), ec);
        // Set refuses texts that are not UTF-8; replacing keeps any that slip through from
        // stopping every other value from being saved.
        const std::string text = j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::string error;
        if (!tryWriteFileAtomically(st.file, text, error)) {
            Debug::LogError("Prefs: cannot write " + st.file + ": " + error);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // Turns whatever was thrown while building or writing the text into a log entry, so a
        // failed save does not reach the setters as an exception.
        Debug::LogError("Prefs: cannot write " + st.file + ": " + e.what());
        return false;
    }
}

template <class T>
T get(const std::string& key, T def) {
    auto& st = store();
    std::lock_guard lock(st.mutex);
    auto it = st.values.find(key);
    if (it == st.values.end()) return def;
    // Kinds are not converted: after SetInt("a", 5), GetFloat("a", 1) returns the default 1, not
    // 5.
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return def;
}

void set(const std::string& key, Value v) {
    // A text the file cannot hold is refused here, where the caller still knows what it meant.
    if (!Strings::IsValidUtf8(key)) {
        Debug::LogError("Prefs: refused a key that is not valid UTF-8");
        return;
    }
    if (auto* text = std::get_if<std::string>(&v); text && !Strings::IsValidUtf8(*text)) {
        Debug::LogError("Prefs: refused the text for \"" + key + "\": not valid UTF-8");
        return;
    }
    auto& st = store();
    std::lock_guard lock(st.mutex);
    // The value stays in memory even if the write fails, and the next write tries it again along
    // with all the others.
    st.values[key] = std::move(v);
    writeLocked(st);
}
}  // namespace

void Prefs::open(const std::string& file) {
    auto& st = store();
    std::lock_guard lock(st.mutex);
    st.file = file;
    // Cleared before the early returns, so values of the previously opened file never leak into
    // the new one.
    st.values.clear();
    if (file.empty()) return;
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened leaves the store empty without an error, as on a first run; the
    // first write creates it.
    if (!in) return;
    bool whole;
    try {
        whole = readLocked(st, nlohmann::json::parse(in));
    } catch (const std::exception& e) {
        // Kept aside rather than overwritten, so nothing stored is lost without a trace.
        in.close();
        std::error_code ec;
        // Frees the name, so the next save creates a new file there. A failed rename is not
        // reported separately.
        fs::rename(file, file + ".corrupt", ec);
        // Drops anything taken over before the exception, so the store starts empty.
        st.values.clear();
        Debug::LogError("Prefs: unreadable file " + file + " moved aside: " + e.what());
        return;
    }
    if (!whole) {
        // The rest is used; a copy keeps what was left out before the next save replaces the file.
        in.close();
        std::error_code ec;
        // Copied rather than moved, because the entries that could be read are still in use and
        // the original remains their stored form. An earlier copy is overwritten.
        fs::copy_file(file, file + ".corrupt", fs::copy_options::overwrite_existing, ec);
        Debug::LogError("Prefs: " + file + " copied to " + file + ".corrupt, which keeps what was not read");
    }
}

const std::string& Prefs::file() {
    return store().file;
}

int Prefs::GetInt(const std::string& key, int d) {
    return get<int>(key, d);
}
float Prefs::GetFloat(const std::string& key, float d) {
    return get<float>(key, d);
}
std::string Prefs::GetString(const std::string& key, const std::string& d) {
    return get<std::string>(key, d);
}
// The argument's type picks the alternative of Value, and with it the section the entry is saved
// in.
void Prefs::SetInt(const std::string& key, int v) {
    set(key, v);
}
void Prefs::SetFloat(const std::string& key, float v) {
    set(key, v);
}
void Prefs::SetString(const std::string& key, const std::string& v) {
    set(key, v);
}

bool Prefs::HasKey(const std::string& key) {
    auto& st = store();
    std::lock_guard lock(st.mutex);
    return st.values.count(key) > 0;
}

void Prefs::DeleteKey(const std::string& key) {
    auto& st = store();
    std::lock_guard lock(st.mutex);
    // Deleting an unknown key changes nothing, so the file is not rewritten.
    if (st.values.erase(key)) writeLocked(st);
}

void Prefs::DeleteAll() {
    auto& st = store();
    std::lock_guard lock(st.mutex);
    // Only the values go; the file name stays, so the write below empties the stored file too.
    st.values.clear();
    writeLocked(st);
}

bool Prefs::Save() {
    auto& st = store();
    std::lock_guard lock(st.mutex);
    // The setters ignore the result of their own write, so this is how a caller learns whether the
    // current values reached the file.
    return writeLocked(st);
}

}  // namespace engine

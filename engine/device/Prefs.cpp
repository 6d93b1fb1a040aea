#include "engine/device/Prefs.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/core/Log.h"
#include "engine/device/FileIO.h"

namespace engine {

namespace fs = std::filesystem;
using Value = std::variant<int, float, std::string>;

namespace {
struct Store {
    std::mutex mutex;
    std::string file;
    std::map<std::string, Value> values;
};
Store& store() {
    static Store s;
    return s;
}

// Called with the lock held.
bool writeLocked(Store& st) {
    if (st.file.empty()) return true;
    nlohmann::json j = nlohmann::json::object();
    for (const char* kind : {"int", "float", "string"}) j[kind] = nlohmann::json::object();
    for (auto& [k, v] : st.values) {
        if (auto* i = std::get_if<int>(&v))
            j["int"][k] = *i;
        else if (auto* f = std::get_if<float>(&v))
            j["float"][k] = *f;
        else
            j["string"][k] = std::get<std::string>(v);
    }
    std::error_code ec;
    fs::create_directories(fs::path(st.file).parent_path(), ec);
    std::string error;
    if (!tryWriteFileAtomically(st.file, j.dump(1), error)) {
        Debug::LogError("Prefs: cannot write " + st.file + ": " + error);
        return false;
    }
    return true;
}

template <class T>
T get(const std::string& key, T def) {
    auto& st = store();
    std::lock_guard lock(st.mutex);
    auto it = st.values.find(key);
    if (it == st.values.end()) return def;
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return def;
}

void set(const std::string& key, Value v) {
    auto& st = store();
    std::lock_guard lock(st.mutex);
    st.values[key] = std::move(v);
    writeLocked(st);
}
}  // namespace

void Prefs::open(const std::string& file) {
    auto& st = store();
    std::lock_guard lock(st.mutex);
    st.file = file;
    st.values.clear();
    if (file.empty()) return;
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    try {
        auto j = nlohmann::json::parse(in);
        const nlohmann::json ints = j.value("int", nlohmann::json::object());
        const nlohmann::json floats = j.value("float", nlohmann::json::object());
        const nlohmann::json texts = j.value("string", nlohmann::json::object());
        for (auto it = ints.begin(); it != ints.end(); ++it) st.values[it.key()] = it->get<int>();
        for (auto it = floats.begin(); it != floats.end(); ++it) st.values[it.key()] = it->get<float>();
        for (auto it = texts.begin(); it != texts.end(); ++it) st.values[it.key()] = it->get<std::string>();
    } catch (const std::exception& e) {
        // Kept aside rather than overwritten, so nothing stored is lost without a trace.
        std::error_code ec;
        fs::rename(file, file + ".corrupt", ec);
        st.values.clear();
        Debug::LogError("Prefs: unreadable file " + file + " moved aside: " + e.what());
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
    if (st.values.erase(key)) writeLocked(st);
}

void Prefs::DeleteAll() {
    auto& st = store();
    std::lock_guard lock(st.mutex);
    st.values.clear();
    writeLocked(st);
}

bool Prefs::Save() {
    auto& st = store();
    std::lock_guard lock(st.mutex);
    return writeLocked(st);
}

}  // namespace engine

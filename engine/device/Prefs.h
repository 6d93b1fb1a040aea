#pragma once
// Stored preferences: key -> int / float / text, kept in one JSON file that is replaced atomically
// on every change, so a crash never leaves it half written.
//
// File: {"int": {key: n}, "float": {key: x}, "string": {key: "text"}}; a float that is not finite
// is stored as "NaN", "Infinity" or "-Infinity". On reading, an entry that does not fit its kind is
// left out (logged) and the file is copied to "<file>.corrupt" first; a file that is no JSON object
// is moved there whole.
#include <string>

namespace engine {

class Prefs {
public:
    // Binds the store to a file (loading it); an empty path keeps the store in memory only.
    static void open(const std::string& file);
    static const std::string& file();

    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    // Keys and texts must be UTF-8: anything else is refused (logged) and the old value stays.
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the file now (changes are written at once anyway); false when it could not be written.
    static bool Save();
};

}  // namespace engine

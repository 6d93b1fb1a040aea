#pragma once
// Resources built into the application: text assets and fonts found by path without extension.
// They are the files below the content folder's "Resources" folder, plus text assets and objects
// added in code.
#include <optional>
#include <string>

#include "engine/core/Object.h"

namespace engine {

class Font : public Object {
public:
    explicit Font(std::string name, std::string file) : Object(std::move(name)), file(std::move(file)) {}
    std::string file;
};

class BuiltinResources {
public:
    static constexpr const char* kFolder = "Resources";

    // The text of the text asset at `path` ("Data/Infos/GmStIf" for Resources/Data/Infos/GmStIf.xml);
    // empty when there is none.
    static std::optional<std::string> LoadText(const std::string& path);
    // The font at `path`; null when there is none. Fonts stay loaded until reset().
    static Font* LoadFont(const std::string& path);

    // The object registered at `path` (object templates built in code); null when there is none or
    // it is gone.
    static Object* LoadObject(const std::string& path);

    // A text asset that lives in memory only (takes precedence over files).
    static void addText(const std::string& path, std::string text);
    // Registers an object under a path; the caller keeps owning it.
    static void addObject(const std::string& path, Object* object);
    static void reset();
};

}  // namespace engine

#pragma once
// The interface toolkit's packages: a package is a described set of items (components, images) that
// the toolkit builds interface objects from. A package comes from a loaded bundle or from the
// built-in resources; its description is the text asset "<name>_fui", JSON:
//   {"id": "k3x9", "name": "UIModel", "items": [{"id": "a0", "name": "ModelPanel"}]}
// An item is addressed by its URL "ui://" + package id + item id. Item extensions name the class the
// toolkit makes for an item instead of its plain component. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class AssetBundle;
class Shader;
}  // namespace engine

namespace engine::ui {

class GComponent;

class UIPackage {
public:
    struct Item {
        std::string id;
        std::string name;
        // The item's whole description (JSON), what its object is built from.
        std::string description;
    };
    static constexpr const char* DescriptionSuffix = "_fui";
    static constexpr const char* URLPrefix = "ui://";

    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }
    // The built-in path it came from, or the bundle's name.
    const std::string& assetPath() const { return assetPath_; }
    const std::vector<Item>& items() const { return items_; }
    // The bundle it came from (null when it came from the built-in resources or the bundle is gone).
    AssetBundle* bundle() const;

    // From a loaded bundle that holds a "<name>_fui" description. Adding a package that is registered
    // already returns the registered one. Null, with an error line, when there is no valid description.
    static UIPackage* AddPackage(AssetBundle* bundle);
    // From the built-in text asset assetPath + "_fui".
    static UIPackage* AddPackage(const std::string& assetPath);
    // By id, name or asset path; nothing for an unknown one.
    static void RemovePackage(const std::string& packageIdOrName);
    static void RemoveAllPackages();
    static UIPackage* GetById(const std::string& id);
    static UIPackage* GetByName(const std::string& name);
    static std::vector<UIPackage*> GetPackages();
    // The item's URL; empty when the package or the item is unknown.
    static std::string GetItemURL(const std::string& packageName, const std::string& itemName);
    // The object of an item: of the class its extension names (a plain component without one),
    // named after the item and built from its description. Null, logged, for an unknown package or
    // item, an extension naming no registered class, or a description that does not build.
    static std::shared_ptr<GComponent> CreateObject(const std::string& packageName,
                                                    const std::string& itemName);

private:
    static UIPackage* add(const std::string& description, const std::string& assetPath, AssetBundle* bundle);
    std::string id_, name_, assetPath_;
    std::vector<Item> items_;
    Ref<AssetBundle> bundle_;
};

class UIObjectFactory {
public:
    // The class the toolkit makes for the item at `url` (registered by name).
    static void SetPackageItemExtension(const std::string& url, const std::string& typeName);
    static std::optional<std::string> GetPackageItemExtension(const std::string& url);
    static void Clear();
    // Classes that extensions may name; registered once per process by the layers that have them.
    using Factory = std::function<std::shared_ptr<GComponent>()>;
    static void RegisterType(const std::string& typeName, Factory factory);
    static std::shared_ptr<GComponent> NewObject(const std::string& typeName);
};

// How the toolkit finds the shaders of its materials.
class ShaderConfig {
public:
    using GetFunction = std::function<Shader*(const std::string& name)>;
    // Set by the resource layer; the engine's own lookup until then.
    static GetFunction Get;
    // Get, or the engine's lookup when Get is empty; a failing lookup gives null.
    static Shader* GetShader(const std::string& name);
    static void Reset();
};

}  // namespace engine::ui

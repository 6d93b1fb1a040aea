/*
 * Keeps the process-wide registries of interface packages, item extensions and class factories,
 * and builds objects from them. Both AddPackage forms find a description text and hand it to add,
 * which parses and registers it. CreateObject then looks the item up by package and item name,
 * picks a class through the extension stored under the item's URL, and lets the object build
 * itself from the item's JSON. Extensions and factories are separate maps joined by class name, so
 * they can be filled in either order, as long as both are there before the object is created.
 */
#include "engine/ui/UIPackage.h"

#include <map>

#include "engine/ui/UIToolkit.h"

#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/BuiltinResources.h"
#include "engine/render/Shader.h"

namespace engine::ui {

namespace {
// Owns the packages. Holding them by unique_ptr keeps the UIPackage pointers handed out valid
// while the vector grows; they end when the package is removed.
std::vector<std::unique_ptr<UIPackage>>& packages() {
    static std::vector<std::unique_ptr<UIPackage>> all;
    return all;
}
// Maps an item's URL to the name of the class to make for it.
std::map<std::string, std::string>& extensions() {
    static std::map<std::string, std::string> all;
    return all;
}
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
// The directory is cut first so that a dot in a folder name is not taken for the extension:
// "ui.v/Main_fui.bytes" gives "Main_fui".
std::string stem(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}
}  // namespace

// Starts out empty, which makes GetShader use the engine's own lookup.
ShaderConfig::GetFunction ShaderConfig::Get;

Shader* ShaderConfig::GetShader(const std::string& name) {
    try {
        // Only a lookup that throws is logged here; a null result is passed on as it is.
        return Get ? Get(name) : Shader::Find(name);
    } catch (const std::exception& e) {
        Debug::LogError("The interface toolkit cannot find the shader \"" + name + "\": " + e.what());
        return nullptr;
    }
}

void ShaderConfig::Reset() {
    Get = {};
}

AssetBundle* UIPackage::bundle() const {
    return bundle_.get();
}

UIPackage* UIPackage::add(const std::string& description, const std::string& assetPath, AssetBundle* bundle) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so fails the check below.
    auto j = nlohmann::json::parse(description, nullptr, false);
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("name") ||
        !j["name"].is_string()) {
        Debug::LogError("The interface package at \"" + assetPath + "\" has no valid description");
        return nullptr;
    }
    auto pkg = std::make_unique<UIPackage>();
    pkg->id_ = j["id"].get<std::string>();
    pkg->name_ = j["name"].get<std::string>();
    pkg->assetPath_ = assetPath;
    pkg->bundle_ = Ref<AssetBundle>(bundle);
    // Entries without a string id and name are skipped without failing the package. The whole
    // entry is kept as JSON text for building the object later.
    for (const auto& item : j.value("items", nlohmann::json::array()))
        if (item.is_object() && item.contains("id") && item["id"].is_string() && item.contains("name") &&
            item["name"].is_string())
            pkg->items_.push_back(
                {item["id"].get<std::string>(), item["name"].get<std::string>(), item.dump()});
    // The id alone decides whether a package is already registered. The newly parsed one is then
    // dropped, along with its items and bundle reference, and the registered one stays unchanged.
    if (UIPackage* existing = GetById(pkg->id_)) return existing;
    packages().push_back(std::move(pkg));
    return packages().back().get();
}

UIPackage* UIPackage::AddPackage(AssetBundle* bundle) {
    if (isNull(bundle)) {
        Debug::LogError("UIPackage.AddPackage: the bundle is null");
        return nullptr;
    }
    for (const std::string& name : bundle->GetAllAssetNames()) {
        // Compares the name without folder and extension. The first match decides: if it does not
        // load as text, the search stops and the error below is logged.
        if (!endsWith(stem(name), DescriptionSuffix)) continue;
        auto* text = bundle->LoadAsset<TextAsset>(name);
        if (!text) break;
        return add(text->text(), bundle->name(), bundle);
    }
    Debug::LogError("The bundle '" + bundle->name() + "' holds no interface package description");
    return nullptr;
}

UIPackage* UIPackage::AddPackage(const std::string& assetPath) {
    auto text = BuiltinResources::LoadText(assetPath + DescriptionSuffix);
    if (!text) {
        Debug::LogError("The interface package \"" + assetPath + "\" is not among the built-in resources");
        return nullptr;
    }
    return add(*text, assetPath, nullptr);
}

void UIPackage::RemovePackage(const std::string& key) {
    // One key can remove several packages, for example two that share a name. Pointers to them
    // obtained earlier are invalid afterwards, while extensions set for their items remain.
    std::erase_if(packages(), [&](const std::unique_ptr<UIPackage>& p) {
        return p->id_ == key || p->name_ == key || p->assetPath_ == key;
    });
}

void UIPackage::RemoveAllPackages() {
    packages().clear();
}

UIPackage* UIPackage::GetById(const std::string& id) {
    for (auto& p : packages())
        if (p->id_ == id) return p.get();
    return nullptr;
}

UIPackage* UIPackage::GetByName(const std::string& name) {
    // Names need not be unique, since only the id is checked on adding; the package registered
    // first wins.
    for (auto& p : packages())
        if (p->name_ == name) return p.get();
    return nullptr;
}

std::vector<UIPackage*> UIPackage::GetPackages() {
    std::vector<UIPackage*> out;
    // The pointers are borrowed, and the list does not follow later additions or removals.
    for (auto& p : packages()) out.push_back(p.get());
    return out;
}

std::string UIPackage::GetItemURL(const std::string& packageName, const std::string& itemName) {
    UIPackage* pkg = GetByName(packageName);
    if (!pkg) return {};
    for (const auto& item : pkg->items_)
        if (item.name == itemName) return std::string(URLPrefix) + pkg->id_ + item.id;
    return {};
}

std::shared_ptr<GComponent> UIPackage::CreateObject(const std::string& packageName,
                                                    const std::string& itemName) {
    UIPackage* pkg = GetByName(packageName);
    const Item* item = nullptr;
    if (pkg)
        for (const auto& i : pkg->items_)
            if (i.name == itemName) item = &i;
    // Covers an unknown package as well, because the item then stays null.
    if (!item) {
        Debug::LogError("UIPackage.CreateObject: no item \"" + itemName + "\" in package \"" + packageName +
                        "\"");
        return nullptr;
    }
    std::shared_ptr<GComponent> obj;
    // Builds the URL the same way as GetItemURL, so an extension set with that method's result is
    // found here.
    if (auto type = UIObjectFactory::GetPackageItemExtension(std::string(URLPrefix) + pkg->id_ + item->id)) {
        obj = UIObjectFactory::NewObject(*type);
        if (!obj) {
            Debug::LogError("UIPackage.CreateObject: the extension class \"" + *type + "\" of \"" + itemName +
                            "\" is not registered");
            return nullptr;
        }
    } else {
        obj = std::make_shared<GComponent>();
    }
    // Set before construction, so the name is already in place while the object builds itself.
    obj->name = item->name;
    if (!obj->ConstructFromXML(item->description)) {
        // A partly built object is disposed of before the last reference to it goes.
        obj->Dispose();
        return nullptr;
    }
    return obj;
}

namespace {
std::map<std::string, UIObjectFactory::Factory>& types() {
    static std::map<std::string, UIObjectFactory::Factory> t;
    return t;
}
}  // namespace

void UIObjectFactory::RegisterType(const std::string& typeName, Factory factory) {
    // Registering a name again replaces its factory.
    types()[typeName] = std::move(factory);
}

std::shared_ptr<GComponent> UIObjectFactory::NewObject(const std::string& typeName) {
    auto it = types().find(typeName);
    // An unknown name and an empty factory both give null, so calling an empty std::function,
    // which would throw, is avoided.
    return it == types().end() || !it->second ? nullptr : it->second();
}

void UIObjectFactory::SetPackageItemExtension(const std::string& url, const std::string& typeName) {
    if (url.empty()) {
        Debug::LogError("UIObjectFactory.SetPackageItemExtension: the URL is empty");
        return;
    }
    // The class name is not checked here; an unregistered one shows up as an error in
    // CreateObject. A second call for the same URL replaces the first.
    extensions()[url] = typeName;
}

std::optional<std::string> UIObjectFactory::GetPackageItemExtension(const std::string& url) {
    auto it = extensions().find(url);
    if (it == extensions().end()) return std::nullopt;
    return it->second;
}

void UIObjectFactory::Clear() {
    // Leaves the registered factories in place, since they are set up once per process.
    extensions().clear();
}

}  // namespace engine::ui

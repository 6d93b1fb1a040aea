/*
 * Turns asset sources into the binary forms a bundle stores and packs the results into one
 * container. Compile picks an encoder by file extension; an encoder appends to a fresh byte vector
 * through a BinaryWriter, and WriteBundle lays the finished entries out behind a table. Prefabs
 * and scenes share writeNode, which walks an object tree depth first. Lists are written as a count
 * followed by their items, so a reader has to take the fields in exactly the order written here.
 * Malformed descriptions leave by an exception from bad(), so the caller gets no partial result.
 */
#include "engine/assets/AssetSource.h"

#include <stdexcept>

#include "engine/assets/BinaryIO.h"
#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"
#include "utility/security/Crc32.h"

namespace engine {

namespace {

using nlohmann::json;

// Being [[noreturn]] lets parseJson end its catch block with this call and no return after it.
[[noreturn]] void bad(const std::string& what) {
    throw std::invalid_argument(what);
}

// The fallback stands in for a missing key only: a key that is present with another type, null
// included, throws. text() and numbers() keep the same rule.
float number(const json& j, const char* key, float fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) bad(std::string("\"") + key + "\" must be a number");
    return it->get<float>();
}

std::string text(const json& j, const char* key, const std::string& fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_string()) bad(std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
}

// Takes all N numbers or none: with N = 3, [1, 2] throws instead of being filled up from the
// fallback.
template <std::size_t N>
std::array<float, N> numbers(const json& j, const char* key, std::array<float, N> fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_array() || it->size() != N)
        bad(std::string("\"") + key + "\" must be " + std::to_string(N) + " numbers");
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        if (!(*it)[i].is_number())
            bad(std::string("\"") + key + "\" must be " + std::to_string(N) + " numbers");
        out[i] = (*it)[i].get<float>();
    }
    return out;
}

// The root of a tree is depth 0, so a chain may reach 64 levels below it. This bounds the
// recursion of writeNode.
constexpr int kMaxDepth = 64;

// Writes one object, then its children by recursion, so a whole subtree lies before the next
// sibling. No node length is stored: the next node is found only by consuming this one's fields in
// order. An empty {} is valid and becomes an active "GameObject" on layer 0 with scale 1.
void writeNode(BinaryWriter& w, const json& node, int depth) {
    if (!node.is_object()) bad("an object must be a JSON object");
    if (depth > kMaxDepth) bad("objects nest deeper than " + std::to_string(kMaxDepth));
    w.WriteString(text(node, "name", "GameObject"));
    w.WriteString(text(node, "tag", "Untagged"));
    w.WriteInt32(static_cast<int32_t>(number(node, "layer", 0)));
    auto active = node.find("active");
    // Checked ahead of get<bool>(), which would throw the JSON library's own type error instead of
    // std::invalid_argument. A missing key means active.
    if (active != node.end() && !active->is_boolean()) bad("\"active\" must be true or false");
    w.WriteBoolean(active == node.end() || active->get<bool>());
    auto p = numbers<3>(node, "position", {0, 0, 0});
    auto r = numbers<3>(node, "rotation", {0, 0, 0});
    auto s = numbers<3>(node, "scale", {1, 1, 1});
    // Sources give the rotation as three Euler angles while the stored form is a quaternion, so
    // the transform takes 3 + 4 + 3 floats, 40 bytes.
    Quaternion q = eulerToQuaternion(Vector3(r[0], r[1], r[2]));
    for (float v : p) w.WriteSingle(v);
    for (float v : {q.x, q.y, q.z, q.w}) w.WriteSingle(v);
    for (float v : s) w.WriteSingle(v);
    auto comps = node.find("components");
    if (comps != node.end() && !comps->is_array()) bad("\"components\" must be a list");
    // A missing list and an empty one are stored alike, as a count of 0.
    w.Write7BitEncodedInt(comps == node.end() ? 0 : static_cast<uint32_t>(comps->size()));
    if (comps != node.end())
        for (const auto& c : *comps) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                bad("a component needs a \"type\" text");
            w.WriteString(c["type"].get<std::string>());
            json fields = c.value("fields", json::object());
            if (!fields.is_object()) bad("\"fields\" must be a JSON object");
            // The fields are MessagePack behind their byte length, so a reader can step over them
            // without knowing the component type. A component without fields still stores an empty
            // map, which is one byte.
            auto packed = json::to_msgpack(fields);
            w.Write7BitEncodedInt(static_cast<uint32_t>(packed.size()));
            w.WriteBytes(packed);
        }
    auto children = node.find("children");
    if (children != node.end() && !children->is_array()) bad("\"children\" must be a list");
    w.Write7BitEncodedInt(children == node.end() ? 0 : static_cast<uint32_t>(children->size()));
    if (children != node.end())
        for (const auto& c : *children) writeNode(w, c, depth + 1);
}

// The lower-cased extension with its dot, or empty. A dot before the last slash belongs to a
// folder: "ui/Icon.PNG" gives ".png", "v1.2/readme" gives "".
std::string extensionOf(const std::string& name) {
    auto slash = name.find_last_of('/');
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = name.substr(dot);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Cuts at the last dot only and keeps the case: "ui/Icon.small.png" gives "Icon.small".
std::string stemOf(const std::string& name) {
    auto slash = name.find_last_of('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Rethrows a syntax error as std::invalid_argument with the asset's name in front, so callers meet
// one exception type and can tell which source failed.
json parseJson(std::span<const uint8_t> bytes, const std::string& name) {
    try {
        return json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& e) {
        bad(name + ": " + e.what());
    }
}

}  // namespace

// Each sprite is its name and seven floats: rectangle, pivot, pixels per unit. The PNG goes in
// last, unchanged, behind its byte length.
std::vector<uint8_t> AssetSource::EncodeTexture(std::span<const uint8_t> png, int mipCount,
                                                const std::vector<SpriteSource>& sprites) {
    std::vector<uint8_t> out;
    BinaryWriter w(out);
    w.WriteInt32(mipCount);
    w.Write7BitEncodedInt(static_cast<uint32_t>(sprites.size()));
    for (const auto& s : sprites) {
        w.WriteString(s.name);
        for (float v :
             {s.rect.x, s.rect.y, s.rect.width, s.rect.height, s.pivot.x, s.pivot.y, s.pixelsPerUnit})
            w.WriteSingle(v);
    }
    w.Write7BitEncodedInt(static_cast<uint32_t>(png.size()));
    w.WriteBytes(png);
    return out;
}

std::vector<uint8_t> AssetSource::EncodeShader(const std::string& name,
                                               const std::vector<std::string>& properties) {
    std::vector<uint8_t> out;
    BinaryWriter w(out);
    w.WriteString(name);
    w.Write7BitEncodedInt(static_cast<uint32_t>(properties.size()));
    for (const auto& p : properties) w.WriteString(p);
    return out;
}

std::vector<uint8_t> AssetSource::EncodeShaderVariants(const json& d) {
    // Has to precede value(), which throws the JSON library's own exception when called on
    // anything but an object.
    if (!d.is_object()) bad("a shader-variant collection must be a JSON object");
    json variants = d.value("variants", json::array());
    if (!variants.is_array()) bad("\"variants\" must be a list");
    std::vector<uint8_t> out;
    BinaryWriter w(out);
    w.Write7BitEncodedInt(static_cast<uint32_t>(variants.size()));
    for (const auto& v : variants) {
        if (!v.is_object()) bad("a variant must be a JSON object");
        w.WriteString(text(v, "shader", ""));
        json keywords = v.value("keywords", json::array());
        if (!keywords.is_array()) bad("\"keywords\" must be a list");
        w.Write7BitEncodedInt(static_cast<uint32_t>(keywords.size()));
        for (const auto& k : keywords) {
            if (!k.is_string()) bad("keywords are texts");
            w.WriteString(k.get<std::string>());
        }
    }
    return out;
}

std::vector<uint8_t> AssetSource::EncodeMaterial(const json& d) {
    if (!d.is_object()) bad("a material must be a JSON object");
    std::vector<uint8_t> out;
    BinaryWriter w(out);
    w.WriteString(text(d, "shader", ""));
    json floats = d.value("floats", json::object());
    json textures = d.value("textures", json::object());
    if (!floats.is_object() || !textures.is_object()) bad("\"floats\" and \"textures\" must be JSON objects");
    w.Write7BitEncodedInt(static_cast<uint32_t>(floats.size()));
    // The JSON library keeps object keys sorted, so the entries come out in key order and the same
    // description gives the same bytes however its keys were arranged.
    for (auto& [k, v] : floats.items()) {
        if (!v.is_number()) bad("float \"" + k + "\" must be a number");
        w.WriteString(k);
        w.WriteSingle(v.get<float>());
    }
    w.Write7BitEncodedInt(static_cast<uint32_t>(textures.size()));
    for (auto& [k, v] : textures.items()) {
        // A texture is stored as the name of an asset; whether such an asset exists is not checked
        // here.
        if (!v.is_string()) bad("texture \"" + k + "\" must name an asset");
        w.WriteString(k);
        w.WriteString(v.get<std::string>());
    }
    return out;
}

std::vector<uint8_t> AssetSource::EncodePrefab(const json& d) {
    std::vector<uint8_t> out;
    BinaryWriter w(out);
    // writeNode itself refuses anything but an object, so no check is needed before it.
    writeNode(w, d, 0);
    return out;
}

std::vector<uint8_t> AssetSource::EncodeScene(const json& d) {
    if (!d.is_object()) bad("a scene must be a JSON object");
    json roots = d.value("roots", json::array());
    if (!roots.is_array()) bad("\"roots\" must be a list");
    std::vector<uint8_t> out;
    BinaryWriter w(out);
    w.Write7BitEncodedInt(static_cast<uint32_t>(roots.size()));
    // Each root starts again at depth 0, so the nesting limit applies to each tree on its own.
    for (const auto& r : roots) writeNode(w, r, 0);
    return out;
}

BundleEntrySource AssetSource::Compile(const std::string& name, std::span<const uint8_t> bytes,
                                       const json& settings) {
    const std::string ext = extensionOf(name);
    if (ext == ".png") {
        DecodedImage image;
        std::string error;
        // Decoding refuses a broken image at packing time and yields the size for the default
        // rectangles. The entry stores the PNG bytes as given, not the decoded pixels.
        if (!Texture2D::DecodeImage(bytes, image, error)) bad(name + ": " + error);
        json s = settings.is_object() ? settings : json::object();
        int mips = static_cast<int>(number(s, "mipCount", 1));
        std::vector<SpriteSource> sprites;
        // An empty "sprites" list yields a texture without sprites; only a missing key brings the
        // whole-image sprite below.
        if (s.contains("sprites")) {
            if (!s["sprites"].is_array()) bad(name + ": \"sprites\" must be a list");
            for (const auto& sp : s["sprites"]) {
                if (!sp.is_object()) bad(name + ": a sprite must be a JSON object");
                // Without a "rect" the sprite covers the image: {0, 0, 64, 32} for one of 64 by 32
                // pixels.
                auto r = numbers<4>(sp, "rect", {0, 0, float(image.width), float(image.height)});
                auto pv = numbers<2>(sp, "pivot", {0.5f, 0.5f});
                sprites.push_back({text(sp, "name", stemOf(name)),
                                   {r[0], r[1], r[2], r[3]},
                                   {pv[0], pv[1]},
                                   number(sp, "pixelsPerUnit", 100)});
            }
        } else {
            // One sprite over the whole image, named after the file.
            sprites.push_back(
                {stemOf(name), {0, 0, float(image.width), float(image.height)}, {0.5f, 0.5f}, 100});
        }
        return {name, AssetKind::Texture, EncodeTexture(bytes, mips, sprites)};
    }
    if (ext == ".prefab") return {name, AssetKind::Prefab, EncodePrefab(parseJson(bytes, name))};
    if (ext == ".mat") return {name, AssetKind::Material, EncodeMaterial(parseJson(bytes, name))};
    if (ext == ".shadervariants")
        return {name, AssetKind::ShaderVariants, EncodeShaderVariants(parseJson(bytes, name))};
    if (ext == ".scene") return {name, AssetKind::Scene, EncodeScene(parseJson(bytes, name))};
    if (ext == ".shader") {
        json d = parseJson(bytes, name);
        if (!d.is_object()) bad(name + ": a shader must be a JSON object");
        std::vector<std::string> props;
        for (const auto& p : d.value("properties", json::array())) {
            if (!p.is_string()) bad(name + ": shader properties are texts");
            props.push_back(p.get<std::string>());
        }
        return {name, AssetKind::Shader, EncodeShader(text(d, "name", stemOf(name)), props)};
    }
    return {name, AssetKind::Bytes, std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

std::vector<uint8_t> AssetSource::WriteBundle(const std::string& bundleName,
                                              const std::vector<BundleEntrySource>& entries,
                                              bool withHeader) {
    // The first entry decides for the whole bundle, because the table holds a single scene flag;
    // an empty list counts as not scenes.
    bool scenes = !entries.empty() && entries.front().kind == AssetKind::Scene;
    for (const auto& e : entries)
        if ((e.kind == AssetKind::Scene) != scenes)
            bad(bundleName + ": scenes and other assets cannot share a bundle");
    std::vector<uint8_t> out;
    if (withHeader) {
        const auto& h = BundleFormat::Header();
        out.assign(h.begin(), h.end());
    }
    BinaryWriter w(out);
    // Written with or without the header. The header's parts take 8 + 4 + 6 + 11 = 29 bytes and
    // stop short of this terminator, so a headerless bundle begins with it.
    w.Write(0);  // the zero byte that ends the engine version text
    for (char c : {'T', 'O', 'C', '1'}) w.Write(static_cast<uint8_t>(c));
    w.WriteString(bundleName);
    w.Write(scenes ? 1 : 0);
    w.Write7BitEncodedInt(static_cast<uint32_t>(entries.size()));
    // Offsets count from the start of the data area, so neither the header nor the table's length
    // affects them. Entries of 10 and 25 bytes get offsets 0 and 10.
    uint64_t offset = 0;
    for (const auto& e : entries) {
        w.WriteString(e.name);
        w.Write(static_cast<uint8_t>(e.kind));
        w.WriteUInt64(offset);
        w.WriteUInt64(e.data.size());
        w.WriteUInt32(RAZoro::Orbit::Tools::Security::Crc32::Compute(e.data));
        offset += e.data.size();
    }
    // The data must follow in table order without padding, or the offsets above would point at
    // other bytes.
    for (const auto& e : entries) w.WriteBytes(e.data);
    return out;
}

}  // namespace engine

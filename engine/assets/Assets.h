#pragma once
// Asset kinds that only bundles bring: text assets and sprites cut from textures. Textures, materials
// and shaders live in engine/render; object templates (prefabs) are scene objects outside every
// scene (GameObject::CreateIn(nullptr)).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"

namespace engine {

// Bytes of a file as it was packed; `text()` reads them as UTF-8. The bytes are the asset's own, or
// lie in memory it shares with what it was loaded from, kept alive by its holder.
class TextAsset : public Object {
public:
    TextAsset(std::string name, std::vector<uint8_t> bytes)
        : Object(std::move(name)), own_(std::move(bytes)), bytes_(own_) {}
    TextAsset(std::string name, std::shared_ptr<const void> holder, std::span<const uint8_t> bytes)
        : Object(std::move(name)), holder_(std::move(holder)), bytes_(bytes) {}
    std::span<const uint8_t> bytes() const { return bytes_; }
    std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }

private:
    std::vector<uint8_t> own_;
    std::shared_ptr<const void> holder_;
    std::span<const uint8_t> bytes_;
};

// A rectangle of a texture, with its pivot (0..1 of the rectangle) and pixels per world unit.
class Sprite : public Object {
public:
    Sprite(std::string name, Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
        : Object(std::move(name)),
          texture_(texture),
          rect(rect),
          pivot(pivot),
          pixelsPerUnit(pixelsPerUnit) {}
    // Null once the texture is gone.
    Texture2D* texture() const { return texture_.get(); }

private:
    Ref<Texture2D> texture_;

public:
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
};

}  // namespace engine

#pragma once
// Sprite atlases (sets of sprites looked up by name) and the renderer that draws one sprite.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/render/Material.h"

namespace engine {

class SpriteAtlas : public Object {
public:
    explicit SpriteAtlas(std::string name = {}) : Object(std::move(name)) {}
    // An atlas made at run time, kept until it is destroyed.
    static SpriteAtlas* Create(std::string name);

    // The sprite of that name, or null.
    Sprite* GetSprite(const std::string& name) const;
    int spriteCount() const { return static_cast<int>(sprites_.size()); }
    // Takes the sprite; one of the same name is replaced. Returns the stored sprite.
    Sprite* Add(std::unique_ptr<Sprite> sprite);
    // A sprite of that name over the whole of `texture` (which may be null).
    Sprite* AddSprite(const std::string& name, Texture2D* texture = nullptr);

private:
    std::vector<std::unique_ptr<Sprite>> sprites_;
};

class SpriteRenderer : public Renderer {
public:
    SpriteRenderer() = default;
    SpriteRenderer(const SpriteRenderer&) = default;
    ENGINE_CLONEABLE(SpriteRenderer)

    // Null when unset or destroyed.
    Sprite* sprite() const { return sprite_.get(); }
    void setSprite(Sprite* sprite);
    // How many times the shown sprite changed (what a frame animation looks at).
    long long spriteChanges() const { return spriteChanges_; }

    bool flipX = false;
    bool flipY = false;

private:
    Ref<Sprite> sprite_;
    long long spriteChanges_ = 0;
};

}  // namespace engine

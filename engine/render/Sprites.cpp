/*
 * Stores an atlas's sprites in a plain list searched by name, and counts changes of the sprite a
 * renderer shows. Add keeps names unique, which lets GetSprite stop at the first match.
 */
#include "engine/render/Sprites.h"

#include <algorithm>

namespace engine {

ENGINE_REGISTER_COMPONENT(SpriteRenderer);

SpriteAtlas* SpriteAtlas::Create(std::string name) {
    return static_cast<SpriteAtlas*>(Object::Adopt(std::make_unique<SpriteAtlas>(std::move(name))));
}

Sprite* SpriteAtlas::GetSprite(const std::string& name) const {
    for (const auto& s : sprites_)
        if (s->name() == name) return s.get();
    return nullptr;
}

Sprite* SpriteAtlas::Add(std::unique_ptr<Sprite> sprite) {
    if (!sprite) return nullptr;
    auto it = std::find_if(sprites_.begin(), sprites_.end(),
                           [&](const auto& s) { return s->name() == sprite->name(); });
    // Replacing destroys the old sprite, so plain pointers to it end here; the new one takes over
    // its place in the list.
    if (it != sprites_.end()) {
        *it = std::move(sprite);
        return it->get();
    }
    sprites_.push_back(std::move(sprite));
    return sprites_.back().get();
}

Sprite* SpriteAtlas::AddSprite(const std::string& name, Texture2D* texture) {
    Rect rect{0, 0, texture ? static_cast<float>(texture->width) : 0.f,
              texture ? static_cast<float>(texture->height) : 0.f};
    return Add(std::make_unique<Sprite>(name, texture, rect, Vector2(0.5f, 0.5f), 100.f));
}

void SpriteRenderer::setSprite(Sprite* sprite) {
    // Compared before the assignment, so setting the same sprite again is not counted as a change.
    if (sprite_.get() != sprite) ++spriteChanges_;
    sprite_ = Ref<Sprite>(sprite);
}

}  // namespace engine

/*
 * Keeps a list of the live painters and fills colour targets pixel by pixel with a gradient, a
 * grid and discs. Constructors add to the list and the destructor removes, so its raw pointers
 * stay valid. PaintCamera walks it, skips painters the camera does not see and calls Paint on the
 * others; as each one covers the whole target, the last one painted is what remains.
 */
#include "engine/render/Painter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Painter);

namespace {
// Live painters in creation order; a painter leaves the list when it is destroyed.
std::vector<Painter*>& painters() {
    // A local static exists from its first use, so a painter made during static initialisation can
    // register too.
    static std::vector<Painter*> list;
    return list;
}
}  // namespace

Painter::Painter() {
    painters().push_back(this);
}

// Written out because a generated copy would not enter the list. A field added to the class must
// be added here as well, or clones fall back to its default.
Painter::Painter(const Painter& other)
    : Renderer(other),
      enabled(other.enabled),
      top(other.top),
      bottom(other.bottom),
      discs(other.discs),
      gridSpacing(other.gridSpacing),
      gridColor(other.gridColor) {
    painters().push_back(this);
}

Painter::~Painter() {
    std::erase(painters(), this);
}

void Painter::Paint(RenderTexture& target) const {
    if (!target.IsCreated() || target.pixels().empty()) return;
    const int w = target.width, h = target.height;
    float* out = target.pixels().data();
    const float ga = std::clamp(gridColor.a, 0.0f, 1.0f);
    auto put = [](float* p, const Color& c) { p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a; };
    for (int y = 0; y < h; ++y) {
        // Dividing by h - 1 makes the last row exactly the bottom colour. A target one row high
        // takes the top colour, which avoids 0 / 0.
        const float t = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0.0f;
        const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                      top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
        // The grid colour's alpha is only the mixing weight and the pixel keeps the gradient's
        // alpha. At weight 0.25, a channel of 0.2 mixed towards 1 becomes 0.4.
        const Color line{c.r + (gridColor.r - c.r) * ga, c.g + (gridColor.g - c.g) * ga,
                         c.b + (gridColor.b - c.b) * ga, c.a};
        float* row = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
        // The spacing is tested first, so that 0 never reaches the remainder.
        const bool gridRow = gridSpacing > 0 && y % gridSpacing == 0;
        for (int x = 0; x < w; ++x)
            put(row + static_cast<std::size_t>(x) * 4,
                gridRow || (gridSpacing > 0 && x % gridSpacing == 0) ? line : c);
        // Each disc covers one span of the row: the pixels whose centres lie inside it.
        const float py = static_cast<float>(y) + 0.5f;
        for (const Disc& d : discs) {
            // The radius scales with the height on both axes, which keeps discs round on a target
            // that is not square.
            const float r = d.radius * static_cast<float>(h), dy = py - d.centre.y * static_cast<float>(h);
            if (!(r > 0) || dy * dy > r * r) continue;
            const float half = std::sqrt(r * r - dy * dy), cx = d.centre.x * static_cast<float>(w);
            // Finds the first and last pixel whose centre x + 0.5 is within half of cx: cx = 10
            // and half = 2 give pixels 8 to 11.
            const int x0 = std::max(0, static_cast<int>(std::ceil(cx - half - 0.5f)));
            const int x1 = std::min(w - 1, static_cast<int>(std::floor(cx + half - 0.5f)));
            for (int x = x0; x <= x1; ++x) put(row + static_cast<std::size_t>(x) * 4, d.color);
        }
    }
    target.UpdateColorBuffer();
}

void Painter::PaintCamera(const Camera& camera, RenderTexture* target) {
    for (const Painter* p : painters()) {
        const GameObject* go = p->gameObject();
        if (!p->enabled || !go || !go->activeInHierarchy() ||
            (camera.cullingMask & (1 << (go->layer() & 31))) == 0)
            continue;
        // The screen's buffer is made only when something draws into it.
        if (!target) target = RenderPipeline::screenTarget();
        if (!target) return;
        p->Paint(*target);
    }
}

}  // namespace engine

#pragma once
// A renderer that stands in for scene geometry: it paints a synthetic picture (a vertical gradient,
// bright discs, a fine grid) over the whole colour target of every camera whose culling mask holds
// its object's layer. The camera walk paints a camera's painters before its passes run, so
// post-processing sees a picture with bright spots and sharp edges.
#include <vector>

#include "engine/render/Material.h"

namespace engine {

class Camera;
class RenderTexture;

class Painter : public Renderer {
public:
    Painter();
    Painter(const Painter& other);
    ~Painter() override;
    ENGINE_CLONEABLE(Painter)

    // A disabled painter draws nothing.
    bool enabled = true;
    // The gradient, from the top row to the bottom row.
    Color top{0.05f, 0.10f, 0.30f, 1}, bottom{0.00f, 0.35f, 0.45f, 1};
    // Discs in texture coordinates (u right, v down), the radius a fraction of the target's height;
    // their colour replaces the gradient (values above 1 are kept: float targets).
    struct Disc {
        Vector2 centre;
        float radius = 0.05f;
        Color color{1, 1, 1, 1};
    };
    std::vector<Disc> discs;
    // One-pixel grid lines every `gridSpacing` pixels (0: none), mixed in by the colour's alpha.
    int gridSpacing = 16;
    Color gridColor{1, 1, 1, 0.25f};

    // Paints the picture over the whole texture.
    void Paint(RenderTexture& target) const;
    // Paints every painter `camera` sees (active objects, culling mask), in the order they were made,
    // into `target`, or into the screen's colour (RenderPipeline::screenTarget) for null.
    static void PaintCamera(const Camera& camera, RenderTexture* target);
};

}  // namespace engine

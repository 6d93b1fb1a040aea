#pragma once
// Fast row forms of the common blur pass: a weighted mean of samples at fixed offsets,
//   out(u, v) = sum_k w_k * sample(u + du_k, v + dv_k) / sum_k w_k   (sums in tap order).
// The sample positions of every tap are worked out once per draw, by column and by row (texel
// indices after wrapping and the bilinear fractions), so the loops over a row only load texels and
// mix them, four channels at a time. The values are those SampledImage::sample gives at each tap.
#include <vector>

#include "engine/render/ShaderKernels.h"

namespace engine {

struct Tap {
    float du = 0, dv = 0;  // in texture coordinates, added to the output texel's centre
    float weight = 1;
};

// The row form of the taps over `source` for a `width` x `height` output; `mode` Point samples the
// texel under each position, any other mode bilinear. Empty when the source is not RGBA floats
// (8-bit textures go through the pixel path) or there are no taps.
RowFunction TapRows(const SampledImage& source, int width, int height, std::vector<Tap> taps,
                    FilterMode mode);

}  // namespace engine

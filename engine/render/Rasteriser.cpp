/*
 * Draws one sub-mesh into a float colour target on the CPU, with optional depth, blending and
 * perspective-correct attributes. Draw transforms, clips and prepares the triangles on the calling
 * thread, then splits the rows into bands, and each band scans the whole triangle list for its own
 * rows. A pixel belongs to one band, and each band takes the triangles in index order, so blending
 * and depth need no locks and give the same result for any number of bands.
 */
#include "engine/render/Rasteriser.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "engine/async/Threading.h"
#include "engine/render/RenderTexture.h"

namespace engine {

namespace {
// Stays in clip space, before the division by w, where positions and attributes can still be
// interpolated linearly along a clipped edge.
struct ClipVertex {
    Vector4 clip;
    Vector3 world;
    Vector2 uv;
};

ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, float t) {
    return {a.clip + (b.clip - a.clip) * t, a.world + (b.world - a.world) * t, a.uv + (b.uv - a.uv) * t};
}

// A triangle ready for scanning: screen positions, depth, and attributes over w.
struct Setup {
    // Attributes divided by w vary linearly across the screen, as 1/w does; dividing one by the
    // other at a pixel gives back the true value.
    float x[3], y[3], z[3], invW[3];
    Vector3 worldW[3];
    Vector2 uvW[3];
    float area;
    int x0, x1, y0, y1;  // pixel bounds, inclusive-exclusive
};

// Whether a pixel exactly on the edge a -> b belongs to the triangle: one of the two triangles that
// share an edge (they run it in opposite directions) takes it.
bool ownsEdge(float ax, float ay, float bx, float by) {
    const float dy = by - ay, dx = bx - ax;
    // An edge is owned when y grows along it, or when it is level and x shrinks. (0, 0) to (0, 4)
    // is owned and the reverse is not, so a shared edge is neither drawn twice nor left open.
    return dy > 0 || (dy == 0 && dx < 0);
}

// Onto the 1/16 pixel grid (coordinates too far out to keep exact stay as they are).
float snap(float v) {
    // 10.03 becomes 160 / 16 = 10. NaN fails the comparison and passes through, to be dropped with
    // its triangle later.
    return std::abs(v) < 1.0e6f ? std::round(v * 16.0f) / 16.0f : v;
}

// Twice the signed area of a, b, p: the sign tells on which side of the edge p lies.
float edge(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Expects a positive area and pixel bounds already cut to the target; only the rows are narrowed
// further here.
void scan(const Setup& t, int rowBegin, int rowEnd, float* color, std::vector<float>* depth, int width,
          int height, const SurfacePass& pass, const SurfaceFunction& surface) {
    const int y0 = std::max(t.y0, rowBegin), y1 = std::min(t.y1, rowEnd);
    // Edge k lies opposite vertex k, so its value divided by the area is that vertex's weight.
    const bool own0 = ownsEdge(t.x[1], t.y[1], t.x[2], t.y[2]),
               own1 = ownsEdge(t.x[2], t.y[2], t.x[0], t.y[0]),
               own2 = ownsEdge(t.x[0], t.y[0], t.x[1], t.y[1]);
    const float invArea = 1.0f / t.area;
    float* zbuf = depth ? depth->data() : nullptr;
    // Each edge as a x + b y + c: the row part once a row, the same for every band.
    const int from[3] = {1, 2, 0}, to[3] = {2, 0, 1};
    // Vertices sit on a 1/16 pixel grid, so in doubles these are exact: an edge shared by two
    // triangles gives each the exact negative of the other's value, and the fill rule decides ties.
    double ea[3], eb[3], ec[3];
    for (int k = 0; k < 3; ++k) {
        const double ax = t.x[from[k]], ay = t.y[from[k]], bx = t.x[to[k]], by = t.y[to[k]];
        // These are the terms of edge() multiplied out and grouped by px, by py and the rest.
        ea[k] = -(by - ay);
        eb[k] = bx - ax;
        ec[k] = (by - ay) * ax - (bx - ax) * ay;
    }
    for (int py = y0; py < y1; ++py) {
        const float cy = static_cast<float>(py) + 0.5f;
        // Worked out from the row's own centre and not by adding steps, so a row gets the same
        // values whichever band it falls in.
        const double r0 = eb[0] * cy + ec[0], r1 = eb[1] * cy + ec[1], r2 = eb[2] * cy + ec[2];
        for (int px = t.x0; px < t.x1; ++px) {
            const float cx = static_cast<float>(px) + 0.5f;
            const double d0 = ea[0] * cx + r0, d1 = ea[1] * cx + r1, d2 = ea[2] * cx + r2;
            const auto e0 = static_cast<float>(d0), e1 = static_cast<float>(d1), e2 = static_cast<float>(d2);
            if (e0 < 0 || e1 < 0 || e2 < 0) continue;
            if ((e0 == 0 && !own0) || (e1 == 0 && !own1) || (e2 == 0 && !own2)) continue;
            const float b0 = e0 * invArea, b1 = e1 * invArea, b2 = e2 * invArea;
            // Depth was already divided by w, so it is linear on screen and needs no correction.
            const float z = b0 * t.z[0] + b1 * t.z[1] + b2 * t.z[2];
            const std::size_t i = static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + px;
            // Equal depth passes, so of two coplanar triangles the later one is drawn over the
            // earlier.
            if (zbuf && pass.zTest && z > zbuf[i]) continue;
            const float iw = b0 * t.invW[0] + b1 * t.invW[1] + b2 * t.invW[2];
            const float w = iw != 0 ? 1.0f / iw : 0.0f;
            SurfaceInput in;
            in.position = (t.worldW[0] * b0 + t.worldW[1] * b1 + t.worldW[2] * b2) * w;
            in.uv = (t.uvW[0] * b0 + t.uvW[1] * b1 + t.uvW[2] * b2) * w;
            in.screen = {cx / static_cast<float>(width), cy / static_cast<float>(height)};
            const Color c = surface(in);
            float* p = color + i * 4;
            switch (pass.blend) {
                case BlendMode::Off:
                    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
                    break;
                case BlendMode::Alpha: {
                    if (c.a == 0) break;  // leaves the target as it is
                    const float k = 1.0f - c.a;
                    p[0] = c.r * c.a + p[0] * k, p[1] = c.g * c.a + p[1] * k, p[2] = c.b * c.a + p[2] * k;
                    p[3] = c.a + p[3] * k;
                    break;
                }
                case BlendMode::Additive:
                    p[0] += c.r * c.a, p[1] += c.g * c.a, p[2] += c.b * c.a;
                    // Only alpha stops at 1. Colour keeps adding up, which the overdraw counting
                    // shader depends on.
                    p[3] = std::min(1.0f, p[3] + c.a);
                    break;
            }
            // The break for zero alpha leaves only the switch, so such a fragment still writes its
            // depth.
            if (zbuf && pass.zWrite) zbuf[i] = z;
        }
    }
    (void)height;
}
}  // namespace

void Rasteriser::ForRowBands(int height, unsigned threads, const std::function<void(int, int)>& fn) {
    ThreadPool& pool = ThreadPool::shared();
    // Any thread count but 1 means the pool at its own size. Several bands a worker keep one slow
    // band from holding up the rest, and there are never more bands than rows.
    const int bands = threads == 1 ? 1 : std::min<int>(height, static_cast<int>(pool.size()) * 4);
    if (bands <= 1) {
        fn(0, height);
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    int left = bands;
    for (int b = 0; b < bands; ++b) {
        // Each band starts where the one before ends: 10 rows in 4 bands give 0-2, 2-5, 5-7 and
        // 7-10.
        const int y0 = height * b / bands, y1 = height * (b + 1) / bands;
        // The locals are captured by reference, which holds because this function waits for every
        // band; the row bounds change with the loop and are copied.
        pool.post([&, y0, y1] {
            fn(y0, y1);
            std::lock_guard lock(m);
            // Notifying under the lock keeps the waiting caller from returning and destroying the
            // condition variable during the call.
            if (--left == 0) cv.notify_one();
        });
    }
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return left == 0; });
}

bool Rasteriser::Draw(const RasterTarget& target, const Mesh& mesh, int subMesh, const Matrix4x4& model,
                      const Matrix4x4& viewProjection, const SurfacePass& pass,
                      const SurfaceFunction& surface, unsigned threads) {
    RenderTexture* rt = target.color;
    // False means the draw could not be carried out; a draw that merely leaves nothing visible
    // returns true further down.
    if (!rt || !rt->IsCreated() || rt->pixels().empty() || !surface) return false;
    if (subMesh < 0 || subMesh >= mesh.subMeshCount()) return false;
    const int width = rt->width, height = rt->height;
    std::vector<float>* depth = target.depth;
    // A depth buffer of another size is ignored, and the draw then runs without depth test or
    // write.
    if (depth && depth->size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        depth = nullptr;
    RectInt vp = target.viewport;
    if (vp.width <= 0 || vp.height <= 0) vp = {0, 0, width, height};
    // The viewport sets the scale and the target limits the writes: a viewport at x = -10, 50
    // wide, still maps from -10 but draws only columns 0 to 39.
    const int clipX0 = std::max(0, vp.x), clipY0 = std::max(0, vp.y);
    const int clipX1 = std::min(width, vp.x + vp.width), clipY1 = std::min(height, vp.y + vp.height);
    if (clipX0 >= clipX1 || clipY0 >= clipY1) return true;

    const Matrix4x4 mvp = viewProjection * model;
    const auto& indices = mesh.subMeshes[static_cast<std::size_t>(subMesh)];
    const std::size_t nv = mesh.vertices.size();
    std::vector<Setup> tris;
    tris.reserve(indices.size() / 3);
    auto vertex = [&](int i) {
        ClipVertex v;
        const Vector3& p = mesh.vertices[static_cast<std::size_t>(i)];
        v.clip = mvp * Vector4(p, 1.0f);
        v.world = Vector3(model * Vector4(p, 1.0f));
        v.uv =
            static_cast<std::size_t>(i) < mesh.uv.size() ? mesh.uv[static_cast<std::size_t>(i)] : Vector2(0);
        return v;
    };
    auto emit = [&](const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
        Setup s;
        const ClipVertex* v[3] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k) {
            // A w of 0 gives infinite or NaN positions, which the area test below rejects.
            const float iw = 1.0f / v[k]->clip.w;
            s.x[k] = snap(static_cast<float>(vp.x) +
                          (v[k]->clip.x * iw * 0.5f + 0.5f) * static_cast<float>(vp.width));
            // Clip y points up and rows run down, so y = 1 lands on the viewport's top edge.
            s.y[k] = snap(static_cast<float>(vp.y) +
                          (0.5f - v[k]->clip.y * iw * 0.5f) * static_cast<float>(vp.height));
            s.z[k] = v[k]->clip.z * iw * 0.5f + 0.5f;
            s.invW[k] = iw;
            s.worldW[k] = v[k]->world * iw;
            s.uvW[k] = v[k]->uv * iw;
        }
        s.area = edge(s.x[0], s.y[0], s.x[1], s.y[1], s.x[2], s.y[2]);
        // The negated comparison also drops NaN, and triangles that snapping has flattened go too,
        // since scan divides by the area.
        if (!(std::abs(s.area) > 0) || !std::isfinite(s.area)) return;
        // Swapping vertices 1 and 2 turns the triangle round, so both windings are drawn. Every
        // per-vertex array has to be swapped, or attributes end up on the wrong corner.
        if (s.area < 0) {  // one winding for the scan
            std::swap(s.x[1], s.x[2]), std::swap(s.y[1], s.y[2]), std::swap(s.z[1], s.z[2]);
            std::swap(s.invW[1], s.invW[2]), std::swap(s.worldW[1], s.worldW[2]),
                std::swap(s.uvW[1], s.uvW[2]);
            s.area = -s.area;
        }
        const float minX = std::min({s.x[0], s.x[1], s.x[2]}), maxX = std::max({s.x[0], s.x[1], s.x[2]});
        const float minY = std::min({s.y[0], s.y[1], s.y[2]}), maxY = std::max({s.y[0], s.y[1], s.y[2]});
        if (!std::isfinite(minX + maxX + minY + maxY)) return;
        // Pixels whose centre can lie inside: centre x + 0.5 in [minX, maxX].
        s.x0 = std::max(clipX0, static_cast<int>(std::floor(std::max(minX - 0.5f, -1.0f))));
        s.x1 = std::min(clipX1, static_cast<int>(std::ceil(std::min(maxX - 0.5f, 1e8f))) + 1);
        s.y0 = std::max(clipY0, static_cast<int>(std::floor(std::max(minY - 0.5f, -1.0f))));
        s.y1 = std::min(clipY1, static_cast<int>(std::ceil(std::min(maxY - 0.5f, 1e8f))) + 1);
        if (s.x0 >= s.x1 || s.y0 >= s.y1) return;
        tris.push_back(s);
    };
    // An incomplete triangle at the end of the list is left out.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        if (i0 < 0 || i1 < 0 || i2 < 0 || static_cast<std::size_t>(std::max({i0, i1, i2})) >= nv) continue;
        ClipVertex in[3] = {vertex(i0), vertex(i1), vertex(i2)};
        // Clip at the near plane (z >= -w); a triangle becomes at most a quad.
        ClipVertex out[4];
        int n = 0;
        for (int k = 0; k < 3; ++k) {
            const ClipVertex& a = in[k];
            const ClipVertex& b = in[(k + 1) % 3];
            const float da = a.clip.z + a.clip.w, db = b.clip.z + b.clip.w;
            if (da >= 0) out[n++] = a;
            // The ends lie on different sides, so the divisor is not 0. Distances 3 and -1 put the
            // new vertex at 3 / 4 of the edge.
            if ((da >= 0) != (db >= 0)) out[n++] = lerp(a, b, da / (da - db));
        }
        // A fan round the first corner: four corners give (0, 1, 2) and (0, 2, 3), and an empty
        // result gives nothing.
        for (int k = 1; k + 1 < n; ++k) emit(out[0], out[k], out[k + 1]);
    }
    if (tris.empty()) return true;
    float* color = rt->pixels().data();
    // Bands count from 0, so clipY0 is added to turn them into target rows.
    ForRowBands(clipY1 - clipY0, threads, [&](int b0, int b1) {
        for (const Setup& s : tris)
            scan(s, clipY0 + b0, clipY0 + b1, color, depth, width, height, pass, surface);
    });
    // Comes after ForRowBands has waited for all bands, so the pixels are complete.
    rt->UpdateColorBuffer();
    return true;
}

}  // namespace engine

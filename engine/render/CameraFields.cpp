/*
 * Reads authored JSON into camera components in two phases: each field is first parsed into a
 * local, with the component's present value as the fallback, and the locals are assigned
 * afterwards. The checks here throw during the first phase, so bad input leaves the component as
 * it was. fieldFloats follows the same pattern for its output span.
 */
#include "engine/render/CameraFields.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/timeline/TimelineJson.h"

namespace engine {

namespace {
using nlohmann::json;
using namespace timeline_json;

constexpr std::size_t kMaxStack = 64;

float finite(const json& j, const char* key, float fallback) {
    const double v = number(j, key, fallback);
    // The value is read as a double; one beyond the float range, such as 1e39, could not be
    // represented after the narrowing below.
    if (std::fabs(v) > std::numeric_limits<float>::max())
        throw std::runtime_error(std::string(key) + ": out of range");
    return static_cast<float>(v);
}

int mask(const json& j, const char* key, int fallback) {
    // Masks are authored as signed (-1: everything) or as the unsigned bit pattern.
    const long long v = integer(j, key, fallback, std::numeric_limits<int32_t>::min(), 0xFFFFFFFFLL);
    // Going through uint32_t makes both spellings of a mask agree: -1 and 4294967295 both end as
    // -1, with all 32 bits set.
    return static_cast<int>(static_cast<uint32_t>(v));
}
}  // namespace

bool fieldFloats(const json& fields, const char* key, std::span<float> out) {
    auto it = fields.find(key);
    if (it == fields.end()) return false;
    const std::string what =
        std::string(key) + ": not a list of " + std::to_string(out.size()) + " finite numbers";
    if (!it->is_array() || it->size() != out.size()) throw std::runtime_error(what);
    // Values are collected here first, so a bad third number does not leave the first two in
    // `out`. The buffer limits a list to eight numbers, and a longer span is refused before the
    // loop could overrun it.
    float read[8];
    if (out.size() > std::size(read)) throw std::runtime_error(what);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const json& v = (*it)[i];
        if (!v.is_number() || !std::isfinite(v.get<double>()) ||
            std::fabs(v.get<double>()) > std::numeric_limits<float>::max())
            throw std::runtime_error(what);
        read[i] = v.get<float>();
    }
    std::copy(read, read + out.size(), out.begin());
    return true;
}

void loadCameraFields(Component& c, const json& f, const AssetResolver& resolve) {
    auto& camera = static_cast<Camera&>(c);
    const float depth = finite(f, "depth", camera.depth);
    const int culling = mask(f, "cullingMask", camera.cullingMask);
    const auto clear = static_cast<CameraClearFlags>(
        choice(f, "clearFlags", static_cast<int>(camera.clearFlags),
               {{"Skybox", 1}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}}));
    // The field may also be authored as a number, so the result is checked against the enum's
    // range before it is kept.
    if (static_cast<int>(clear) < 1 || static_cast<int>(clear) > 4)
        throw std::runtime_error("clearFlags: out of range");
    const Color& bg = camera.backgroundColor;
    // Seeded with the current colour, because fieldFloats leaves the array alone when the key is
    // absent.
    float colour[4] = {bg.r, bg.g, bg.b, bg.a};
    fieldFloats(f, "backgroundColor", colour);
    float rect[4] = {camera.rect.x, camera.rect.y, camera.rect.width, camera.rect.height};
    fieldFloats(f, "rect", rect);
    const bool ortho = flag(f, "orthographic", camera.orthographic);
    const float orthoSize = finite(f, "orthographicSize", camera.orthographicSize);
    const float fov = finite(f, "fieldOfView", camera.fieldOfView);
    const float nearPlane = finite(f, "nearClipPlane", camera.nearClipPlane);
    const float farPlane = finite(f, "farClipPlane", camera.farClipPlane);
    // A missing key and a null both keep the present target. Anything else must resolve to a
    // render texture; a reference to another kind of object throws.
    RenderTexture* target = camera.targetTexture();
    if (auto it = f.find("targetTexture"); it != f.end() && !it->is_null()) {
        target = dynamic_cast<RenderTexture*>(ComponentFields::Reference(*it, resolve));
        if (!target) throw std::runtime_error("targetTexture: not a reference to a render texture");
    }
    camera.depth = depth;
    camera.cullingMask = culling;
    camera.clearFlags = clear;
    camera.backgroundColor = {colour[0], colour[1], colour[2], colour[3]};
    camera.rect = {rect[0], rect[1], rect[2], rect[3]};
    camera.orthographic = ortho;
    camera.orthographicSize = orthoSize;
    camera.fieldOfView = fov;
    camera.nearClipPlane = nearPlane;
    camera.farClipPlane = farPlane;
    camera.setTargetTexture(target);
}

void loadAdditionalCameraDataFields(Component& c, const json& f, const AssetResolver& resolve) {
    auto& data = static_cast<AdditionalCameraData&>(c);
    const auto type = static_cast<CameraRenderType>(
        choice(f, "renderType", static_cast<int>(data.renderType), {{"Base", 0}, {"Overlay", 1}}));
    if (type != CameraRenderType::Base && type != CameraRenderType::Overlay)
        throw std::runtime_error("renderType: out of range");
    std::vector<Camera*> stack;
    // An absent key keeps the present stack while an empty list clears it, so presence is
    // remembered apart from the list's contents.
    const bool hasStack = f.contains("cameraStack");
    if (hasStack) {
        const json& list = f["cameraStack"];
        if (!list.is_array() || list.size() > kMaxStack)
            throw std::runtime_error("cameraStack: not a list of at most " + std::to_string(kMaxStack));
        for (const json& entry : list)
            stack.push_back(ComponentFields::ComponentReference<Camera>(entry, resolve, "cameraStack"));
    }
    const int renderer = static_cast<int>(integer(f, "renderer", data.rendererIndex(), -1, 1 << 16));
    const int volumes = mask(f, "volumeLayerMask", data.volumeLayerMask);
    const bool post = flag(f, "renderPostProcessing", data.renderPostProcessing);
    const bool shadows = flag(f, "renderShadows", data.renderShadows);
    // For an overlay camera the key itself is refused, even with an empty list. The test uses the
    // type that results from this load, so it also applies when renderType is absent and the
    // component already was an overlay.
    if (hasStack && type == CameraRenderType::Overlay)
        throw std::runtime_error("cameraStack: an overlay camera has no stack");
    data.renderType = type;
    if (CameraStack* s = data.cameraStack(); s && hasStack) {
        s->Clear();
        for (Camera* cam : stack) s->Add(cam);
    }
    data.SetRenderer(renderer);
    data.volumeLayerMask = volumes;
    data.renderPostProcessing = post;
    data.renderShadows = shadows;
}

}  // namespace engine

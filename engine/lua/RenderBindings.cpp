// Materials and post-processing volumes as scripts see them: colours and four-vectors as values, a
// material's properties by name, and a volume's blend settings. Numbers from scripts must be
// finite; a refused value names the member and changes nothing.
#include <cfloat>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/lua/Bind.h"
#include "engine/lua/ValueChecks.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Volume.h"

namespace {

using namespace engine;

// A number that stays finite as a float.
float finiteFloat(const char* member, double v) {
    lua::requireFinite(member, v);
    if (std::fabs(v) > FLT_MAX)
        throw std::invalid_argument(std::string(member) + ": " + std::to_string(v) +
                                    " is past a float's range");
    return static_cast<float>(v);
}

void requireFinite(const char* member, const Color& c) {
    for (float x : {c.r, c.g, c.b, c.a}) lua::requireFinite(member, x);
}
void requireFinite(const char* member, const Vector4& v) {
    for (int i = 0; i < 4; ++i) lua::requireFinite(member, v[i]);
}

// A material made at run time stays until a script destroys it, as other run-time assets do.
Material* adopt(std::unique_ptr<Material> m) {
    return static_cast<Material*>(Object::Adopt(std::move(m)));
}

}  // namespace

FISH_LUA_BINDINGS(EngineRender) {
    r.beginValue<Color>("Color")
        .staticFunction(
            "New",
            [](float red, float green, float blue, float alpha) {
                return Color{red, green, blue, alpha};
            },
            lua::defaults(0.f, 0.f, 0.f, 1.f))
        .field("r", &Color::r)
        .field("g", &Color::g)
        .field("b", &Color::b)
        .field("a", &Color::a);
    r.beginValue<Vector4>("Vector4")
        .staticFunction(
            "New", [](float x, float y, float z, float w) { return Vector4(x, y, z, w); },
            lua::defaults(0.f, 0.f, 0.f, 0.f))
        .property(
            "x", [](const Vector4& v) { return v.x; }, [](Vector4& v, float f) { v.x = f; })
        .property(
            "y", [](const Vector4& v) { return v.y; }, [](Vector4& v, float f) { v.y = f; })
        .property(
            "z", [](const Vector4& v) { return v.z; }, [](Vector4& v, float f) { v.z = f; })
        .property(
            "w", [](const Vector4& v) { return v.w; }, [](Vector4& v, float f) { v.w = f; });

    r.beginClass<Material, Object>("Material")
        // On a registered shader the material knows the properties it declares.
        .staticFunction(
            "New",
            [](const std::string& shader) {
                const Shader* s = Shader::Find(shader);
                return adopt(s ? std::make_unique<Material>(*s) : std::make_unique<Material>(shader));
            })
        .staticFunction("New",
                        [](Material* source) {
                            if (!source) throw std::invalid_argument("Material.New: no material to copy");
                            return adopt(std::make_unique<Material>(*source));
                        })
        .property("shaderName", [](const Material& m) { return m.shader; })
        .property(
            "renderQueue", [](const Material& m) { return m.renderQueue; },
            [](Material& m, int queue) {
                if (queue < -1 || queue > 5000)
                    throw std::invalid_argument("Material.renderQueue: " + std::to_string(queue) +
                                                " is outside -1 to 5000");
                m.renderQueue = queue;
            })
        .method("HasProperty", [](const Material& m, const std::string& p) { return m.HasProperty(p); })
        .method("SetFloat", [](Material& m, const std::string& p,
                               double v) { m.SetFloat(p, finiteFloat("Material.SetFloat", v)); })
        .method("GetFloat", [](const Material& m, const std::string& p) { return m.GetFloat(p); })
        .method("SetInt", [](Material& m, const std::string& p, int v) { m.SetInt(p, v); })
        .method("GetInt", [](const Material& m, const std::string& p) { return m.GetInt(p); })
        .method("SetColor",
                [](Material& m, const std::string& p, const Color& c) {
                    requireFinite("Material.SetColor", c);
                    m.SetColor(p, c);
                })
        .method("GetColor", [](const Material& m, const std::string& p) { return m.GetColor(p); })
        .method("SetVector",
                [](Material& m, const std::string& p, const Vector4& v) {
                    requireFinite("Material.SetVector", v);
                    m.SetVector(p, v);
                })
        .method("GetVector", [](const Material& m, const std::string& p) { return m.GetVector(p); })
        // nil clears the slot.
        .method("SetTexture", [](Material& m, const std::string& p, Texture* t) { m.SetTexture(p, t); })
        .method("GetTexture", [](const Material& m, const std::string& p) { return m.GetTexture(p); })
        .method("EnableKeyword", [](Material& m, const std::string& k) { m.EnableKeyword(k); })
        .method("DisableKeyword", [](Material& m, const std::string& k) { m.DisableKeyword(k); })
        .method("IsKeywordEnabled",
                [](const Material& m, const std::string& k) { return m.IsKeywordEnabled(k); });

    r.beginClass<Volume, Behaviour>("Volume")
        .field("isGlobal", &Volume::isGlobal)
        .property(
            "weight", [](const Volume& v) { return v.weight; },
            [](Volume& v, double w) {
                lua::requireFinite("Volume.weight", w);
                if (w < 0 || w > 1)
                    throw std::invalid_argument("Volume.weight: " + std::to_string(w) + " is outside 0 to 1");
                v.weight = static_cast<float>(w);
            })
        .property(
            "priority", [](const Volume& v) { return v.priority; },
            [](Volume& v, double p) { v.priority = finiteFloat("Volume.priority", p); });
}

#pragma once
// Command buffers: effects record what to draw as inspectable operations; a render context runs
// them on the CPU. Targets are named by texture or by the property id of a temporary target that
// the buffer itself allocates (GetTemporaryRT) and gives back (ReleaseTemporaryRT).
//
//   CommandBuffer* cmd = CommandBufferPool::Get("Blur");
//   cmd->GetTemporaryRT(tempId, w / 2, h / 2, 0, FilterMode::Bilinear);
//   cmd->Blit(source, tempId, material, 0);
//   cmd->Blit(tempId, target);
//   cmd->ReleaseTemporaryRT(tempId);
//   context.ExecuteCommandBuffer(*cmd);
//   CommandBufferPool::Release(cmd);
//
// A blit with a material snapshots the material's values as they are when it is recorded, so an
// effect that changes a value between two blits draws each with its own value.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/RenderTexture.h"
#include "engine/render/SceneRenderer.h"

namespace engine {

class Mesh;
class MaterialPropertyBlock;
class Renderer;
class ScriptableRenderContext;

// A draw-state or mesh operation of a buffer (SceneCommands.cpp): run against the context's scene
// state when the buffer is executed.
struct SceneCommand {
    virtual ~SceneCommand() = default;
    virtual void Run(ScriptableRenderContext& context) const = 0;
};

// A render target as a command names it.
struct RenderTargetIdentifier {
    enum class Type { None, Texture, Temporary };
    Type type = Type::None;
    int nameId = 0;        // Temporary: the property id it was allocated under
    Ref<Texture> texture;  // Texture: the texture itself

    RenderTargetIdentifier() = default;
    RenderTargetIdentifier(int id) : type(Type::Temporary), nameId(id) {}    // NOLINT: ids convert
    RenderTargetIdentifier(Texture* t) : type(Type::Texture), texture(t) {}  // NOLINT
    bool operator==(const RenderTargetIdentifier& o) const {
        return type == o.type && nameId == o.nameId && texture.get() == o.texture.get();
    }
};
using RenderTargetHandle = RenderTargetIdentifier;

struct CommandOp {
    enum class Kind {
        GetTemporaryRT,
        ReleaseTemporaryRT,
        SetGlobalFloat,
        SetGlobalVector,
        SetGlobalTexture,
        EnableKeyword,
        DisableKeyword,
        Blit,         // source through a material pass (or a plain copy without material) into dest
        CopyTexture,  // exact copy between targets of one size
        BeginSample,
        EndSample,
        Scene,  // `scene` runs
    };
    Kind kind{};
    int nameId = 0;                             // temporaries, global values
    RenderTextureDescriptor descriptor;         // GetTemporaryRT
    FilterMode filter = FilterMode::Point;      // GetTemporaryRT
    RenderTargetIdentifier source, dest;        // Blit, CopyTexture; SetGlobalTexture: source
    std::shared_ptr<const Material> material;   // Blit: the snapshot; null for a plain copy
    int pass = 0;                               // Blit: the pass, -1 for every pass in order
    float value = 0;                            // SetGlobalFloat
    Vector4 vector{0};                          // SetGlobalVector
    std::string name;                           // samples, keywords
    std::shared_ptr<const SceneCommand> scene;  // Scene
};

class CommandBuffer {
public:
    explicit CommandBuffer(std::string name = {}) : name(std::move(name)) {}
    std::string name;

    const std::vector<CommandOp>& ops() const { return ops_; }
    void Clear() { ops_.clear(); }

    void GetTemporaryRT(int nameId, int width, int height, int depthBuffer = 0,
                        FilterMode filter = FilterMode::Point,
                        RenderTextureFormat format = RenderTextureFormat::Default);
    void GetTemporaryRT(int nameId, const RenderTextureDescriptor& descriptor,
                        FilterMode filter = FilterMode::Point);
    void ReleaseTemporaryRT(int nameId);

    void SetGlobalFloat(int nameId, float value);
    void SetGlobalInt(int nameId, int value) { SetGlobalFloat(nameId, static_cast<float>(value)); }
    void SetGlobalVector(int nameId, const Vector4& value);
    void SetGlobalColor(int nameId, const Color& c) { SetGlobalVector(nameId, Vector4(c.r, c.g, c.b, c.a)); }
    void SetGlobalTexture(int nameId, const RenderTargetIdentifier& texture);
    void EnableShaderKeyword(const std::string& keyword);
    void DisableShaderKeyword(const std::string& keyword);

    // A plain copy, scaled with the source's filter when the sizes differ.
    void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest);
    // The material's shader pass `pass` (every pass in order for -1) reading `source` as "_MainTex".
    void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest,
              const Material* material, int pass = 0);
    void CopyTexture(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest);
    // The camera-texture blit: a material draw whose snapshot also binds the source (a texture) as
    // the material's "_MainTex", for shaders that read it by name.
    void BlitCameraTexture(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest,
                           const Material* material, int pass = 0);

    void BeginSample(const std::string& name);
    void EndSample(const std::string& name);

    // Scene draws: they read the materials and renderers as they are when the buffer runs (a
    // destroyed one draws nothing), into the targets bound at that point.
    // Sub-mesh `submeshIndex` of the renderer's mesh with the material: pass `shaderPass`, or
    // every pass for -1.
    void DrawRenderer(Renderer* renderer, Material* material, int submeshIndex = 0, int shaderPass = -1);
    // A mesh placed by `matrix`, with the block's values over the material's.
    void DrawMesh(std::shared_ptr<const Mesh> mesh, const Matrix4x4& matrix, Material* material,
                  int submeshIndex = 0, int shaderPass = -1,
                  const MaterialPropertyBlock* properties = nullptr);
    // Colour target (and its own depth when it has depth bits), or colour and a separate depth.
    void SetRenderTarget(const RenderTargetIdentifier& color);
    void SetRenderTarget(const RenderTargetIdentifier& color, const RenderTargetIdentifier& depth);
    void ClearRenderTarget(bool clearDepth, bool clearColor, const Color& backgroundColor,
                           float depth = 1.0f);
    // In pixels of the bound target, y up from its bottom.
    void SetViewport(const Rect& pixelRect);
    void SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection);
    void AddSceneCommand(std::shared_ptr<const SceneCommand> command);

    // The recorded operations of one kind, in order (for inspection).
    std::vector<const CommandOp*> opsOf(CommandOp::Kind kind) const;

private:
    std::vector<CommandOp> ops_;
};

// Command buffers to borrow for one frame's recording.
class CommandBufferPool {
public:
    static CommandBuffer* Get(const std::string& name = {});
    static void Release(CommandBuffer* buffer);
    static std::size_t inUseCount();
};

// Runs command buffers on the CPU: temporaries come from the render texture pool, global values
// and keywords live in the context, draws run the shader's C++ kernels (see ShaderKernels.h) in
// row bands on the worker pool, or on the calling thread with `threads` 1.
class ScriptableRenderContext {
public:
    ScriptableRenderContext();
    ~ScriptableRenderContext();  // gives back temporaries still held
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    // 0: the worker pool; 1: the calling thread only.
    unsigned threads = 0;

    void ExecuteCommandBuffer(const CommandBuffer& buffer);
    // The culled renderers into the bound targets (SceneRenderer::DrawRenderers); the draw count.
    int DrawRenderers(int cullingMask, const DrawingSettings& drawing, const FilteringSettings& filter);

    // The texture a target names now (a temporary while it is held); null when none.
    RenderTexture* Resolve(const RenderTargetIdentifier& id) const;
    float globalFloat(int nameId) const;
    Vector4 globalVector(int nameId) const;
    Texture* globalTexture(const std::string& name) const;
    bool globalKeyword(const std::string& keyword) const { return keywords_.count(keyword) != 0; }
    std::size_t temporaryCount() const { return temporaries_.size(); }
    // Gives back every temporary still held (a camera's end: what its buffers did not release).
    void ReleaseTemporaries();

    // The context that cameras draw with this frame.
    static ScriptableRenderContext& current();

    // Where mesh draws go and how they are seen: the camera walk binds each camera's target and
    // matrices before its passes run; buffers change them with SetRenderTarget and friends.
    SceneDrawState scene;

private:
    void draw(const CommandOp& op);
    // Weak: the pool may destroy its textures (its Clear) while a context still names them.
    std::map<int, Ref<RenderTexture>> temporaries_;
    std::map<int, float> floats_;
    std::map<int, Vector4> vectors_;
    std::map<int, RenderTargetIdentifier> textures_;
    std::set<std::string> keywords_;
};

}  // namespace engine

/*
 * Records render commands as plain data and later executes them on the CPU. A CommandBuffer only
 * appends ops; ScriptableRenderContext walks them in order, keeps temporaries, globals and
 * keywords between buffers, and sends blits and copies to draw(). That function picks a pixel
 * copy, a row function or a per-pixel kernel and spreads the rows over the shared thread pool.
 * Kernels are looked up by shader name and read their inputs through KernelInput and SampledImage,
 * material values coming before the context's globals.
 */
#include "engine/render/CommandBuffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/async/Threading.h"
#include "engine/core/Log.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderKernels.h"
#include "engine/render/TapKernels.h"
#include "engine/render/Texture2D.h"

namespace engine {

// ---- recording

namespace {
// Fields that a kind of op does not use keep their defaults; ops without a property name carry id
// 0.
CommandOp makeOp(CommandOp::Kind kind, int nameId = 0) {
    CommandOp op;
    op.kind = kind;
    op.nameId = nameId;
    return op;
}
}  // namespace

void CommandBuffer::GetTemporaryRT(int nameId, int width, int height, int depthBuffer, FilterMode filter,
                                   RenderTextureFormat format) {
    GetTemporaryRT(nameId, RenderTextureDescriptor(width, height, format, depthBuffer), filter);
}

void CommandBuffer::GetTemporaryRT(int nameId, const RenderTextureDescriptor& descriptor, FilterMode filter) {
    CommandOp op = makeOp(CommandOp::Kind::GetTemporaryRT, nameId);
    op.descriptor = descriptor;
    op.filter = filter;
    ops_.push_back(std::move(op));
}

void CommandBuffer::ReleaseTemporaryRT(int nameId) {
    ops_.push_back(makeOp(CommandOp::Kind::ReleaseTemporaryRT, nameId));
}

void CommandBuffer::SetGlobalFloat(int nameId, float value) {
    CommandOp op = makeOp(CommandOp::Kind::SetGlobalFloat, nameId);
    op.value = value;
    ops_.push_back(std::move(op));
}

void CommandBuffer::SetGlobalVector(int nameId, const Vector4& value) {
    CommandOp op = makeOp(CommandOp::Kind::SetGlobalVector, nameId);
    op.vector = value;
    ops_.push_back(std::move(op));
}

void CommandBuffer::SetGlobalTexture(int nameId, const RenderTargetIdentifier& texture) {
    CommandOp op = makeOp(CommandOp::Kind::SetGlobalTexture, nameId);
    // The identifier is stored, not the texture behind it. A temporary is looked up when something
    // reads the global, so the name may be bound before the temporary exists and reads as null
    // after its release.
    op.source = texture;
    ops_.push_back(std::move(op));
}

void CommandBuffer::EnableShaderKeyword(const std::string& keyword) {
    CommandOp op = makeOp(CommandOp::Kind::EnableKeyword);
    op.name = keyword;
    ops_.push_back(std::move(op));
}

void CommandBuffer::DisableShaderKeyword(const std::string& keyword) {
    CommandOp op = makeOp(CommandOp::Kind::DisableKeyword);
    op.name = keyword;
    ops_.push_back(std::move(op));
}

void CommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest) {
    Blit(source, dest, nullptr, 0);
}

void CommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest,
                         const Material* material, int pass) {
    CommandOp op = makeOp(CommandOp::Kind::Blit);
    op.source = source;
    op.dest = dest;
    // The material is copied at recording time, so changes the caller makes before the buffer is
    // executed do not reach this draw.
    if (material) op.material = std::make_shared<const Material>(*material);
    op.pass = pass;
    ops_.push_back(std::move(op));
}

void CommandBuffer::BlitCameraTexture(const RenderTargetIdentifier& source,
                                      const RenderTargetIdentifier& dest, const Material* material,
                                      int pass) {
    Blit(source, dest, material, pass);
    if (!material) return;
    // The op just recorded holds a const material, so a second copy is made to carry the source as
    // _MainTex and then replaces it. A temporary source has no texture yet while recording, so for
    // it _MainTex stays as the material had it.
    auto bound = std::make_shared<Material>(*material);
    if (source.type == RenderTargetIdentifier::Type::Texture)
        bound->SetTexture("_MainTex", source.texture.get());
    // Relies on Blit having appended exactly one op, which makes the last op the one to change.
    ops_.back().material = std::move(bound);
}

void CommandBuffer::CopyTexture(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest) {
    CommandOp op = makeOp(CommandOp::Kind::CopyTexture);
    op.source = source;
    op.dest = dest;
    ops_.push_back(std::move(op));
}

void CommandBuffer::BeginSample(const std::string& name) {
    CommandOp op = makeOp(CommandOp::Kind::BeginSample);
    op.name = name;
    ops_.push_back(std::move(op));
}

void CommandBuffer::EndSample(const std::string& name) {
    CommandOp op = makeOp(CommandOp::Kind::EndSample);
    op.name = name;
    ops_.push_back(std::move(op));
}

// The pointers lead into ops_, so recording more commands or clearing the buffer can leave them
// dangling.
std::vector<const CommandOp*> CommandBuffer::opsOf(CommandOp::Kind kind) const {
    std::vector<const CommandOp*> out;
    for (const auto& op : ops_)
        if (op.kind == kind) out.push_back(&op);
    return out;
}

// ---- the pool

namespace {
// A buffer is owned by one of the two lists at a time: `used` while a caller holds it, `free`
// otherwise. Moving the unique_ptr between lists does not move the buffer, so the caller's raw
// pointer stays valid.
struct BufferPool {
    std::vector<std::unique_ptr<CommandBuffer>> free, used;
};
BufferPool& bufferPool() {
    static BufferPool p;
    return p;
}
}  // namespace

CommandBuffer* CommandBufferPool::Get(const std::string& name) {
    BufferPool& p = bufferPool();
    std::unique_ptr<CommandBuffer> b;
    if (p.free.empty()) {
        b = std::make_unique<CommandBuffer>();
    } else {
        b = std::move(p.free.back());
        p.free.pop_back();
    }
    b->name = name;
    b->Clear();
    p.used.push_back(std::move(b));
    return p.used.back().get();
}

void CommandBufferPool::Release(CommandBuffer* buffer) {
    BufferPool& p = bufferPool();
    // A null pointer, a foreign buffer and one that was already released are all missing from
    // `used`; they are reported and change nothing.
    auto it = std::find_if(p.used.begin(), p.used.end(), [&](auto& b) { return b.get() == buffer; });
    if (it == p.used.end()) {
        Debug::LogError("CommandBufferPool.Release: the buffer was not taken from the pool");
        return;
    }
    (*it)->Clear();
    p.free.push_back(std::move(*it));
    p.used.erase(it);
}

std::size_t CommandBufferPool::inUseCount() {
    return bufferPool().used.size();
}

// ---- the executor

ScriptableRenderContext::ScriptableRenderContext() = default;

ScriptableRenderContext::~ScriptableRenderContext() {
    ReleaseTemporaries();
}

void ScriptableRenderContext::ReleaseTemporaries() {
    // A reference reads as null once its texture has been destroyed, and then there is nothing to
    // hand back to the pool.
    for (auto& [id, rt] : temporaries_)
        if (rt) RenderTexturePool::Release(rt.get());
    temporaries_.clear();
}

// One context serves the whole process, so globals, keywords and temporaries set by one buffer are
// still there for the next.
ScriptableRenderContext& ScriptableRenderContext::current() {
    static ScriptableRenderContext context;
    return context;
}

// Gives render textures only: an identifier holding another kind of texture comes out as null.
// Such a texture can be the source of a draw, which reads the identifier directly, but not its
// destination.
RenderTexture* ScriptableRenderContext::Resolve(const RenderTargetIdentifier& id) const {
    switch (id.type) {
        case RenderTargetIdentifier::Type::Texture:
            return dynamic_cast<RenderTexture*>(id.texture.get());
        case RenderTargetIdentifier::Type::Temporary: {
            auto it = temporaries_.find(id.nameId);
            return it == temporaries_.end() ? nullptr : it->second.get();
        }
        case RenderTargetIdentifier::Type::None:
            break;
    }
    return nullptr;
}

float ScriptableRenderContext::globalFloat(int nameId) const {
    auto it = floats_.find(nameId);
    return it == floats_.end() ? 0.0f : it->second;
}

Vector4 ScriptableRenderContext::globalVector(int nameId) const {
    auto it = vectors_.find(nameId);
    return it == vectors_.end() ? Vector4(0) : it->second;
}

Texture* ScriptableRenderContext::globalTexture(const std::string& name) const {
    auto it = textures_.find(Shader::PropertyToID(name));
    if (it == textures_.end()) return nullptr;
    // Returned without Resolve(), which would turn a plain Texture2D into null.
    if (it->second.type == RenderTargetIdentifier::Type::Texture) return it->second.texture.get();
    return Resolve(it->second);
}

// Runs the ops in recorded order and leaves the buffer untouched, so it can be executed again. An
// op that fails logs an error and the ones after it still run.
void ScriptableRenderContext::ExecuteCommandBuffer(const CommandBuffer& buffer) {
    for (const CommandOp& op : buffer.ops()) {
        switch (op.kind) {
            case CommandOp::Kind::GetTemporaryRT: {
                // Asking again for a name in use gives the old texture back first, since
                // overwriting the entry would lose it to the pool. If the new request is then
                // refused, the name stays unbound.
                if (auto it = temporaries_.find(op.nameId); it != temporaries_.end()) {
                    if (it->second) RenderTexturePool::Release(it->second.get());
                    temporaries_.erase(it);
                }
                RenderTexture* rt = RenderTexturePool::Get(op.descriptor);
                if (!rt) {
                    Debug::LogError("CommandBuffer.GetTemporaryRT: refused \"" +
                                    Shader::PropertyName(op.nameId) + "\" of " +
                                    std::to_string(op.descriptor.width) + " x " +
                                    std::to_string(op.descriptor.height));
                    break;
                }
                // Set on each request, so the result does not depend on how an earlier user left
                // the pooled texture.
                rt->filterMode = op.filter;
                rt->wrapMode = TextureWrapMode::Clamp;
                temporaries_[op.nameId] = Ref<RenderTexture>(rt);
                break;
            }
            case CommandOp::Kind::ReleaseTemporaryRT:
                if (auto it = temporaries_.find(op.nameId); it != temporaries_.end()) {
                    if (it->second) RenderTexturePool::Release(it->second.get());
                    temporaries_.erase(it);
                }
                break;
            case CommandOp::Kind::SetGlobalFloat:
                floats_[op.nameId] = op.value;
                break;
            case CommandOp::Kind::SetGlobalVector:
                vectors_[op.nameId] = op.vector;
                break;
            case CommandOp::Kind::SetGlobalTexture:
                textures_[op.nameId] = op.source;
                break;
            case CommandOp::Kind::EnableKeyword:
                keywords_.insert(op.name);
                break;
            case CommandOp::Kind::DisableKeyword:
                keywords_.erase(op.name);
                break;
            case CommandOp::Kind::Blit:
            case CommandOp::Kind::CopyTexture:
                draw(op);
                break;
            // Sample markers have no effect on execution; they exist in the recorded list.
            case CommandOp::Kind::BeginSample:
            case CommandOp::Kind::EndSample:
                break;
            case CommandOp::Kind::Scene:
                if (op.scene) op.scene->Run(*this);
                break;
        }
    }
}

namespace {
// Runs fn(y0, y1) over row bands on the pool or here; returns when every band is done. The calling
// thread takes bands too, so a busy pool (or a draw from a worker) never waits on idle helpers;
// helpers that start after the last band was taken find nothing left and touch only the shared job.
struct RowJob {
    // Hands out band numbers. Relaxed order is enough because the counter carries no other data;
    // the finished pixels become visible to the caller through the mutex around `done`.
    std::atomic<int> next{0};
    int bands = 0, height = 0;
    const std::function<void(int, int)>* fn = nullptr;  // valid until every band is done
    std::mutex m;
    std::condition_variable cv;
    int done = 0;
    std::atomic<bool> failed{false};

    void work() {
        for (;;) {
            const int b = next.fetch_add(1, std::memory_order_relaxed);
            // A helper that comes too late leaves here without touching fn, which may be gone by
            // then.
            if (b >= bands) return;
            // A band that throws still counts as done, so the caller never waits for it.
            try {
                (*fn)(height * b / bands, height * (b + 1) / bands);
            } catch (...) {
                failed = true;
            }
            std::lock_guard lock(m);
            // Counted under the lock, so the waiting caller cannot miss the last band between
            // testing its condition and going to sleep.
            if (++done == bands) cv.notify_all();
        }
    }
};

// Calls fn over bands that together cover rows 0 to height. With a pool of 8, a 1920 x 1080 target
// has 2073600 pixels, enough for 63 helpers, so 8 are used with 36 bands of 30 rows. A 128 x 128
// target gets no helper and runs on the calling thread.
void forRows(int width, int height, unsigned threads, const std::function<void(int, int)>& fn) {
    // Small images are not worth waking threads for: one helper per this many pixels.
    constexpr long long kPixelsPerThread = 1 << 15;
    ThreadPool& pool = ThreadPool::shared();
    const long long pixels = static_cast<long long>(std::max(width, 1)) * std::max(height, 0);
    // Of the thread setting only the value 1 matters: it forces the calling thread, and other
    // values leave the number to the pool and the image. The limit of height - 1 leaves at least
    // one row for the caller.
    const int helpers = threads == 1 ? 0
                                     : static_cast<int>(std::min<long long>(
                                           {static_cast<long long>(pool.size()), pixels / kPixelsPerThread,
                                            static_cast<long long>(height) - 1}));
    // Also taken for an empty image, where fn gets the range (0, 0). Here an exception from fn
    // reaches the caller, whereas in the banded case it is caught and logged.
    if (helpers <= 0) {
        fn(0, height);
        return;
    }
    // Shared ownership lets a queued helper that starts after this function has returned still
    // read the job.
    auto job = std::make_shared<RowJob>();
    // Four bands per thread let quick threads take over work from slow ones when rows differ in
    // cost.
    job->bands = std::min(height, (helpers + 1) * 4);
    job->height = height;
    job->fn = &fn;
    for (int i = 0; i < helpers; ++i) pool.post([job] { job->work(); });
    job->work();
    {
        std::unique_lock lock(job->m);
        // Must wait for every band, not just for the caller's own: fn and the pixels it writes
        // belong to the caller's frame.
        job->cv.wait(lock, [&] { return job->done == job->bands; });
    }
    if (job->failed) Debug::LogError("CommandBuffer: a kernel failed on some rows of a draw");
}

// `rows` is called from several threads at once, with a row number and a pointer to that row's
// first float, and has to keep its writes within that row.
void runRows(const RowFunction& rows, RenderTexture& dest, unsigned threads) {
    const std::size_t stride = static_cast<std::size_t>(dest.width) * 4;
    float* out = dest.pixels().data();
    forRows(dest.width, dest.height, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) rows(y, out + static_cast<std::size_t>(y) * stride);
    });
}

// What a draw reads when it reads its own target: one buffer kept for the thread's draws.
std::vector<float>& readCopy(const std::vector<float>& pixels) {
    // Reused to avoid an allocation per draw, so the next call on the same thread overwrites what
    // an earlier one returned.
    static thread_local std::vector<float> copy;
    copy.assign(pixels.begin(), pixels.end());
    return copy;
}

void runPass(const PixelFunction& pixel, RenderTexture& dest, unsigned threads) {
    const int w = dest.width, h = dest.height;
    float* out = dest.pixels().data();
    forRows(w, h, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                // Samples at pixel centres: for a width of 4, x = 0 gives u = 0.125 and x = 3
                // gives 0.875. `pixel` is called from several threads at once.
                const Color c = pixel((static_cast<float>(x) + 0.5f) / static_cast<float>(w),
                                      (static_cast<float>(y) + 0.5f) / static_cast<float>(h));
                float* p = out + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4;
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
    });
}

// Names of shaders already reported as having no kernel, so a draw repeated each frame logs its
// error once.
std::set<std::string>& reportedShaders() {
    static std::set<std::string> s;
    return s;
}
}  // namespace

// Executes one blit or copy. After the destination check it takes one of three routes: a plain
// copy of equal-sized textures, a blit without material that resamples the source, or the
// material's passes. Each route that changes pixels ends with UpdateColorBuffer().
void ScriptableRenderContext::draw(const CommandOp& op) {
    RenderTexture* dest = Resolve(op.dest);
    const bool sourceIsTexture = op.source.type == RenderTargetIdentifier::Type::Texture;
    const Texture* sourceTexture = sourceIsTexture ? op.source.texture.get() : Resolve(op.source);
    if (!dest || !dest->IsCreated() || dest->pixels().empty()) {
        Debug::LogError("CommandBuffer.Blit: the destination is not a live render texture");
        return;
    }
    SampledImage src = SampledImage::of(sourceTexture);
    if (op.kind == CommandOp::Kind::CopyTexture) {
        auto* from = dynamic_cast<const RenderTexture*>(sourceTexture);
        if (!from || from->width != dest->width || from->height != dest->height) {
            Debug::LogError("CommandBuffer.CopyTexture: source and destination differ in size");
            return;
        }
        if (from != dest) dest->pixels() = from->pixels();
        dest->UpdateColorBuffer();
        return;
    }
    // A draw that reads its own target reads a copy.
    if (sourceTexture == dest && src.floats) src.floats = readCopy(dest->pixels()).data();
    if (!op.material) {
        if (!src) {
            Debug::LogError("CommandBuffer.Blit: the source is not a live texture");
            return;
        }
        auto* from = dynamic_cast<const RenderTexture*>(sourceTexture);
        // At equal size the sample points fall on texel centres, so copying the pixels gives the
        // filtered result without sampling. Drawing a texture onto itself does not come this way
        // and continues with the read copy.
        if (from && from->width == dest->width && from->height == dest->height && from != dest) {
            // TapRows may have no row form for this source; the empty function then leads to the
            // slower per-pixel path.
            dest->pixels() = from->pixels();  // exact
        } else if (RowFunction rows = TapRows(src, dest->width, dest->height, {Tap{}}, src.filter)) {
            runRows(rows, *dest, threads);
        } else {
            runPass([&src](float u, float v) { return src.sample(u, v); }, *dest, threads);
        }
        dest->UpdateColorBuffer();
        return;
    }
    const std::vector<PassKernel>* passes = ShaderKernels::Find(op.material->shader);
    if (!passes || passes->empty()) {
        if (reportedShaders().insert(op.material->shader).second)
            Debug::LogError("Shader \"" + op.material->shader + "\" has no kernel: its draws are skipped");
        return;
    }
    // A negative pass means all passes: with three registered, -1 runs 0 to 2, while 1 runs just
    // that one.
    const int first = op.pass < 0 ? 0 : op.pass;
    const int last = op.pass < 0 ? static_cast<int>(passes->size()) - 1 : op.pass;
    // Testing `first` is enough for indexing, since `last` is either equal to it or the final
    // index of the list.
    if (first >= static_cast<int>(passes->size())) {
        Debug::LogError("Shader \"" + op.material->shader + "\" has no pass " + std::to_string(op.pass));
        return;
    }
    const std::vector<RowKernel>* rowForms = ShaderKernels::FindRows(op.material->shader);
    for (int p = first; p <= last; ++p) {
        // Every pass after the first reads what the one before drew.
        if (p > first) {
            // Taken anew from the destination because size, filter and wrap mode can differ from
            // the original source. The copy is needed because the pass writes the same pixels it
            // reads.
            src = SampledImage::of(dest);
            src.floats = readCopy(dest->pixels()).data();
        }
        KernelInput input(*op.material, *this, src, dest->width, dest->height);
        const auto pass = static_cast<std::size_t>(p);
        // Row forms are optional per shader and per pass, and one may also decline this input by
        // returning an empty function. In each of these cases the pixel form below draws the pass.
        if (rowForms && pass < rowForms->size() && (*rowForms)[pass]) {
            if (RowFunction rows = (*rowForms)[pass](input)) {
                runRows(rows, *dest, threads);
                continue;
            }
        }
        PixelFunction pixel = (*passes)[pass](input);
        // A kernel that returns no function skips its pass; the target keeps its pixels and a
        // following pass reads those.
        if (pixel) runPass(pixel, *dest, threads);
    }
    dest->UpdateColorBuffer();
}

// ---- kernels and sampling

namespace {
// A function-local static is built on first use, so kernels can be registered from static
// initialisers whatever order these run in.
std::map<std::string, std::vector<PassKernel>>& kernels() {
    static std::map<std::string, std::vector<PassKernel>> k;
    return k;
}

}  // namespace

void ShaderKernels::Register(const std::string& shader, std::vector<PassKernel> passes) {
    // Registering a name again replaces its passes. Pointers returned by Find stay valid, as map
    // nodes do not move, but then see the new list.
    kernels()[shader] = std::move(passes);
}

const std::vector<PassKernel>* ShaderKernels::Find(const std::string& shader) {
    auto it = kernels().find(shader);
    return it == kernels().end() ? nullptr : &it->second;
}

namespace {
std::map<std::string, std::vector<RowKernel>>& rowKernels() {
    static std::map<std::string, std::vector<RowKernel>> k;
    return k;
}
}  // namespace

void ShaderKernels::RegisterRows(const std::string& shader, std::vector<RowKernel> passes) {
    rowKernels()[shader] = std::move(passes);
}

const std::vector<RowKernel>* ShaderKernels::FindRows(const std::string& shader) {
    auto it = rowKernels().find(shader);
    return it == rowKernels().end() ? nullptr : &it->second;
}

// Brings any texel index into 0..n-1; n must be positive. For n = 4, Repeat turns -1 into 3 and 4
// into 0, Mirror turns -1 into 0 and 4 into 3, and Clamp turns them into 0 and 3.
int SampledImage::wrapIndex(int i, int n, TextureWrapMode mode) {
    switch (mode) {
        case TextureWrapMode::Repeat:
            i %= n;
            return i < 0 ? i + n : i;
        case TextureWrapMode::Mirror: {
            const int period = 2 * n;
            int m = i % period;
            if (m < 0) m += period;
            return m < n ? m : period - 1 - m;
        }
        case TextureWrapMode::Clamp:
            break;
    }
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// Splits a position in texels into the first texel and the weight of the next, in steps of 1/256.
// Position 2.75 lies 0.25 past the centre of texel 2, so first = 2 and the weight is 64/256.
float SampledImage::bilinearSplit(double position, int& first) {
    const double f = position - 0.5;
    first = floorIndex(f);
    // In [0, 256]: truncation rounds the half-up value.
    const int t = static_cast<int>((f - first) * 256.0 + 0.5);
    // A weight that rounds up to 1 becomes weight 0 on the next texel: position 3.499 gives 2 and
    // 0.999, t is 256, and the result is texel 3 alone.
    if (t >= 256 || t < 0) {
        first += t >= 256 ? 1 : 0;
        return 0;
    }
    return static_cast<float>(t) / 256.0f;
}

Color SampledImage::texel(int x, int y) const {
    x = wrapIndex(x, width, wrap);
    y = wrapIndex(y, height, wrap);
    const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
    constexpr float k = 1.0f / 255.0f;
    // A one-byte texture holds alpha only, so its colour channels read as 0. Other byte textures
    // are read as four bytes per texel and scaled to 0..1, while float pixels are returned
    // unscaled.
    if (channels == 1 && !floats) return {0, 0, 0, bytes[p] * k};
    const std::size_t i = p * 4;
    if (floats) return {floats[i], floats[i + 1], floats[i + 2], floats[i + 3]};
    return {bytes[i] * k, bytes[i + 1] * k, bytes[i + 2] * k, bytes[i + 3] * k};
}

Color SampledImage::sample(float u, float v) const {
    return sample(u, v, filter);
}

Color SampledImage::sample(float u, float v, FilterMode mode) const {
    // An image without pixels reads as transparent black, which also keeps wrapIndex from dividing
    // by a zero size.
    if (!*this) return {0, 0, 0, 0};
    if (mode == FilterMode::Point)
        return texel(floorIndex(u * static_cast<float>(width)), floorIndex(v * static_cast<float>(height)));
    int ix = 0, iy = 0;
    const float tx = bilinearSplit(static_cast<double>(u) * width, ix),
                ty = bilinearSplit(static_cast<double>(v) * height, iy);
    // Down first, then across; a zero weight reads no second texel.
    auto mix = [](const Color& p, const Color& q, float t) {
        return Color{p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
                     p.a + (q.a - p.a) * t};
    };
    // This path mixes in the same order as the general one below, so the two agree where they
    // meet. It needs both neighbours inside the texture, even when a weight of zero would leave
    // one unread.
    if (floats && ix >= 0 && iy >= 0 && ix + 1 < width && iy + 1 < height) {
        // Inside the texture: no wrapping, the four texels read directly, four channels at once.
        typedef float Pixel __attribute__((vector_size(16)));
        auto load = [](const float* q) {
            Pixel r;
            // memcpy puts no alignment demand on q, which a direct load through a vector pointer
            // would.
            std::memcpy(&r, q, sizeof r);
            return r;
        };
        const float* p0 = floats + (static_cast<std::size_t>(iy) * static_cast<std::size_t>(width) + ix) * 4;
        const float* p1 = p0 + static_cast<std::size_t>(width) * 4;
        Pixel l = load(p0);
        if (ty != 0) l = l + (load(p1) - l) * ty;
        if (tx != 0) {
            Pixel r = load(p0 + 4);
            if (ty != 0) r = r + (load(p1 + 4) - r) * ty;
            l = l + (r - l) * tx;
        }
        return {l[0], l[1], l[2], l[3]};
    }
    // General path for byte textures and for samples at the border: texel() wraps each of the
    // neighbours by itself, so Repeat blends the last column with the first.
    const Color a = texel(ix, iy);
    const Color l = ty == 0 ? a : mix(a, texel(ix, iy + 1), ty);
    if (tx == 0) return l;
    const Color b = texel(ix + 1, iy);
    const Color r = ty == 0 ? b : mix(b, texel(ix + 1, iy + 1), ty);
    return mix(l, r, tx);
}

// Makes a view that borrows the texture's pixels, so it must not outlive them or a resize of their
// storage. A null texture, or one without usable pixels, gives a view with no data.
SampledImage SampledImage::of(const Texture* texture) {
    SampledImage s;
    if (!texture) return s;
    s.filter = texture->filterMode;
    s.wrap = texture->wrapMode;
    if (auto* rt = dynamic_cast<const RenderTexture*>(texture)) {
        if (rt->IsCreated() && !rt->pixels().empty()) {
            s.floats = rt->pixels().data();
            s.width = rt->width;
            s.height = rt->height;
        }
    } else if (auto* t2 = dynamic_cast<const Texture2D*>(texture)) {
        // A texture whose data is shorter than its size calls for stays without data, because
        // texel() does not check against the length.
        if (t2->pixels().size() >= static_cast<std::size_t>(t2->width) * t2->height * t2->bytesPerPixel()) {
            s.bytes = t2->pixels().data();
            s.channels = t2->bytesPerPixel();
            s.width = t2->width;
            s.height = t2->height;
        }
    }
    return s;
}

// A property present on the material wins over the global even when it is 0. The integer is tried
// after the float because the value may have been set as one: an int of 3 reads as 3.0.
float KernelInput::Float(const std::string& name) const {
    if (material.HasProperty(name)) {
        if (float f = material.GetFloat(name); f != 0) return f;
        if (int i = material.GetInt(name); i != 0) return static_cast<float>(i);
        return 0;
    }
    return context.globalFloat(Shader::PropertyToID(name));
}

Vector4 KernelInput::Vector(const std::string& name) const {
    if (material.HasProperty(name)) return material.GetVector(name);
    return context.globalVector(Shader::PropertyToID(name));
}

Color KernelInput::ColorOf(const std::string& name) const {
    const Vector4 v = Vector(name);
    return {v.x, v.y, v.z, v.w};
}

SampledImage KernelInput::Image(const std::string& name) const {
    // Unlike numbers, a texture property that is present but null falls back to the global of the
    // same name.
    if (Texture* t = material.GetTexture(name)) return SampledImage::of(t);
    return SampledImage::of(context.globalTexture(name));
}

bool KernelInput::Keyword(const std::string& keyword) const {
    // The material and the context can each switch a keyword on; neither can switch off what the
    // other has enabled.
    return material.IsKeywordEnabled(keyword) || context.globalKeyword(keyword);
}

}  // namespace engine

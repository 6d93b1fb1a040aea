/*
 * Runs compute kernels, plain C++ functions, from a process-wide registry keyed by shader and
 * kernel name. Looking a kernel up through its shader gives it a slot, and the slot's index is
 * what later bindings and dispatches take, so that lookup has to come first. A dispatch gathers
 * the slot's textures and buffers with the integers, which all kernels of the shader share, into
 * one struct and passes it to the function. Results come back through the bound buffers.
 */
#include "engine/render/ComputeShader.h"

#include <mutex>

#include "engine/core/Log.h"
#include "engine/render/RenderTexture.h"

namespace engine {

ComputeBuffer::ComputeBuffer(int count, int stride)
    : data_(static_cast<std::size_t>(count > 0 ? count : 0), 0), stride_(stride) {}

void ComputeBuffer::Release() {
    valid_ = false;
    data_.clear();
    data_.shrink_to_fit();
}

// On failure `out` keeps its old contents.
bool ComputeBuffer::GetData(std::vector<int32_t>& out) const {
    if (!valid_) return false;
    out = data_;
    return true;
}

RenderTexture* ComputeDispatch::Texture(int id) const {
    auto it = textures.find(id);
    return it == textures.end() ? nullptr : it->second.get();
}

// Unbound, bound to null and released all come back as null, so a kernel needs only one check.
ComputeBuffer* ComputeDispatch::Buffer(int id) const {
    auto it = buffers.find(id);
    return it == buffers.end() || !it->second || !it->second->IsValid() ? nullptr : it->second;
}

namespace {
std::mutex registryMutex;
// Built on first use, so kernels can register from static initialisers in other files.
std::map<std::pair<std::string, std::string>, ComputeKernel>& registry() {
    static std::map<std::pair<std::string, std::string>, ComputeKernel> kernels;
    return kernels;
}
}  // namespace

void ComputeKernels::Register(const std::string& shader, const std::string& kernel, ComputeKernel fn) {
    std::lock_guard lock(registryMutex);
    registry()[{shader, kernel}] = std::move(fn);
}

const ComputeKernel* ComputeKernels::Find(const std::string& shader, const std::string& kernel) {
    std::lock_guard lock(registryMutex);
    auto it = registry().find({shader, kernel});
    // An empty function counts as not registered. Map nodes do not move, so the pointer survives
    // the registration of other kernels.
    return it == registry().end() || !it->second ? nullptr : &it->second;
}

int ComputeShader::FindKernel(const std::string& kernel) {
    if (!ComputeKernels::Find(name(), kernel)) return -1;
    // Asking again for a name returns its existing slot, with its bindings kept; indices follow
    // the order of first lookup, from 0.
    for (std::size_t i = 0; i < kernels_.size(); ++i)
        if (kernels_[i].name == kernel) return static_cast<int>(i);
    kernels_.push_back({kernel, {}, {}});
    return static_cast<int>(kernels_.size() - 1);
}

void ComputeShader::SetTexture(int kernel, int nameId, RenderTexture* texture) {
    if (kernel >= 0 && kernel < static_cast<int>(kernels_.size()))
        kernels_[static_cast<std::size_t>(kernel)].textures[nameId] = Ref<RenderTexture>(texture);
}

void ComputeShader::SetBuffer(int kernel, int nameId, ComputeBuffer* buffer) {
    // The pointer is not owned: the buffer must outlive the dispatches that use it.
    if (kernel >= 0 && kernel < static_cast<int>(kernels_.size()))
        kernels_[static_cast<std::size_t>(kernel)].buffers[nameId] = buffer;
}

bool ComputeShader::Dispatch(int kernel, int groupsX, int groupsY, int groupsZ) {
    if (kernel < 0 || kernel >= static_cast<int>(kernels_.size())) {
        Debug::LogError("ComputeShader " + name() + ": no kernel at index " + std::to_string(kernel));
        return false;
    }
    const Bound& bound = kernels_[static_cast<std::size_t>(kernel)];
    // Looked up again at each dispatch, so a kernel replaced since FindKernel takes effect.
    const ComputeKernel* fn = ComputeKernels::Find(name(), bound.name);
    if (!fn) {
        Debug::LogError("ComputeShader " + name() + ": kernel " + bound.name + " is not registered");
        return false;
    }
    if (groupsX < 1 || groupsY < 1 || groupsZ < 1) {
        Debug::LogError("ComputeShader " + name() + ": dispatch of " + bound.name + " with no groups");
        return false;
    }
    ComputeDispatch d;
    d.groupsX = groupsX, d.groupsY = groupsY, d.groupsZ = groupsZ;
    d.threads = threads;
    d.ints = ints_;
    d.textures = bound.textures;
    d.buffers = bound.buffers;
    // Stays false unless the kernel returns true.
    bool ran = false;
    runGuarded("a compute kernel", [&] { ran = (*fn)(d); });
    if (!ran) Debug::LogError("ComputeShader " + name() + ": kernel " + bound.name + " could not run");
    return ran;
}

}  // namespace engine

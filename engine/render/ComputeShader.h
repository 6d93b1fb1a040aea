#pragma once
// Compute kernels on the CPU: a compute shader names C++ kernels registered beside the image and
// surface shaders. Values are bound by property id (integers, textures, int buffers), a dispatch
// runs the kernel over groups, and a buffer reads back what the kernel wrote.
//
//   ComputeShader cs("Reduction");
//   const int k = cs.FindKernel("CSMain");        // -1 when not registered
//   cs.SetBuffer(k, outputId, &buffer);
//   cs.SetInt(widthId, w);
//   cs.SetTexture(k, sourceId, texture);
//   cs.Dispatch(k, groupsX, groupsY, 1);           // false when it could not run
//   buffer.GetData(out);
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/RenderTexture.h"

namespace engine {

class RenderTexture;

// Int32 elements the kernels write and the CPU reads back.
class ComputeBuffer {
public:
    // `stride` is the element size in bytes (4: one int32 an element); a count below 0 is taken as 0.
    ComputeBuffer(int count, int stride);
    int count() const { return static_cast<int>(data_.size()); }
    int stride() const { return stride_; }
    bool IsValid() const { return valid_; }
    void Release();
    std::vector<int32_t>& data() { return data_; }
    const std::vector<int32_t>& data() const { return data_; }
    // Copies every element into `out` (resized to the count); false once released.
    bool GetData(std::vector<int32_t>& out) const;

private:
    std::vector<int32_t> data_;
    int stride_;
    bool valid_ = true;
};

// What a kernel sees of one dispatch.
struct ComputeDispatch {
    int groupsX = 1, groupsY = 1, groupsZ = 1;
    unsigned threads = 0;  // 0: the worker pool; 1: the calling thread
    std::map<int, int> ints;
    std::map<int, Ref<RenderTexture>> textures;
    std::map<int, ComputeBuffer*> buffers;

    int Int(int id) const {
        auto it = ints.find(id);
        return it == ints.end() ? 0 : it->second;
    }
    // Null when unbound or gone.
    RenderTexture* Texture(int id) const;
    ComputeBuffer* Buffer(int id) const;
};

// False when the kernel could not run (a missing binding, say); it then writes nothing.
using ComputeKernel = std::function<bool(const ComputeDispatch&)>;

class ComputeKernels {
public:
    // Replaces the kernel of that shader and name.
    static void Register(const std::string& shader, const std::string& kernel, ComputeKernel fn);
    static const ComputeKernel* Find(const std::string& shader, const std::string& kernel);
};

class ComputeShader : public Object {
public:
    explicit ComputeShader(std::string name) : Object(std::move(name)) {}
    // 0: the worker pool; 1: the calling thread only.
    unsigned threads = 0;

    // The kernel's index, or -1 when the shader has no kernel of that name.
    int FindKernel(const std::string& kernel);
    void SetInt(int nameId, int value) { ints_[nameId] = value; }
    void SetTexture(int kernel, int nameId, RenderTexture* texture);
    void SetBuffer(int kernel, int nameId, ComputeBuffer* buffer);
    // Runs the kernel over groupsX x groupsY x groupsZ groups and waits for it; false (with an error
    // line) for an unknown kernel, groups below 1, or a kernel that could not run.
    bool Dispatch(int kernel, int groupsX, int groupsY, int groupsZ);

private:
    struct Bound {
        std::string name;
        std::map<int, Ref<RenderTexture>> textures;
        std::map<int, ComputeBuffer*> buffers;
    };
    std::vector<Bound> kernels_;
    std::map<int, int> ints_;
};

}  // namespace engine

#pragma once
// What the resource API asks of a resource loader: where a name lives, whether a bundle file is
// enciphered, and requests to load, clone and give back resources by name.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Object;
}

namespace ROZazuvi {

class IResLoader {
public:
    using ObjectCallback = std::function<void(engine::Object*)>;
    // (resource name, instance id or 0, the clone or bundle or nothing)
    using InstanceCallback = std::function<void(const std::string&, int32_t, engine::Object*)>;

    virtual ~IResLoader() = default;
    virtual bool IsEncrypt(const std::string& name) = 0;
    // The bundle path of the name, or empty.
    virtual std::string GetResPath(const std::string& name) = 0;
    virtual void LoadResource(const std::string& name, ObjectCallback callback, bool isAsync,
                              bool bBundle) = 0;
    virtual void InstantiateRes(const std::string& name, InstanceCallback callback, bool isAsync,
                                bool bBundle) = 0;
    virtual void ReleaseRes(const std::string& name, bool unloadUnusedAssets) = 0;
    virtual void Dispose() = 0;
};

}  // namespace ROZazuvi

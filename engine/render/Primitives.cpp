/*
 * Puts together a scene object for a built-in shape.
 */
#include "engine/render/Primitives.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(MeshFilter);
ENGINE_REGISTER_COMPONENT(MeshCollider);
ENGINE_REGISTER_COMPONENT(BoxCollider);

GameObject* CreatePrimitive(PrimitiveType type) {
    // The name is also the key that Mesh::Builtin looks up, so it must match an entry there. Any
    // type but Quad becomes a cube.
    const char* name = type == PrimitiveType::Quad ? "Quad" : "Cube";
    GameObject* go = GameObject::Create(name);
    go->AddComponent<MeshFilter>()->mesh = name;
    go->AddComponent<MeshRenderer>();
    if (type == PrimitiveType::Quad)
        go->AddComponent<MeshCollider>();
    else
        go->AddComponent<BoxCollider>();
    return go;
}

}  // namespace engine

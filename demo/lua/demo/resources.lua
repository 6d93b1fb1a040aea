-- Resources as a game script uses them: a prefab cloned from its enciphered bundle and given back,
-- a shader of the shader bundle, and a scene loaded from its bundle next to the game and unloaded.
local resources = {}

function resources.run()
    local shader = ResourceManager.FindShader("Hidden/PostProcessing/Bloom")
    Demo.log("resources: shader " .. (shader and shader.name or "missing") .. ", clownfish in bundle "
        .. ResourceManager.GetResourcesPath("clownfish.prefab"))
    ResourceManager.InstantiateResLua("clownfish.prefab", function(fish, arg)
        if not fish then
            Demo.log("resources: no clownfish")
            return
        end
        Demo.log(string.format("resources: %s instantiated for the %s with %d parts", fish.name, arg.for_what,
            fish.transform.childCount))
        ResourceManager.ReleaseObject(fish)
        Demo.log("resources: clownfish released")
    end, { for_what = "demo" })

    local scenes = SceneLoadManager.Instance
    scenes:LoadScene("Reef", true, function(name)
        Demo.log(string.format("resources: scene %s loaded beside %s, %d scenes", name,
            scenes:GetActiveSceneName(), scenes:GetSceneCount()))
        scenes:UnloadScene(name, function(gone)
            Demo.log("resources: scene " .. gone .. " unloaded, " .. scenes:GetSceneCount() .. " scenes")
            ResourceManager.GCCollect()
        end)
    end, false)
end

return resources

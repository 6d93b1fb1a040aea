// What scripts see of the engine utility class: every public operation of `Utility`, the Android
// objects its memory query hands out, and the quality-level enumeration.
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "client/core/helpers/ScriptArgs.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "engine/async/Threading.h"
#include "engine/core/GameObject.h"
#include "engine/device/Application.h"
#include "engine/lua/Bind.h"
#include "engine/lua/PathText.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/UIToolkit.h"
#include "platform/AndroidJavaObject.h"

namespace lua = engine::lua;
namespace fs = std::filesystem;
using ROZazuvi::AppendList;
using ROZazuvi::ERenderQualityLevel;
using ROZazuvi::Utility;

namespace {

// A digest worked out off the main thread, answered there: (result) or (nil, error).
template <class T>
void answerWhenDone(const engine::Task<T>& task,
                    std::function<void(std::optional<T>, std::optional<std::string>)> done) {
    // The callback is wrapped before it is tested, so the emptiness check sees what the wrapper
    // returned.
    done = ROZazuvi::guarded(std::move(done));
    // With no callback there is nobody to answer: the task is let go, and neither its result nor
    // its error is reported from here.
    if (!done) return task.forget();
    task.onCompleted([done](const engine::Task<T>& t) {
        // The report holds its own copies of the callback and the task, because it may run from
        // the queue after this handler has returned, when the reference `t` can no longer be
        // relied on.
        auto report = [done, t] {
            // The error is looked at first, and the result is read only when there is none. The
            // script therefore gets exactly one of the two values, with nil in place of the other.
            if (auto error = t.exception())
                done(std::nullopt, engine::describeException(error));
            else
                done(t.result(), std::nullopt);
        };
        // A completion that already arrives on the main thread is answered on the spot; from any
        // other thread the report is queued, since the callback runs script code that must not run
        // beside the main thread.
        if (engine::isMainThread())
            report();
        else
            engine::MainThreadQueue::post(report);
    });
}

// A Java field as the Lua value it holds.
int javaGet(lua_State* L) {
    // As a raw function this one receives the bare Lua stack and has to check its own arguments:
    // the object at index 1, the field name at index 2.
    auto* object = static_cast<platform::JavaObject*>(
        lua::detail::castTo(L, 1, lua::detail::typeSlot<platform::JavaObject>()));
    if (!object) throw std::runtime_error("JavaObject:Get needs a JavaObject");
    // The exact type is tested because `lua_isstring` also accepts numbers, and `lua_tostring`
    // would then turn the stack slot into a string. A field name given as 5 is refused here.
    if (lua_type(L, 2) != LUA_TSTRING) throw std::runtime_error("JavaObject:Get needs a field name");
    // `shared_from_this` needs an object already owned by a shared pointer, as the one from
    // `GetMemoryInfo` is; otherwise it throws `std::bad_weak_ptr`.
    platform::JavaValue value = platform::getField(object->shared_from_this(), lua_tostring(L, 2));
    // The lambda is compiled once for each type the variant can hold, so the field's actual type
    // picks the matching Lua push at run time. An alternative added to the variant needs a
    // `lua::Stack` specialisation or a branch of its own here.
    std::visit(
        [L](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // An empty value still pushes nil rather than nothing, which keeps the result count
            // returned below correct.
            if constexpr (std::is_same_v<V, std::monostate>)
                lua_pushnil(L);
            else
                lua::Stack<V>::push(L, v);
        },
        value.storage());
    return 1;
}

// Registers the enumeration, the utility functions and the Java object type. Functions whose C++
// signature already suits a script are bound directly; the lambdas adapt the others, by checking
// arguments, unpacking results or changing ownership.
void bindUtility(lua::Registrar& r) {
    using Stamp = double (*)(bool);
    // Scripts use these names in place of the numbers, which do not follow quality: VeryLow is 3,
    // above High at 2.
    r.enumeration<ERenderQualityLevel>("ERenderQualityLevel", {{"Low", ERenderQualityLevel::Low},
                                                               {"Medium", ERenderQualityLevel::Medium},
                                                               {"High", ERenderQualityLevel::High},
                                                               {"VeryLow", ERenderQualityLevel::VeryLow}});
    r.beginClass<Utility>("Utility")
        // Folder roots.
        .staticProperty("GameDataPath", &Utility::GameDataPath)
        .staticProperty("ContentPath", &Utility::ContentPath)
        .staticProperty("PackagePath", &Utility::PackagePath)
        // Text and path helpers.
        .staticFunction("Replace", &Utility::Replace)
        .staticFunction(
            "GetText",
            [](const std::string& key, const std::optional<std::vector<std::string>>& args) {
                // A missing list becomes an empty one, and `GetText` then skips formatting, so a
                // translation containing "{0}" comes back with the placeholder intact.
                return Utility::GetText(key, args.value_or(std::vector<std::string>{}));
            },
            lua::defaults(std::optional<std::vector<std::string>>{}))
        .staticFunction("LoadTextRes", [](const lua::PathText& path) { return Utility::LoadTextRes(path); })
        .staticFunction(
            "ResolveFileName",
            [](const std::string& path, const std::string& separator) {
                // Size counts bytes, so an empty string and a UTF-8 character of several bytes are
                // both refused; "/" passes. This also guarantees that `separator[0]` below is the
                // whole separator.
                if (separator.size() != 1)
                    throw std::invalid_argument("ResolveFileName: the separator is one character");
                return Utility::ResolveFileName(path, separator[0]);
            })
        .staticFunction("GetDirName", &Utility::GetDirName)
        .staticFunction("GetFileExt", &Utility::GetFileExt)
        .staticFunction("GetFilePathNoExt", &Utility::GetFilePathNoExt)
        .staticFunction("IsFileExists",
                        [](const lua::StrictPathText& path) { return Utility::IsFileExists(path); })
        .staticFunction(
            "DeleteFile",
            [](const lua::StrictPathText& path) {
                // The path comes from a script, so it is checked before anything is removed. A
                // refusal is only logged: the script gets no error and no return value to tell it
                // from a deletion.
                if (!Utility::IsInsideWritableRoot(path)) {
                    ROZazuvi::DIDid::Error("DeleteFile refused outside the data folders: " + path.value);
                    return;
                }
                Utility::DeleteFile(path);
            })
        .staticFunction("WalkDir",
                        [](const lua::StrictPathText& dirRoot, const AppendList<std::string>& outFiles,
                           const AppendList<std::string>& outPaths) {
                            // The walk fills local lists first, so if it throws, nothing has been
                            // appended to the script's own lists.
                            std::vector<std::string> files, paths;
                            Utility::WalkDir(dirRoot, files, paths);
                            outFiles.addAll(files);
                            outPaths.addAll(paths);
                        })
        .staticFunction("CleanClientRes", &Utility::CleanClientRes)
        .staticFunction("GetTimeStamp", static_cast<Stamp>(&Utility::GetTimeStamp))
        // Digests and encodings; bytes are Lua strings.
        .staticFunction("CalcFileMD5",
                        [](const lua::StrictPathText& path) { return Utility::CalcFileMD5(path); })
        .staticFunction("CalcFileMD5Async",
                        [](const lua::StrictPathText& path,
                           std::function<void(std::optional<std::string>, std::optional<std::string>)> done) {
                            // `CalcFileMD5Async` takes its path by value, so the task does not
                            // depend on the argument, which ends with this call.
                            answerWhenDone(Utility::CalcFileMD5Async(path), std::move(done));
                        })
        .staticFunction("CalcMD5", static_cast<std::string (*)(const std::string&)>(&Utility::CalcMD5))
        // (source bytes, destination size) -> whether it fits, and the 16 digest bytes when it does.
        .staticFunction(
            "CalcMD5",
            [](const std::string& source, int destinationSize, std::optional<std::string>& digest) {
                // A negative size counts as zero; converted directly to `std::size_t`, -1 would
                // become an enormous length and the allocation would throw.
                std::string out(static_cast<std::size_t>(std::max(destinationSize, 0)), '\0');
                auto* bytes = reinterpret_cast<uint8_t*>(out.data());
                bool ok = Utility::CalcMD5({reinterpret_cast<const uint8_t*>(source.data()), source.size()},
                                           {bytes, out.size()});
                // Only the digest is handed back, not the whole buffer: a destination size of 20
                // still yields 16 bytes. When the call fails, `digest` stays unset.
                if (ok) digest = out.substr(0, 16);
                return ok;
            })
        .staticFunction("CalcCrc32",
                        [](const std::string& bytes) {
                            // The stream starts at the first byte, so the checksum covers the
                            // whole string, including any zero bytes in it.
                            std::istringstream in(bytes);
                            return Utility::CalcCrc32(in);
                        })
        .staticFunction("CalcFileCrc32",
                        [](const lua::StrictPathText& path,
                           std::function<void(std::optional<uint32_t>, std::optional<std::string>)> done) {
                            answerWhenDone(Utility::CalcFileCrc32(path), std::move(done));
                        })
        .staticFunction("Base64Encode", &Utility::Base64Encode)
        .staticFunction("Base64Decode", &Utility::Base64Decode)
        // Network and device.
        .staticFunction("CheckNetStatus", &Utility::CheckNetStatus)
        .staticFunction("IsConnectedWiFi", &Utility::IsConnectedWiFi)
        .staticFunction("IsSupportGpuInstancing", &Utility::IsSupportGpuInstancing)
        // Render quality.
        .staticProperty("RenderQualityLevel", &Utility::RenderQualityLevel)
        .staticFunction("SetQualityLevel", &Utility::SetQualityLevel)
        .staticFunction("SetBloomActive", &Utility::SetBloomActive)
        .staticFunction("SetGlowLevel", &Utility::SetGlowLevel)
        .staticFunction("SetBloomIntensity", &Utility::SetBloomIntensity)
        .staticFunction("PauseTimeline", &Utility::PauseTimeline)
        .staticFunction("ResumeTimeline", &Utility::ResumeTimeline)
        .staticFunction(
            "GetGComponentActualBounds",
            [](const engine::ui::GComponent* component, float& x, float& y, float& width, float& height) {
                auto b = Utility::GetGComponentActualBounds(component);
                // The array order is x, y, width, height; the last two are already multiplied by
                // the content scale.
                x = b[0], y = b[1], width = b[2], height = b[3];
            })
        .staticFunction("SetCullingMask", &Utility::SetCullingMask)
        .staticFunction("GetCullingMaskState", &Utility::GetCullingMaskState)
        // Restart, memory and render textures.
        .staticFunction("RestartApp", &Utility::RestartApp)
        .staticFunction("RestartAndroidAppByIntent", &Utility::RestartAndroidAppByIntent)
        .staticFunction("GetMemoryInfo", &Utility::GetMemoryInfo)
        .staticFunction("GetAvailMemory", &Utility::GetAvailMemory)
        .staticFunction("GetTotalMemory", &Utility::GetTotalMemory)
        .staticFunction("IsQKSS", &Utility::IsQKSS)
        // The script holds the texture: it lives while the script keeps it.
        .staticFunction("CreateRenderTextureForUI",
                        [](int width, int height) {
                            // The unique pointer's ownership passes to a shared one, so the
                            // texture is released with its last holder. `ConnectCameraToRT` takes
                            // a plain pointer, so a script should keep the texture for as long as
                            // a camera renders into it.
                            return std::shared_ptr<engine::RenderTexture>(
                                Utility::CreateRenderTextureForUI(width, height));
                        })
        .staticFunction("ConnectCameraToRT", &Utility::ConnectCameraToRT)
        // Remote images.
        .staticFunction("LoadRemoteImage", &Utility::LoadRemoteImage,
                        lua::defaults(Utility::ImageProgress{}, Utility::ImageFailed{}))
        .staticFunction("RemoveImageFromCache", &Utility::RemoveImageFromCache)
        .staticFunction("ClearImageCache", &Utility::ClearImageCache);

    // No constructor is registered here; scripts receive such objects from calls like
    // `GetMemoryInfo`. `Get` is bound raw because its result type depends on the field being read.
    r.beginClass<platform::JavaObject>("JavaObject")
        .property("className", &platform::JavaObject::className)
        .rawMethod("Get", &javaGet, 1, 1);
}

}  // namespace

// The registrar `r` is supplied by the macro, not declared in this file.
FISH_LUA_BINDINGS(CoreUtility) {
    bindUtility(r);
}

/*
 * Runs the life of the Lua state as routines on the application root, spread over frames.
 * AsyncInit builds the state and its bindings; AsyncLuaStart then sets the search paths, starts
 * the state, attaches the looper and lets LuaEnvStart run the entry script. LuaStart needs the
 * state that Init creates and checks only that it exists, so Init has to finish first. A failed
 * start is kept in mStartError, and OnRelease takes everything down again.
 */
#include "client/core/lua/LuaScriptManager.h"

#include "engine/core/Log.h"

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/app/PackageDef.h"
#include "client/core/data/I18NManager.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/core/lua/LuaFileUtils.h"
#include "engine/async/Task.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/lua/LuaRoutines.h"
#include "engine/lua/Profiler.h"

namespace ROZazuvi {

namespace {
// The state's scripts come through the client's one file loader (plain folders or the script pack).
class ClientScriptLoader : public engine::lua::ScriptLoader {
public:
    // The loader holds nothing itself: paths and pack live in the LuaFileUtils singleton and
    // outlast a Lua state, which is why AsyncInit resets them.
    bool AddSearchPath(const std::string& pattern, bool front) override {
        return LuaFileUtils::Instance().AddSearchPath(pattern, front);
    }
    std::optional<std::string> ReadFile(const std::string& fileName) override {
        return LuaFileUtils::Instance().ReadFile(fileName);
    }
    std::string FindFileError(const std::string& fileName) override {
        return LuaFileUtils::Instance().FindFileError(fileName);
    }
};

DOZuvora* root() {
    return DOZuvora::Instance();
}
}  // namespace

LuaScriptManager::~LuaScriptManager() = default;

void LuaScriptManager::Init() {
    // Without an application root no routine is started and nothing is reported.
    if (auto* r = root()) r->StartCoroutine(AsyncInit());
}

void LuaScriptManager::LuaStart() {
    if (auto* r = root()) r->StartCoroutine(AsyncLuaStart());
}

engine::Routine LuaScriptManager::AsyncInit() {
    LuaFileUtils::Instance().Reset();  // a new state starts with no search paths and no pack
    mLState = std::make_unique<engine::lua::LuaState>();
    mLState->SetScriptLoader(std::make_shared<ClientScriptLoader>());
    co_await engine::nextFrame();
    mLState->OpenLibs();
    mLState->SetTop(0);
    co_await engine::nextFrame();
    mLState->Bind();
    co_await engine::nextFrame();
    if (auto* r = root()) engine::lua::RegisterRoutines(*mLState, r);
}

// The general folder comes first, and the localised one is added only while I18NManager::Enable is
// set. The parts are joined without a separator after the root, so the data path has to end in
// one.
std::vector<std::string> LuaScriptManager::ScriptFolders() {
    std::string rootFolder = Utility::GameDataPath();
    std::string scripts = PackageDef::LuaEnc ? PackageDef::LuaEncName : PackageDef::LuaDecName;
    std::vector<std::string> folders{rootFolder + scripts};
    if (I18NManager::Enable)
        folders.push_back(rootFolder + "Localization/" +
                          LanguageName(I18NManager::Instance().CurrentLanguage()) + "/" + scripts);
    return folders;
}

void LuaScriptManager::SetSearchPaths() {
    // Both go to the front: the localised folder first, then the general one ahead of it.
    auto folders = ScriptFolders();
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) mLState->AddSearchPath(*it, true);
}

engine::Routine LuaScriptManager::AsyncLuaStart() {
    // Without a state the start ends quietly and StartError stays as it was.
    if (!mLState) co_return;
    mStartTime = engine::FrameClock::now();
    ClientServices::current().ThinkTrack("client_prepare",
                                         {{"sub_event_name", "game_lua_init"}, {"step_name", "start"}});
    // Every step can fail for good (a damaged script pack, a missing entry script, a Lua error in a
    // start function): the scripts stay stopped, the loading screen stays up, and the cause is kept.
    try {
        SetSearchPaths();
        co_await engine::nextFrame();
        mLState->Start();
        co_await engine::nextFrame();
        if (auto* r = root()) {
            auto* looper = r->gameObject()->GetComponent<engine::lua::LuaLooper>();
            // An existing looper is used again, so that a repeated start does not put a second one
            // on the root object.
            if (!looper) looper = r->gameObject()->AddComponent<engine::lua::LuaLooper>();
            // The looper gets a bare pointer while this manager keeps ownership, so the pointer
            // must be cleared before the state goes away.
            looper->SetLuaState(mLState.get());
            mLLooper = looper;
        }
        co_await engine::nextFrame();
        co_await LuaEnvStart();
    } catch (...) {
        mStartError = engine::describeException(std::current_exception());
        DIDid::Exception(std::current_exception());
    }
}

engine::Routine LuaScriptManager::LuaEnvStart() {
    co_await engine::nextFrame();
    mLState->DoFile("Game");
    co_await engine::nextFrame();
    // Call passes over a function that does not exist, so a misspelt name here goes unnoticed,
    // while a Lua error ends the sequence.
    for (const char* fn : {"Game.LoadLuaFile", "Game.LoadCoreFile", "Game.InitData", "Game.Initialize"}) {
        Call(fn);
        co_await engine::nextFrame();
    }
    Call("Game.InitRes");
    // Set only once all five start functions have returned, so bInitedLua stays false after an
    // error in one of them.
    mInitedLua = true;
    float duration = std::chrono::duration<float>(engine::FrameClock::now() - mStartTime).count();
    ClientServices::current().ThinkTrack(
        "client_prepare",
        {{"sub_event_name", "game_lua_init"}, {"step_name", "end"}, {"duration", duration}});
    ClientServices::current().NotifyScreenSafeArea();
}

void LuaScriptManager::ReportFailure(std::exception_ptr error) {
    try {
        // An exception_ptr cannot be inspected directly, so it is thrown again to learn its type.
        // It must not be null.
        std::rethrow_exception(error);
    } catch (const engine::lua::LuaException& e) {
        engine::Debug::LogError(std::string(SCRIPT_FAILURE_HEAD) + e.what());
        return;
    } catch (...) {
    }
    DIDid::Exception(error);
}

void LuaScriptManager::CleanDelegateMap() {
    if (mLState && !mLState->closed()) mLState->RefreshDelegateMap();
}

std::string LuaScriptManager::StackTraceback(const std::string& traceMessage) {
    if (!mLState || mLState->closed()) return traceMessage;
    return mLState->Traceback(traceMessage);
}

void LuaScriptManager::AttachProfiler() {
    if (mLState && !mLState->closed()) engine::lua::AttachProfiler(*mLState, profiler);
}

void LuaScriptManager::DetachProfiler() {
    if (mLState && !mLState->closed()) engine::lua::DetachProfiler(*mLState, profiler);
}

void LuaScriptManager::OnRelease() {
    // The looper lets go of the state first, then the profiler table is dropped while the state
    // still exists, and only then is the state closed and freed.
    if (auto* looper = mLLooper.get()) looper->SetLuaState(nullptr);
    mLLooper = nullptr;
    profiler = {};
    if (mLState) mLState->Close();
    mLState.reset();
    mInitedLua = false;
    mStartError.clear();
}

}  // namespace ROZazuvi

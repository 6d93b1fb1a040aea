// The helpers as the game's scripts use them: out parameters as extra results, absent results as
// nil, callbacks as Lua functions, caller's lists appended to, handles that keep textures alive.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaException.h"
#include "engine/lua/LuaState.h"
#include "test_files_support.h"

namespace helpers_script_test {

namespace fs = std::filesystem;
using engine::LogSeverity;

// Members are built in declaration order and destroyed in reverse. The player needs the scratch
// folder to exist first, and the Lua state, declared last, goes before the player and the log it
// was used with.
class HelperScriptTest : public ::testing::Test {
protected:
    // The libraries and bindings are loaded before the helper script. Its functions are globals
    // because each later script is a chunk of its own and could not see locals. vec takes a table
    // so that a call such as { t:GetPosition() } gathers every extra result. isSet compares with
    // true, so an unset global and a merely truthy value both count as not set.
    HelperScriptTest() {
        lua.OpenLibs();
        lua.Bind();
        lua.DoString(R"lua(
            function near(a, b) return math.abs(a - b) < 1e-4 end
            function isSet(name) return _G[name] == true end
            function vec(t, x, y, z)
                assert(near(t[1], x) and near(t[2], y) and near(t[3], z),
                       string.format("(%g, %g, %g) where (%g, %g, %g) was expected", t[1], t[2], t[3], x, y, z))
            end
        )lua");
    }

    // Runs a script as the game would; a failed assert fails the test with its message.
    void script(const std::string& code) {
        // A failed Lua assert ends that script and arrives here as an exception. ADD_FAILURE is
        // not fatal, so the C++ test goes on to its next step, perhaps without the globals the
        // script should have set.
        try {
            lua.DoString(code, "test");
        } catch (const engine::lua::LuaException& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // Frames until the global `name` is true (workers run on real threads).
    void waitFor(const char* name) {
        // The flag is tested before the first frame, so a callback that has already answered costs
        // no tick. With 5000 rounds of at least 1 ms each, the wait gives up after no less than
        // five seconds.
        for (int i = 0; i < 5000 && !lua.Invoke<bool>("isSet", name); ++i) {
            player.tick();
            // Gives the workers real time. Without the pause all the frames could pass before a
            // worker had read its file.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A fatal assertion returns from this function alone, so the calling test still runs its
        // remaining scripts after a timeout.
        ASSERT_TRUE(lua.Invoke<bool>("isSet", name)) << name << " never came";
    }
    // generic_string writes forward slashes, since a backslash in a Windows path would start an
    // escape in the Lua literal. Nothing is escaped here, so the path must hold no double quote.
    std::string quoted(const fs::path& p) const { return "\"" + p.generic_string() + "\""; }

    fishtest::ScratchDir dir{"helpers-script"};
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture log;
    engine::lua::LuaState lua;
};

// The root sits at x = 10 without rotation or scale, so local (1, 2, 3) reads as world (11, 2, 3),
// and taking (1, 2, 3) off the world position leaves a local zero. The scale goes 1 + 1 - 0.5 =
// 1.5. A quaternion with y and w both sqrt(0.5) is a quarter turn about y, hence the 90 degrees.
// Setters are called with both a Vector3 and loose numbers to cover each form.
TEST_F(HelperScriptTest, PoseGettersAnswerWithExtraResults) {
    script(R"lua(
        local root = GameObject.New("root").transform
        local t = GameObject.New("t").transform
        t:SetParent(root, false)
        root:SetPosition(10, 0, 0)
        t:SetLocalPosition(Vector3.New(1, 2, 3))
        vec({ t:GetPosition() }, 11, 2, 3)
        t:SubPosition(1, 2, 3)
        vec({ t:GetLocalPosition() }, 0, 0, 0)
        t:SubLocalPosition(Vector3.New(1, 1, 1))
        vec({ t:GetLocalPosition() }, -1, -1, -1)
        t:AddLocalScale(1, 1, 1)
        t:SubLocalScale(Vector3.New(0.5, 0.5, 0.5))
        vec({ t:GetLocalScale() }, 1.5, 1.5, 1.5)
        assert(t:GetScale() == 1.5)

        t:SetPositionRotation(Vector3.New(5, 0, 0), Quaternion.Euler(0, 90, 0))
        vec({ t:GetPosition() }, 5, 0, 0)
        vec({ t:GetAngles() }, 0, 90, 0)
        t:SetLocalRotation(0, 0, 0, 1)
        vec({ t:GetLocalAngles() }, 0, 0, 0)
        t:SetRotation(0, math.sqrt(0.5), 0, math.sqrt(0.5))
        vec({ t:GetEulerAngles() }, 0, 90, 0)
    )lua");
}

// The bone list comes back with its count as a second result, because a Lua table whose last slot
// is nil cannot tell how many names were asked for. Here "a;b;zz" gives 3 with nil in slot three.
TEST_F(HelperScriptTest, MissingObjectsAreNil) {
    script(R"lua(
        local body = GameObject.New("body").transform
        for _, name in ipairs({ "a", "b" }) do GameObject.New(name).transform:SetParent(body, false) end

        local bones, n = body:GetChildTransformByBones("a;b;zz")
        assert(n == 3, "one slot per name")
        assert(bones[1].name == "a" and bones[2].name == "b" and bones[3] == nil)
        assert(body:GetChildTransformByName("b") == bones[2])
        assert(body:FindChildByPath("body/zz") == nil)
        assert(body:GetParent() == nil and body.gameObject:GetParent() == nil)
        assert(bones[1]:GetFirstChild() == nil and bones[1].gameObject:GetLastChild() == nil)
        assert(body:GetComponentInParent(Camera) == nil)
        assert(#body.gameObject:GetComponentsInChildren(Camera) == 0, "the engine's query: an empty array")
        assert(body.gameObject:GetComponentsInChildren(Camera, false, false) == nil, "none below the target")
        assert(body.gameObject:GetComponentInChildren(Camera, true, false) == nil)
        assert(body.gameObject:GetOrAddComponent("NoSuchComponent") == nil)
    )lua");
    // The failed path lookup is expected to report once, with the path body/zz written with a
    // dash. The bone name zz that was not found does not match this text.
    EXPECT_EQ(log.count(LogSeverity::Error, "body-zz"), 1u);
}

// The counter goes to 1 on the move to x = 2, stays there for the quiet move and the scale change,
// and reaches 3 with AddPosition and ResetLocalIdentity, both called with the notify flag. The
// first move comes before any listener is set and must do no harm. Comparing GetLocalPosition()
// with 5 uses just the first of its results, the x value.
TEST_F(HelperScriptTest, PositionCallbackRunsOnNotifyingMovesAndItsFailuresAreLogged) {
    script(R"lua(
        local calls = 0
        local t = GameObject.New("mover").transform
        t:SetLocalPosition(1, 0, 0, true)
        t:SetOnPositionChanged(function() calls = calls + 1 end)
        t:SetLocalPosition(2, 0, 0, true)
        assert(calls == 1, "a notifying move calls once")
        t:SetLocalPosition(3, 0, 0)
        t:SetLocalScale(2, 2, 2)
        assert(calls == 1, "quiet moves and scale changes do not call")
        t:AddPosition(Vector3.New(1, 0, 0), true)
        t:ResetLocalIdentity(true)
        assert(calls == 3)
        t:ClearPositionChangedCallback()
        t:SetLocalPosition(4, 0, 0, true)
        assert(calls == 3, "cleared")

        t:SetOnPositionChanged(function() error("listener failed") end)
        t:SetLocalPosition(5, 0, 0, true)
        assert(t:GetLocalPosition() == 5, "the move stands and the script goes on")
        t:SetOnPositionChanged(nil)
        t:SetLocalPosition(6, 0, 0, true)
    )lua");
    auto lines = log.lines();
    int failures = 0;
    for (auto& l : lines)
        if (l.text.find("listener failed") != std::string::npos) {
            ++failures;
            // The traceback has to be part of the same log entry as the message, or a script
            // author could not find the failing listener.
            EXPECT_NE(l.text.find("stack traceback"), std::string::npos) << l.text;
        }
    // The single failure comes from the move to x = 5. The move to x = 6 follows
    // SetOnPositionChanged(nil), so a second entry would mean that nil did not clear the listener.
    EXPECT_EQ(failures, 1);
}

// Object a holds one camera and its child b holds two. The default exclusion walk takes one per
// object, so it appends cA and cB and leaves out cB2. The later call with a nil exclusion list
// finds all three. The cameras are globals because the second script tests them after the frame.
TEST_F(HelperScriptTest, ComponentQueriesByTypeNameAndFilters) {
    script(R"lua(
        local root = GameObject.New("root")
        local a = root:CreateChild(nil)
        a.name = "a"
        local b = a:CreateChild(nil)
        b.name = "b"
        cA = a:GetOrAddComponent(Camera)
        assert(a:GetOrAddComponent("engine.Camera") == cA and a:GetOrAddComponent("Camera") == cA,
               "an existing component is returned, by class, full name or class name")
        cB = b:AddComponent(Camera)
        cB2 = b:AddComponent(Camera)

        local list = { "kept" }
        root:GetComponentsInChildrenExclude(Camera, list)
        assert(#list == 3 and list[1] == "kept" and list[2] == cA and list[3] == cB,
               "appended, one component per object")
        list = {}
        root.transform:GetComponentsInChildrenExclude(Camera, list, false, true, { "a" })
        assert(#list == 1 and list[1] == cB, "an excluded object's children are still visited")
        list = {}
        cA:GetComponentsInChildrenExclude(Camera, list, false, true, nil)
        assert(#list == 3, "without a list, every component of the type")

        assert(#root:GetComponentsInChildren(Camera) == 3)
        assert(root:GetComponentInChildrenByName(Camera, "b") == cB)
        assert(cB:GetComponentInParent(Camera, false, false) == cA)
        assert(cB:IsActive())
        b:SetActive(false)
        assert(not cB:IsActive() and b:GetActive() == false)

        local clone = root.transform:CreateChild(a)
        assert(clone.name == "a(Clone)" and clone:GetParent() == root.transform)
        assert(clone:GetComponent(Camera) ~= nil)

        local plain = GameObject.New("plain")
        plain:Enable(Camera)
        assert(plain:GetComponent(Camera).enabled)
        b:RemoveComponents(Camera)
        b:RemoveComponents(Transform)
    )lua");
    // Removed components last until the end of the frame, so the null checks have to wait for a
    // tick.
    player.tick();
    script(R"lua(
        assert(cB:IsNull() and cB2:IsNull() and not cA:IsNull())
        assert(cA.gameObject:GetChild("b").transform ~= nil, "transforms are never removed")
    )lua");
}

// The parent first holds the clone and the doomed object, two children. Destroy detaches the
// latter in the same call, leaving one, while its handle stays valid until the frame ends. Both
// objects are globals so that the second script can still reach them.
TEST_F(HelperScriptTest, DestroyedObjectsTestNullAndRefuseOtherMembers) {
    script(R"lua(
        parent = GameObject.New("parent")
        doomed = GameObject.New("doomed")
        local copy = doomed:Instantiate(parent.transform)
        assert(copy.name == "doomed(Clone)" and copy.transform.parent == parent.transform)
        doomed.transform:SetParent(parent.transform, false)
        assert(parent.transform.childCount == 2)
        doomed:Destroy()
        assert(parent.transform.childCount == 1, "detached at once")
        assert(not doomed:IsNull(), "destroyed at the end of the frame")
    )lua");
    player.tick();
    // A dead handle still answers IsNull, as a method and as a global function, but GetActive must
    // raise an error that names the member. The find call passes true to search for plain text
    // instead of a pattern.
    script(R"lua(
        assert(doomed:IsNull() and IsNull(doomed))
        local ok, err = pcall(function() return doomed:GetActive() end)
        assert(not ok and tostring(err):find("GetActive", 1, true), tostring(err))
    )lua");
}

// With keys (0, 0) and (1, 10) the value 5 lies at time 0.5. The new keys stretch the curve to
// time 2, so 5 now lies at time 1, yet the cached inverse keeps answering 0.5 until false is
// passed to go round it. On an empty curve the extremes stay near the float limits, the maximum
// hugely negative and the minimum hugely positive.
TEST_F(HelperScriptTest, CurveExtremesAndCachedInverse) {
    script(R"lua(
        local c = AnimationCurve.New({ Keyframe.New(0, 0), Keyframe.New(1, 10) })
        assert(c:GetMaxValue() == 10 and c:GetMinValue() == 0)
        assert(near(c:InverseEvaluate(5), 0.5))
        c.keys = { Keyframe.New(0, 0), Keyframe.New(2, 10) }
        assert(near(c:InverseEvaluate(5), 0.5), "the cached inverse does not see the new keys")
        assert(near(c:InverseEvaluate(5, false), 1))
        local empty = AnimationCurve.New()
        assert(empty:GetMaxValue() < -3.4e38 and empty:GetMinValue() > 3.4e38)
    )lua");
}

TEST_F(HelperScriptTest, UtilityTextDigestsAndBounds) {
    // With a size argument CalcMD5 returns a flag and the raw bytes: 8 is too short for the
    // 16-byte digest, and 16 gives bytes that must match the text form once written as lowercase
    // hex. 0xCBF43926 is the standard CRC-32 check value for "123456789". Layer 33 wraps round 32
    // to layer 1, so the mask is 2. For the replacement, argument 2 leaves the first dash alone.
    script(R"lua(
        assert(Utility.GetText("{0} caught {1}", { "Ann", 3 }) == "Ann caught 3")
        assert(Utility.GetText("NO_SUCH_KEY") == "NO_SUCH_KEY" and Utility.GetText("") == "")
        assert(Utility.Replace("a-b-c", "-", "+", 2) == "a-b+c")
        assert(Utility.ResolveFileName("a/b/c.txt", "/") == "c.txt")

        local ok, digest = Utility.CalcMD5("abc", 8)
        assert(ok == false and digest == nil, "a short destination")
        ok, digest = Utility.CalcMD5("abc", 16)
        local hex = digest:gsub(".", function(ch) return string.format("%02x", ch:byte()) end)
        assert(ok and hex == Utility.CalcMD5("abc"))
        assert(Utility.CalcCrc32("123456789") == 0xCBF43926)
        assert(Utility.Base64Decode(Utility.Base64Encode("fish")) == "fish")
        assert(Utility.SetCullingMask(0, 33, true) == 2 and Utility.GetCullingMaskState(2, 1))

        local x, y, w, h = Utility.GetGComponentActualBounds(nil)
        assert(x == 0 and y == 0 and w == 0 and h == 0)
        local panel = GComponent.New()
        panel.x, panel.y, panel.width, panel.height = 10, 20, 100, 50
        x, y, w, h = Utility.GetGComponentActualBounds(panel)
        assert(x == 10 and y == 20 and w == 100 and h == 50)
    )lua");
}

TEST_F(HelperScriptTest, FileWalkAppendsAndDeletionStaysInTheDataFolders) {
    // The walked folder lies below data, where deletion is allowed. The file outside lies beside
    // data and must survive.
    fs::path walk = dir.path / "data" / "walk";
    fishtest::writeFile(walk / "x.txt", "x");
    fishtest::writeFile(walk / "x.txt.meta", "meta");
    fishtest::writeFile(walk / "sub" / "y.txt", "y");
    fs::path outside = dir.path / "outside.txt";
    fishtest::writeFile(outside, "keep");
    // The paths are known only at run time, so they are handed over as globals for the raw script
    // below.
    script("root, victim, outside = " + quoted(walk) + ", " + quoted(walk / "x.txt") + ", " +
           quoted(outside));
    // The list already holds one entry, which shows that the walk appends instead of starting
    // afresh. The .meta file must not be listed, so two found files and "kept" make three. Sorting
    // removes any dependence on the order in which the file system lists entries.
    script(R"lua(
        local files, folders = { "kept" }, {}
        Utility.WalkDir(root, files, folders)
        table.sort(files)
        assert(#files == 3 and files[1] == root .. "/sub/y.txt" and files[2] == root .. "/x.txt"
               and files[3] == "kept", table.concat(files, " "))
        assert(#folders == 1 and folders[1] == root .. "/sub")

        Utility.DeleteFile(outside)
        assert(Utility.IsFileExists(outside), "refused outside the data folders")
        Utility.DeleteFile(victim)
        assert(not Utility.IsFileExists(victim))
    )lua");
    // One refusal for the outside file. Deleting the victim must not add another.
    EXPECT_EQ(log.count(LogSeverity::Error, "DeleteFile refused"), 1u);
}

// The callbacks have to run from the frame loop, as a Lua state must not be entered by two threads
// at once. Each callback sets its result, error and done flag in one assignment, so a raised flag
// means the other two can be read.
TEST_F(HelperScriptTest, AsyncDigestsAnswerOnTheMainLoop) {
    fs::path file = dir.path / "data" / "abc.txt";
    fishtest::writeFile(file, "abc");
    script("file, missing = " + quoted(file) + ", " + quoted(dir.path / "data" / "none.txt"));
    script(R"lua(
        Utility.CalcFileMD5Async(file, function(md5, err) md5Result, md5Error, md5Done = md5, err, true end)
        Utility.CalcFileCrc32(missing, function(crc, err) crcResult, crcError, crcDone = crc, err, true end)
        assert(not md5Done, "answered from the frame loop")
    )lua");
    // The two jobs may finish in either order. If the second is done by the time the first wait
    // ends, its own wait returns at once.
    waitFor("md5Done");
    waitFor("crcDone");
    // A file that cannot be read gives a nil checksum and a non-empty error text, not a Lua error.
    script(R"lua(
        assert(md5Result == Utility.CalcMD5("abc") and md5Error == nil)
        assert(crcResult == nil and type(crcError) == "string" and #crcError > 0)
    )lua");
}

// The camera does not keep its target texture alive; the script's handle does. Connecting with a
// nil camera or a nil texture must change nothing, which is checked before the real connection is
// made.
TEST_F(HelperScriptTest, RenderTextureLivesWhileTheScriptHoldsIt) {
    script(R"lua(
        rt = Utility.CreateRenderTextureForUI(64, 32)
        assert(rt.name == "UIModelRT" and rt.width == 64 and rt.height == 32)
        assert(rt.depth == 24 and rt.format == RenderTextureFormat.ARGB32 and not rt:IsCreated())
        cam = GameObject.New("ui camera"):AddComponent(Camera)
        Utility.ConnectCameraToRT(nil, rt)
        Utility.ConnectCameraToRT(cam, nil)
        assert(cam.targetTexture == nil)
        Utility.ConnectCameraToRT(cam, rt)
        assert(cam.targetTexture == rt)
    )lua");
    // Several frames pass while the script still holds the handle, to show that the frame loop
    // does not drop the texture.
    for (int i = 0; i < 3; ++i) player.tick();
    // Collection runs twice because Lua finalizes an object in one cycle and frees it in a later
    // one. The camera then reads nil instead of a dangling texture.
    script(R"lua(
        assert(cam.targetTexture == rt and not rt:IsNull())
        rt = nil
        collectgarbage()
        collectgarbage()
        assert(cam.targetTexture == nil, "dropped with the script's last reference")
    )lua");
}

}  // namespace helpers_script_test

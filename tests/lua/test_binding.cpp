// C++ classes as scripts see them.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "LuaTestSupport.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/lua/Bind.h"

using namespace engine;
using namespace engine::lua;

namespace {

// Carries the binding kinds under test: overloads, a default, out parameters, a field, a property
// and statics. A new one starts at total 0 and label "c", and the expected results count from
// there.
struct Counter {
    int total = 0;
    std::string label = "c";
    static inline int Instances = 0;

    int Add(int n) { return total += n; }
    int Add(int a, int b) { return total += a + b; }
    std::string Add(const std::string& s) { return label += s; }
    // A pointer to a member function does not carry the C++ default, so the binding states 2.0f
    // again; the two values must be kept equal.
    float Scale(float value, float by = 2.0f) const { return value * by; }
    // Quotient and remainder come back as extra results.
    bool TryDivide(int a, int b, int& quotient, int& remainder) const {
        // The references are left untouched here, and the script sees false,0,0: the extra results
        // come back even when the call says no.
        if (b == 0) return false;
        quotient = a / b;
        remainder = a % b;
        return true;
    }
    static int Twice(int x) { return 2 * x; }
};

// A component with script-visible state, deriving from a bound engine class.
struct Turret : Behaviour {
    int shots = 0;
    int Fire(int n) { return shots += n; }
};

// Holds one Lua callback, as managers do.
struct Notifier {
    std::function<void(int)> callback;
    void SetCallback(std::function<void(int)> fn) { callback = std::move(fn); }
    // base is captured by value, because the returned function outlives this call.
    static std::function<int(int)> MakeAdder(int base) {
        return [base](int x) { return base + x; };
    }
};

// Extension methods of a helper class, shown on the engine type they take.
struct TestTransformExtention {
    static Transform* FindChildByPath(Transform* t, const std::string& path) {
        return t ? t->Find(path) : nullptr;
    }
    // Counts parents up to the top, so a root has depth 0 and b in root/a/b has depth 2.
    static int Depth(const Transform& t) {
        int d = 0;
        for (Transform* p = t.parent(); p; p = p->parent()) ++d;
        return d;
    }
};

}  // namespace

FISH_LUA_BINDINGS(BindingTests) {
    // Each cast picks one overload, and the three share the name Add so that the arguments of a
    // call choose among them. A field can be written from scripts, while the property bound from a
    // member pointer is read-only.
    r.beginClass<Counter>("Counter")
        .constructor()
        .method("Add", static_cast<int (Counter::*)(int)>(&Counter::Add))
        .method("Add", static_cast<int (Counter::*)(int, int)>(&Counter::Add))
        .method("Add", static_cast<std::string (Counter::*)(const std::string&)>(&Counter::Add))
        .method("Scale", &Counter::Scale, defaults(2.0f))
        .method("TryDivide", &Counter::TryDivide)
        .field("label", &Counter::label)
        .property("total", &Counter::total)
        .staticFunction("Twice", &Counter::Twice)
        .staticVariable("Instances", &Counter::Instances)
        .constant("Limit", 99);
    // Naming Behaviour as the base lets scripts reach inherited members such as enabled and
    // GetComponent through a turret.
    r.beginClass<Turret, Behaviour>("Turret").method("Fire", &Turret::Fire).property("shots", &Turret::shots);
    r.beginClass<Notifier>("Notifier")
        .constructor()
        .method("SetCallback", &Notifier::SetCallback)
        .staticFunction("MakeAdder", &Notifier::MakeAdder);
    r.extend<Transform>()
        .method("FindChildByPath", &TestTransformExtention::FindChildByPath)
        .method("Depth", &TestTransformExtention::Depth);
}

namespace {

class LuaBindingTest : public luatest::LuaFixture {};

TEST_F(LuaBindingTest, OverloadsDefaultsAndOutParameters) {
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"c:Add(2)", "2"},
        {"c:Add(2, 3)", "5"},
        {"c:Add('x')", "cx"},
        {"c:Add(2.0)", "2"},  // a float with an integer value still fits Add(int)
        {"c:Scale(3)", "6.0"},
        {"c:Scale(3, 0.5)", "1.5"},
        {"c:TryDivide(7, 2)", "true,3,1"},
        {"c:TryDivide(1, 0)", "false,0,0"},
        {"select('#', c:TryDivide(9, 3))", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Each row gets a new Counter, so c:Add(2, 3) gives 5 and not a sum with the row before
        // it.
        EXPECT_EQ(eval(c.code, std::make_shared<Counter>()), c.expected);
    }

    // errorOf runs the text as statements, so assignments can be tested too. 2^40 is a float with
    // an integer value, but it does not fit a 32-bit int; c.Scale(3), with a dot, passes 3 as
    // self.
    const Case errors[] = {
        {"c:Add(1, 2, 3)", "no overload of 'Counter:Add' takes (number, number, number)"},
        {"c:Add(true)", "no overload of 'Counter:Add' takes (boolean)"},
        {"c:Scale('a')", "bad argument #1 to 'Counter:Scale' (number expected, got string)"},
        {"c:Scale()", "wrong number of arguments to 'Counter:Scale' (expected 1 to 2, got 0)"},
        {"c.Scale(3)", "calling 'Scale' on bad self (Counter expected, got number)"},
        {"c:TryDivide(1, 2^40)", "bad argument #2 to 'Counter:TryDivide' (integer out of range)"},
        {"c.total = 3", "property 'total' of Counter is read-only"},
        {"c.nothing = 3", "Counter has no property 'nothing'"},
    };
    for (const Case& c : errors) {
        SCOPED_TRACE(c.code);
        std::string err = errorOf(c.code, std::make_shared<Counter>());
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        EXPECT_EQ(err.rfind("eval:1:", 0), 0u) << err;  // raised where the script called
    }
}

TEST_F(LuaBindingTest, PropertiesStaticsAndConstructors) {
    auto counter = std::make_shared<Counter>();
    counter->total = 4;
    EXPECT_EQ(eval("c.total, c.label", counter), "4,c");
    // eval puts return in front of the text, and an assignment is no expression, so it is wrapped
    // in a function that is called at once.
    eval("(function() c.label = 'renamed' end)()", counter);
    EXPECT_EQ(counter->label, "renamed");

    Counter::Instances = 3;
    EXPECT_EQ(eval("Counter.Twice(21), Counter.Instances, Counter.Limit"), "42,3,99");
    eval("(function() Counter.Instances = 8 end)()");
    EXPECT_EQ(Counter::Instances, 8);

    // Lua keeps a shared object alive for as long as it holds it; C++ sees the same object.
    lua.DoString("made = Counter.New(); made:Add(5); function getMade() return made end");
    auto made = lua.Invoke<std::shared_ptr<Counter>>("getMade");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->total, 5);
    // The weak pointer watches without holding. Once made is reset and Lua has collected its own
    // reference, nothing owns the counter and watch expires; either one left over would keep it
    // alive.
    std::weak_ptr<Counter> watch = made;
    made.reset();
    lua.DoString("made = nil; collectgarbage()");
    EXPECT_TRUE(watch.expired());
}

TEST_F(LuaBindingTest, ExtensionMethodsAppearOnTheEngineTypeTheyExtend) {
    auto* root = GameObject::Create("root");
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    a->transform()->SetParent(root->transform());
    b->transform()->SetParent(a->transform());
    EXPECT_EQ(eval("GameObject.Find('root').transform:FindChildByPath('a/b').gameObject.name"), "b");
    EXPECT_EQ(eval("c:FindChildByPath('a/nope')", root->transform()), "nil");
    EXPECT_EQ(eval("c:Depth()", b->transform()), "2");
}

TEST_F(LuaBindingTest, ScriptsFindAndMoveEngineObjects) {
    auto* ship = GameObject::Create("ship");
    auto* turret = ship->AddComponent<Turret>();
    lua.DoString(R"lua(
        local ship = GameObject.Find("ship")
        ship.transform.position = Vector3.New(1, 2, 3) + Vector3.one
        local p = ship.transform.position
        p.x = 100                      -- a copy: the transform does not move
        ship.transform.localScale = Vector3.one * 2
        ship.tag = "Player"
        local t = ship:GetComponent(Turret)
        t:Fire(2)
        ship:GetComponent("Turret"):Fire(1)
        sameObject = rawequal(ship, GameObject.Find("ship"))
        sameComponent = rawequal(t, ship:GetComponent(Turret))
        isTransform = ship:GetComponent(Transform) == ship.transform
        text = tostring(ship.transform.position)
    )lua");
    // (1, 2, 3) plus Vector3.one gives (2, 3, 4), and the later write to p.x must not change it.
    EXPECT_EQ(ship->transform()->position(), Vector3(2, 3, 4));
    EXPECT_EQ(ship->transform()->localScale(), Vector3(2, 2, 2));
    EXPECT_EQ(ship->tag(), "Player");
    EXPECT_EQ(turret->shots, 3);
    // rawequal ignores metamethods, so the script must get the very same userdata when it asks for
    // the same object again; tables keyed by objects depend on that.
    EXPECT_EQ(eval("sameObject, sameComponent, isTransform, text"), "true,true,true,(2.00, 3.00, 4.00)");
    // A component pushed by its base type still shows its own class.
    EXPECT_EQ(eval("c.shots, c.enabled", static_cast<Component*>(turret)), "3,true");
}

TEST_F(LuaBindingTest, DestroyedObjectsTestDeadAndNameTheMemberOnUse) {
    auto* ship = GameObject::Create("ship");
    ship->AddComponent<Turret>();
    lua.DoString("ship = GameObject.Find('ship'); turret = ship:GetComponent(Turret)");
    EXPECT_EQ(eval("IsNull(ship), IsNull(turret), IsNull(nil), IsNull(Vector3.one)"),
              "false,false,true,false");

    // The checks come one frame after the request. The turret is not destroyed by name: it goes
    // with the object it sits on.
    Object::Destroy(ship);
    player.tick();
    EXPECT_EQ(eval("IsNull(ship), IsNull(turret), tostring(ship)"), "true,true,null");
    struct Case {
        const char* code;
        const char* expected;
    };
    // Reads are written with return because errorOf adds none, and a bare expression is not a Lua
    // statement. In ship.transform.position the first read already fails, so the message names
    // transform.
    const Case cases[] = {
        {"ship:SetActive(true)", "attempt to call 'SetActive' on a destroyed GameObject"},
        {"turret:Fire(1)", "attempt to call 'Fire' on a destroyed Turret"},
        {"turret:GetComponent(Transform)", "attempt to call 'GetComponent' on a destroyed Turret"},
        {"return ship.name", "attempt to read 'name' of a destroyed GameObject"},
        {"ship.name = 'x'", "attempt to write 'name' of a destroyed GameObject"},
        {"return ship.transform.position", "attempt to read 'transform' of a destroyed GameObject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string err = errorOf(c.code);
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    }
    // A dead object passed to C++ arrives as null.
    EXPECT_EQ(eval("Object.Destroy(ship), GameObject.Find('ship')"), "nil,nil");
}

TEST_F(LuaBindingTest, CallbacksKeptByCppAreReleasedWhenDropped) {
    auto notifier = std::make_shared<Notifier>();
    // watch holds its values weakly, so the entry vanishes once nothing else refers to the
    // function. After handOver returns, its local f is gone and the callback in the notifier is
    // what keeps the function alive.
    lua.DoString(R"lua(
        watch = setmetatable({}, { __mode = "v" })
        function handOver(n)
            local f = function(x) got = x end
            watch[1] = f
            n:SetCallback(f)
        end
        function alive() collectgarbage(); collectgarbage(); return watch[1] ~= nil end
    )lua");
    lua.Call("handOver", notifier);
    EXPECT_TRUE(lua.Invoke<bool>("alive"));
    notifier->callback(5);
    EXPECT_EQ(eval("got"), "5");

    notifier->callback = nullptr;
    EXPECT_FALSE(lua.Invoke<bool>("alive"));

    // Dropped on another thread: released on the main thread at the next refresh.
    lua.Call("handOver", notifier);
    // join makes sure that the drop on the other thread is done before the refresh. A Lua state
    // must not be used by two threads at once, so the release waits for RefreshDelegateMap on this
    // thread.
    std::thread([fn = std::move(notifier->callback)]() mutable { fn = nullptr; }).join();
    // A moved-from std::function has an unspecified value, so it is emptied by hand.
    notifier->callback = nullptr;
    lua.RefreshDelegateMap();
    EXPECT_FALSE(lua.Invoke<bool>("alive"));

    // C++ functions handed to Lua are plain Lua functions.
    EXPECT_EQ(eval("type(Notifier.MakeAdder(3)), Notifier.MakeAdder(3)(4)"), "function,7");
}

// LinkedSample is bound in a source file of its own, and the code here knows it just by its script
// name. A linker takes from a static library the objects whose symbols are needed, so such a
// binder could be dropped without a word; then this call would fail on a nil global.
TEST_F(LuaBindingTest, BindersInStaticLibrariesAreLinked) {
    EXPECT_EQ(eval("LinkedSample.Answer()"), "42");
}

}  // namespace

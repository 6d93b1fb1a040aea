/*
 * Checks the bridge that lets client code call Java classes by name, using classes built from C++
 * lambdas in place of real ones. A JavaClass holds named static methods and fields, registerClass
 * makes it reachable, and AndroidJavaClass finds it by name and converts arguments and results. A
 * JavaProxy goes the other way: it is passed as an argument and called back by method name. The
 * registry is shared by the whole process, so tests unregister what they add.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/AndroidBridge.h"

namespace platform {
namespace {

// Registers a small Calc class before each test and removes it afterwards. Its methods cover the
// cases of interest: integer arguments, the type name of each argument, a null result, a value
// beyond 32 bits, and an argument handed straight back.
class AndroidBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto cls = std::make_shared<JavaClass>("com.fishclient.test.Calc");
        cls->addStaticMethod("add", [](const JavaArgs& a) {
            return JavaValue(argAt(a, 0, "add").asInt() + argAt(a, 1, "add").asInt());
        });
        cls->addStaticMethod("describe", [](const JavaArgs& a) {
            std::string s;
            for (auto& v : a) s += std::string(v.typeName()) + ";";
            return JavaValue(s);
        });
        cls->addStaticMethod("nothing", [](const JavaArgs&) { return JavaValue(); });
        cls->addStaticMethod("big", [](const JavaArgs&) { return JavaValue(int64_t{1} << 40); });
        cls->addStaticMethod("echo", [](const JavaArgs& a) { return argAt(a, 0, "echo"); });
        cls->setStaticField("VERSION", 7);
        AndroidBridge::registerClass(cls);
    }
    void TearDown() override { AndroidBridge::unregisterClass("com.fishclient.test.Calc"); }

    // Built with the fixture, before SetUp registers the class, so constructing the handle must
    // not need the class to exist yet.
    AndroidJavaClass calc{"com.fishclient.test.Calc"};
};

TEST_F(AndroidBridgeTest, StaticMethodsAndFieldsAreReachedByNameWithTypedValues) {
    EXPECT_EQ(calc.CallStatic<int32_t>("add", 2, 3), 5);
    auto obj = std::make_shared<JavaObject>("java.lang.Object");
    // Each C++ argument type maps to one Java type: int to int, int64_t to long, a string literal
    // to java.lang.String, and nullptr to null.
    EXPECT_EQ(calc.CallStatic<std::string>("describe", true, 1, int64_t{2}, 3.5, "x", obj, nullptr),
              "boolean;int;long;double;java.lang.String;java.lang.Object;null;");
    EXPECT_EQ(calc.CallStatic<int64_t>("big"), int64_t{1} << 40);
    EXPECT_EQ(calc.CallStatic<int64_t>("add", 1, 1), 2);  // int widens to long
    EXPECT_EQ(calc.CallStatic<double>("add", 1, 1), 2.0);
    // A null result reads as nullopt when an optional is asked for, and as an empty string when a
    // plain one is.
    EXPECT_EQ(calc.CallStatic<std::optional<std::string>>("nothing"), std::nullopt);
    EXPECT_EQ(calc.CallStatic<std::string>("nothing"), "");
    // Compares pointers: the object comes back as the same instance, not as an equal copy.
    EXPECT_EQ(calc.CallStatic<JavaObjectPtr>("echo", obj), obj);
    EXPECT_EQ(calc.GetStatic<int32_t>("VERSION"), 7);
    calc.CallStatic("nothing");  // a void call
}

TEST_F(AndroidBridgeTest, MissingNamesAndWrongTypesRaiseBridgeExceptions) {
    auto proxy = std::make_shared<JavaProxy>("com.fishclient.test.ICallback");
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* fragment;
    };
    // Every case must raise a BridgeException whose text contains the fragment. In the last one,
    // add gets one argument, so reading index 1 fails and the message asks for at least 2.
    const Case cases[] = {
        {"missing class", [] { AndroidJavaClass("com.fishclient.test.Missing").CallStatic("x"); },
         "ClassNotFoundException: com.fishclient.test.Missing"},
        {"missing static method", [this] { calc.CallStatic("sub", 1, 2); }, "no static method sub"},
        {"missing static field", [this] { calc.GetStatic<int32_t>("NAME"); }, "no static field NAME"},
        {"missing proxy method", [proxy] { proxy->call("onUnknown", {}); }, "no method onUnknown"},
        {"wrong result type", [this] { calc.CallStatic<bool>("add", 1, 2); },
         "int cannot be read as boolean"},
        {"long does not narrow", [this] { calc.CallStatic<int32_t>("big"); }, "long cannot be read as int"},
        {"too few arguments", [this] { calc.CallStatic<int32_t>("add", 1); }, "add expects at least 2"},
    };
    for (const auto& c : cases) {
        try {
            // Only BridgeException is caught below; any other exception type escapes the loop and
            // fails the test.
            c.call();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const BridgeException& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST_F(AndroidBridgeTest, UnregisteredClassesAreGoneAndRegisteringReplaces) {
    auto other = std::make_shared<JavaClass>("com.fishclient.test.Calc");
    other->addStaticMethod("add", [](const JavaArgs&) { return JavaValue(-1); });
    AndroidBridge::registerClass(other);
    // The handle made before the swap already reaches the new class, so the name is looked up on
    // the call and not kept from construction.
    EXPECT_EQ(calc.CallStatic<int32_t>("add", 2, 3), -1);
    // TearDown unregisters the same name again, so removing an absent class has to be harmless.
    AndroidBridge::unregisterClass("com.fishclient.test.Calc");
    EXPECT_EQ(AndroidBridge::findClass("com.fishclient.test.Calc"), nullptr);
    EXPECT_THROW(calc.CallStatic<int32_t>("add", 2, 3), BridgeException);
}

// A client-side implementation of an Android interface, called back from an SDK thread.
struct ResultProxy : JavaProxy {
    // Stays -1 until the callback arrives, so a call that never came cannot pass for a result.
    int result = -1;
    std::thread::id thread;
    ResultProxy() : JavaProxy("com.fishclient.test.IResult") {
        // The handler captures this and writes straight into these fields, so the proxy must stay
        // alive until the callback has run.
        addMethod("onResult", [this](const JavaArgs& a) {
            result = argAt(a, 0, "onResult").asInt();
            thread = std::this_thread::get_id();
            return JavaValue();
        });
    }
};

TEST_F(AndroidBridgeTest, ProxiesAreCalledByMethodNameFromAnyThread) {
    auto proxy = std::make_shared<ResultProxy>();
    auto cls = std::make_shared<JavaClass>("com.fishclient.test.Sdk");
    std::thread worker;
    cls->addStaticMethod("query", [&worker](const JavaArgs& a) {
        auto cb = argAt(a, 0, "query").asObject();
        // cb is captured by value, which keeps the proxy alive on the new thread. Call query only
        // once before the join: assigning over a thread that is still joinable ends the program.
        worker = std::thread([cb] { cb->call("onResult", {42}); });
        return JavaValue();
    });
    AndroidBridge::registerClass(cls);
    AndroidJavaClass("com.fishclient.test.Sdk").CallStatic("query", proxy);
    // The join also makes the worker's writes visible here, so result and thread need no lock.
    worker.join();
    // The query lambda refers to the local worker, so the class must leave the registry before
    // this test returns.
    AndroidBridge::unregisterClass("com.fishclient.test.Sdk");

    EXPECT_EQ(proxy->interfaceName(), "com.fishclient.test.IResult");
    EXPECT_EQ(proxy->result, 42);
    EXPECT_NE(proxy->thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace platform

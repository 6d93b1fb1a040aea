#pragma once
// The bridge to Android classes. Android classes are registered by name with their static methods
// and fields; Java objects and proxies expose methods by name. Everything is called with boxed
// arguments, and a missing class, method or field raises BridgeException, as the device would.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class JavaObject;
using JavaObjectPtr = std::shared_ptr<JavaObject>;

// A failure inside the bridge: unknown class, method or field, or a value of the wrong type.
class BridgeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A boxed argument or result: null, bool, int32, int64, double, text or an object (proxies too).
class JavaValue {
public:
    using Storage = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, JavaObjectPtr>;

    JavaValue() = default;
    JavaValue(std::nullptr_t) {}
    JavaValue(bool v) : v_(v) {}
    JavaValue(int32_t v) : v_(v) {}
    JavaValue(int64_t v) : v_(v) {}
    JavaValue(double v) : v_(v) {}
    JavaValue(std::string v) : v_(std::move(v)) {}
    JavaValue(const char* v) : v_(std::string(v)) {}
    JavaValue(const std::optional<std::string>& v) {
        if (v) v_ = *v;
    }
    template <class T, class = std::enable_if_t<std::is_base_of_v<JavaObject, T>>>
    JavaValue(std::shared_ptr<T> v) {
        if (v) v_ = JavaObjectPtr(std::move(v));
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    const Storage& storage() const { return v_; }
    // Name of the held type, for error texts.
    const char* typeName() const;

    bool asBool() const;
    int32_t asInt() const;
    // int32 widens.
    int64_t asLong() const;
    // Integers widen.
    double asDouble() const;
    // Null stays null.
    std::optional<std::string> asText() const;
    // Null reads as the empty text.
    std::string asString() const { return asText().value_or(std::string()); }
    JavaObjectPtr asObject() const;

    // Typed read used by the call helpers: bool, int32_t, int64_t, double, std::string,
    // std::optional<std::string>, JavaObjectPtr or JavaValue itself.
    template <class T>
    T as() const {
        if constexpr (std::is_same_v<T, JavaValue>)
            return *this;
        else if constexpr (std::is_same_v<T, bool>)
            return asBool();
        else if constexpr (std::is_same_v<T, int32_t>)
            return asInt();
        else if constexpr (std::is_same_v<T, int64_t>)
            return asLong();
        else if constexpr (std::is_same_v<T, double>)
            return asDouble();
        else if constexpr (std::is_same_v<T, std::string>)
            return asString();
        else if constexpr (std::is_same_v<T, std::optional<std::string>>)
            return asText();
        else if constexpr (std::is_same_v<T, JavaObjectPtr>)
            return asObject();
        else
            static_assert(sizeof(T) == 0, "no bridge conversion for this type");
    }

private:
    Storage v_;
};

using JavaArgs = std::vector<JavaValue>;
using JavaMethod = std::function<JavaValue(const JavaArgs&)>;

// The argument at `index`; raises when the caller passed fewer.
const JavaValue& argAt(const JavaArgs& args, std::size_t index, const std::string& method);

// A Java object with instance methods called by name. Methods are added while the object is being
// built (before it is shared); calls may then come from any thread.
class JavaObject : public std::enable_shared_from_this<JavaObject> {
public:
    explicit JavaObject(std::string className) : className_(std::move(className)) {}
    virtual ~JavaObject() = default;
    JavaObject(const JavaObject&) = delete;
    JavaObject& operator=(const JavaObject&) = delete;

    const std::string& className() const { return className_; }
    bool hasMethod(const std::string& method) const { return methods_.count(method) != 0; }
    // Raises BridgeException for a method the object does not have.
    virtual JavaValue call(const std::string& method, const JavaArgs& args);

    template <class R = void, class... A>
    R Call(const std::string& method, A&&... args) {
        JavaValue result = call(method, JavaArgs{JavaValue(std::forward<A>(args))...});
        if constexpr (!std::is_void_v<R>) return result.as<R>();
    }

    void addMethod(std::string name, JavaMethod method) { methods_[std::move(name)] = std::move(method); }

private:
    std::string className_;
    std::map<std::string, JavaMethod> methods_;
};

// An object that implements an Android interface on the client side, so that Android code can call
// back by method name. Subclasses add a method per callback they answer.
class JavaProxy : public JavaObject {
public:
    explicit JavaProxy(std::string interfaceName) : JavaObject(std::move(interfaceName)) {}
    const std::string& interfaceName() const { return className(); }
};

// A registered Android class: static methods (added before registration) and static fields
// (readable and writable at any time, from any thread).
class JavaClass {
public:
    explicit JavaClass(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    void addStaticMethod(std::string name, JavaMethod method) {
        methods_[std::move(name)] = std::move(method);
    }
    JavaValue callStatic(const std::string& method, const JavaArgs& args) const;

    void setStaticField(const std::string& field, JavaValue value);
    JavaValue getStaticField(const std::string& field) const;

private:
    std::string name_;
    std::map<std::string, JavaMethod> methods_;
    mutable std::mutex fieldsMutex_;
    std::map<std::string, JavaValue> fields_;
};

// The process-wide registry of Android classes.
class AndroidBridge {
public:
    // Replaces a class registered under the same name.
    static void registerClass(std::shared_ptr<JavaClass> cls);
    static void unregisterClass(const std::string& name);
    // Null when no class has that name.
    static std::shared_ptr<JavaClass> findClass(const std::string& name);
    // Raises BridgeException when no class has that name.
    static std::shared_ptr<JavaClass> requireClass(const std::string& name);
};

// What client code holds: a handle to an Android class by name. The class is looked up at every
// call, so a class that is missing raises there.
class AndroidJavaClass {
public:
    explicit AndroidJavaClass(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    template <class R = void, class... A>
    R CallStatic(const std::string& method, A&&... args) const {
        JavaValue result = AndroidBridge::requireClass(name_)->callStatic(
            method, JavaArgs{JavaValue(std::forward<A>(args))...});
        if constexpr (!std::is_void_v<R>) return result.as<R>();
    }
    template <class R>
    R GetStatic(const std::string& field) const {
        return AndroidBridge::requireClass(name_)->getStaticField(field).as<R>();
    }

private:
    std::string name_;
};

// The engine's player activity class; its static field "currentActivity" holds the running activity.
inline constexpr const char* kPlayerActivityClass = "com.fishclient.engine.PlayerActivity";
inline constexpr const char* kCurrentActivityField = "currentActivity";

// The player's current activity; raises when the player class is not registered.
JavaObjectPtr currentActivity();

}  // namespace platform

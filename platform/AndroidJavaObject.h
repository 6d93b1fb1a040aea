#pragma once
// Java objects made and read from client code: construction by class name (the class's "<init>"
// method, as the device's native interface names constructors) and instance fields by name.
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/AndroidBridge.h"

namespace platform {

inline constexpr const char* kConstructorMethod = "<init>";

// A Java object with instance fields as well as methods. Fields may be read and written from any
// thread; a field that was never set does not exist.
class JavaFieldObject : public JavaObject {
public:
    using JavaObject::JavaObject;
    void setField(const std::string& field, JavaValue value);
    // Raises BridgeException for a field the object does not have.
    JavaValue getField(const std::string& field) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, JavaValue> fields_;
};

// Instance field access on any object; raises BridgeException for a null object, an object without
// fields or a missing field.
JavaValue getField(const JavaObjectPtr& object, const std::string& field);
void setField(const JavaObjectPtr& object, const std::string& field, JavaValue value);

// What client code holds of a Java object: made by class name, or wrapping one a call returned.
class AndroidJavaObject {
public:
    // Constructs an object of the registered class; raises when the class or its constructor is
    // missing, or the constructor gives nothing.
    template <class... A>
    explicit AndroidJavaObject(const std::string& className, A&&... args)
        : object_(construct(className, JavaArgs{JavaValue(std::forward<A>(args))...})) {}
    // Raises for a null object.
    explicit AndroidJavaObject(JavaObjectPtr object);

    const JavaObjectPtr& object() const { return object_; }

    template <class R = void, class... A>
    R Call(const std::string& method, A&&... args) const {
        return object_->Call<R>(method, std::forward<A>(args)...);
    }
    template <class R>
    R Get(const std::string& field) const {
        return getField(object_, field).as<R>();
    }
    void Set(const std::string& field, JavaValue value) const { setField(object_, field, std::move(value)); }

private:
    static JavaObjectPtr construct(const std::string& className, const JavaArgs& args);
    JavaObjectPtr object_;
};

}  // namespace platform

/*
 * Adds named instance fields to Java objects and builds objects through their class's constructor
 * method. The free functions take any object and reach its fields by a runtime cast, then go
 * through its mutex, one lock per read or write.
 */
#include "platform/AndroidJavaObject.h"

namespace platform {

void JavaFieldObject::setField(const std::string& field, JavaValue value) {
    std::lock_guard lock(mutex_);
    fields_[field] = std::move(value);
}

JavaValue JavaFieldObject::getField(const std::string& field) const {
    std::lock_guard lock(mutex_);
    auto it = fields_.find(field);
    if (it == fields_.end())
        throw BridgeException("java.lang.NoSuchFieldError: no field " + field + " in " + className());
    return it->second;
}

namespace {
JavaFieldObject& withFields(const JavaObjectPtr& object, const std::string& field) {
    if (!object)
        throw BridgeException("java.lang.NullPointerException: field " + field + " of a null object");
    // The cast fails for objects that have methods only, and that is reported as a missing field,
    // even on a write.
    auto* fields = dynamic_cast<JavaFieldObject*>(object.get());
    if (!fields)
        throw BridgeException("java.lang.NoSuchFieldError: no field " + field + " in " + object->className());
    return *fields;
}
}  // namespace

JavaValue getField(const JavaObjectPtr& object, const std::string& field) {
    return withFields(object, field).getField(field);
}

void setField(const JavaObjectPtr& object, const std::string& field, JavaValue value) {
    withFields(object, field).setField(field, std::move(value));
}

AndroidJavaObject::AndroidJavaObject(JavaObjectPtr object) : object_(std::move(object)) {
    if (!object_) throw BridgeException("java.lang.NullPointerException: no object to wrap");
}

JavaObjectPtr AndroidJavaObject::construct(const std::string& className, const JavaArgs& args) {
    // A constructor is an ordinary static method here, so a missing one raises NoSuchMethodError
    // and a result that is not an object raises ClassCastException. Null passes asObject and is
    // caught below.
    auto object = AndroidBridge::requireClass(className)->callStatic(kConstructorMethod, args).asObject();
    if (!object) throw BridgeException("java.lang.InstantiationException: " + className);
    return object;
}

}  // namespace platform

/*
 * Reads boxed values, runs methods found by name, and keeps the process-wide map of classes. A
 * static call looks its class up under the registry lock, gives the lock back, then finds the
 * method in the class's own map and runs it, so that method may use the registry itself. Lookups
 * hand out shared pointers, so a class unregistered during a call lives until the call ends.
 * Failed lookups and mismatched types raise BridgeException with a text that starts with a Java
 * exception name.
 */
#include "platform/AndroidBridge.h"

namespace platform {

namespace {
std::mutex gClassesMutex;
// Built on first use, so classes can be registered while other globals are still being
// constructed. Callers hold gClassesMutex for as long as they touch the map.
std::map<std::string, std::shared_ptr<JavaClass>>& classes() {
    static std::map<std::string, std::shared_ptr<JavaClass>> c;
    return c;
}

[[noreturn]] void wrongType(const JavaValue& v, const char* wanted) {
    throw BridgeException(std::string("java.lang.ClassCastException: ") + v.typeName() +
                          " cannot be read as " + wanted);
}
}  // namespace

const char* JavaValue::typeName() const {
    // The case numbers are the positions of the alternatives in Storage, so reordering that
    // variant means renumbering here. For an object, the returned pointer belongs to the object's
    // class name and lasts only as long as the object.
    switch (v_.index()) {
        case 0:
            return "null";
        case 1:
            return "boolean";
        case 2:
            return "int";
        case 3:
            return "long";
        case 4:
            return "double";
        case 5:
            return "java.lang.String";
        default: {
            const auto& obj = std::get<JavaObjectPtr>(v_);
            return obj->className().c_str();
        }
    }
}

bool JavaValue::asBool() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    wrongType(*this, "boolean");
}

int32_t JavaValue::asInt() const {
    // Nothing narrows: 7 boxed as int64_t reads through asLong and asDouble, but raises here.
    if (auto* i = std::get_if<int32_t>(&v_)) return *i;
    wrongType(*this, "int");
}

int64_t JavaValue::asLong() const {
    if (auto* l = std::get_if<int64_t>(&v_)) return *l;
    if (auto* i = std::get_if<int32_t>(&v_)) return *i;
    wrongType(*this, "long");
}

double JavaValue::asDouble() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* l = std::get_if<int64_t>(&v_)) return static_cast<double>(*l);
    if (auto* i = std::get_if<int32_t>(&v_)) return *i;
    wrongType(*this, "double");
}

std::optional<std::string> JavaValue::asText() const {
    if (isNull()) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    wrongType(*this, "java.lang.String");
}

JavaObjectPtr JavaValue::asObject() const {
    if (isNull()) return nullptr;
    if (auto* o = std::get_if<JavaObjectPtr>(&v_)) return *o;
    wrongType(*this, "java.lang.Object");
}

const JavaValue& argAt(const JavaArgs& args, std::size_t index, const std::string& method) {
    // With two arguments, index 2 raises "expects at least 3 arguments, got 2". The returned
    // reference points into args and must not outlive it.
    if (index >= args.size())
        throw BridgeException("java.lang.IllegalArgumentException: " + method + " expects at least " +
                              std::to_string(index + 1) + " arguments, got " + std::to_string(args.size()));
    return args[index];
}

JavaValue JavaObject::call(const std::string& method, const JavaArgs& args) {
    auto it = methods_.find(method);
    if (it == methods_.end())
        throw BridgeException("java.lang.NoSuchMethodError: no method " + method + " in " + className_);
    // No lock is held here, which is why methods must all be added before the object is shared.
    return it->second(args);
}

JavaValue JavaClass::callStatic(const std::string& method, const JavaArgs& args) const {
    auto it = methods_.find(method);
    if (it == methods_.end())
        throw BridgeException("java.lang.NoSuchMethodError: no static method " + method + " in " + name_);
    return it->second(args);
}

void JavaClass::setStaticField(const std::string& field, JavaValue value) {
    std::lock_guard lock(fieldsMutex_);
    fields_[field] = std::move(value);
}

JavaValue JavaClass::getStaticField(const std::string& field) const {
    std::lock_guard lock(fieldsMutex_);
    auto it = fields_.find(field);
    if (it == fields_.end())
        throw BridgeException("java.lang.NoSuchFieldError: no static field " + field + " in " + name_);
    return it->second;
}

void AndroidBridge::registerClass(std::shared_ptr<JavaClass> cls) {
    if (!cls) return;
    std::lock_guard lock(gClassesMutex);
    classes()[cls->name()] = std::move(cls);
}

void AndroidBridge::unregisterClass(const std::string& name) {
    std::shared_ptr<JavaClass> dropped;  // released outside the lock
    // Declared after dropped, so it is destroyed first and the class's destructor runs with the
    // mutex free.
    std::lock_guard lock(gClassesMutex);
    auto it = classes().find(name);
    if (it == classes().end()) return;
    dropped = std::move(it->second);
    classes().erase(it);
}

std::shared_ptr<JavaClass> AndroidBridge::findClass(const std::string& name) {
    std::lock_guard lock(gClassesMutex);
    auto it = classes().find(name);
    return it == classes().end() ? nullptr : it->second;
}

std::shared_ptr<JavaClass> AndroidBridge::requireClass(const std::string& name) {
    auto cls = findClass(name);
    if (!cls) throw BridgeException("java.lang.ClassNotFoundException: " + name);
    return cls;
}

JavaObjectPtr currentActivity() {
    // An unregistered class or a field never set raises, while a field set to null gives a null
    // pointer.
    return AndroidJavaClass(kPlayerActivityClass).GetStatic<JavaObjectPtr>(kCurrentActivityField);
}

}  // namespace platform

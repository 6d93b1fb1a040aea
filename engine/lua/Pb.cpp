/*
 * Gives Lua a `pb` module that converts between tables and protobuf wire bytes, using message
 * types that scripts load at run time as descriptor sets. Load fills a descriptor pool; encode and
 * decode look a type up there by name, build a dynamic message from it and walk its fields by
 * reflection. The three functions share one pool and factory per Lua state, held in a userdata
 * that is their common upvalue, so a type has to be loaded before it can be used. Failures inside
 * are thrown as C++ exceptions and raised as Lua errors at the outer edge of each function, while
 * load reports bad data as false plus a text.
 */
#include "engine/lua/Pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/LuaTypes.h"
#include "engine/proto/ProtobufLog.h"

namespace engine::lua {

namespace {
namespace gp = google::protobuf;

// Tables deeper than this are taken for a cycle (protobuf's own parser stops at 100 as well).
constexpr int kMaxDepth = 100;

// One per Lua state, owned by the module's userdata; the factory goes before the pool it reads.
struct Registry {
    gp::DescriptorPool pool;
    gp::DynamicMessageFactory factory{&pool};
};

// Joins the problems the pool reports for one file into a single line, such as "a.proto:
// game.Login: text; a.proto: game.Move: text". The element part is left out when protobuf names
// none.
struct Collector : gp::DescriptorPool::ErrorCollector {
    std::string text;
    void AddError(const std::string& filename, const std::string& element, const gp::Message*, ErrorLocation,
                  const std::string& message) override {
        if (!text.empty()) text += "; ";
        text += filename + ": " + (element.empty() ? "" : element + ": ") + message;
    }
};

// Works only inside closures that luaopen_pb made: the cast is unchecked and relies on upvalue 1
// being the registry userdata.
Registry& registry(lua_State* L) {
    return *static_cast<Registry*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// The registry was built by placement new in memory that Lua owns, so only the destructor runs
// here and Lua frees the block itself.
int registryGc(lua_State* L) {
    static_cast<Registry*>(lua_touserdata(L, 1))->~Registry();
    return 0;
}

// Accepts the fully qualified spelling with a leading dot too: ".game.Login" is looked up as
// "game.Login". The result is never null, since an unknown name throws with `op` as the prefix of
// the text. The descriptor belongs to the pool.
const gp::Descriptor* findType(Registry& reg, std::string_view name, const char* op) {
    if (name.starts_with('.')) name.remove_prefix(1);
    const gp::Descriptor* d = reg.pool.FindMessageTypeByName(std::string(name));
    if (!d) throw std::runtime_error(std::string(op) + ": unknown message type '" + std::string(name) + "'");
    return d;
}

// --- table -> message ---

class Encoder {
public:
    Encoder(lua_State* L, Registry& reg) : L_(L), reg_(reg) {}

    // Copies the string-keyed entries of the table at idx into m, calling itself through setField
    // and setSingle for nested messages. The outermost table has depth 0, so depth 100 is still
    // accepted and 101 throws. The Lua stack is left as it was found, unless an exception cuts the
    // walk short.
    void fill(int idx, gp::Message& m, int depth) {
        if (depth > kMaxDepth) throw std::runtime_error("pb.encode: tables nested too deep (a cycle?)");
        // Covers the slots one level needs: key and value here, then the inner key, value and key
        // copy of a map. Each nested level reserves its own.
        if (!lua_checkstack(L_, 8)) throw std::runtime_error("pb.encode: Lua stack overflow");
        // A relative index would point elsewhere as soon as the nil below is pushed.
        idx = lua_absindex(L_, idx);
        const gp::Descriptor* d = m.GetDescriptor();
        lua_pushnil(L_);
        while (lua_next(L_, idx)) {
            // Testing the type first also protects the walk: lua_tostring turns a number key into
            // a string in place, and lua_next would then lose its position.
            if (lua_type(L_, -2) == LUA_TSTRING) {
                // Keys that name no field are the script's own and stay out of the message.
                if (const gp::FieldDescriptor* f = d->FindFieldByName(lua_tostring(L_, -2)))
                    setField(lua_gettop(L_), m, f, depth);
            }
            // Drops the value and keeps the key, from which lua_next continues.
            lua_pop(L_, 1);
        }
    }

private:
    [[noreturn]] void fail(const gp::FieldDescriptor* f, const std::string& problem) {
        throw std::runtime_error("pb.encode: field '" + f->name() + "' of '" +
                                 f->containing_type()->full_name() + "': " + problem);
    }
    [[noreturn]] void expected(const gp::FieldDescriptor* f, int idx, const char* what) {
        fail(f, std::string(what) + " expected, got " + luaL_typename(L_, idx));
    }

    // Reads a Lua number that has an exact integer value: 3 and 3.0 pass, 3.5 is refused.
    // lua_tointegerx would also convert the string "3", hence the separate type test.
    template <class T>
    T integer(int idx, const gp::FieldDescriptor* f) {
        int ok = 0;
        lua_Integer v = lua_tointegerx(L_, idx, &ok);
        if (!ok || lua_type(L_, idx) != LUA_TNUMBER) expected(f, idx, "integer");
        // Types narrower than lua_Integer are checked before the cast, so 4294967296 or -1 for a
        // uint32 field is an error and does not wrap. For 64-bit types the limits could not be
        // compared this way: the uint64 maximum does not fit in lua_Integer.
        if constexpr (sizeof(T) < sizeof(lua_Integer)) {
            if (v < static_cast<lua_Integer>(std::numeric_limits<T>::min()) ||
                v > static_cast<lua_Integer>(std::numeric_limits<T>::max()))
                fail(f, "integer out of range");
        }
        // For example -1 becomes 18446744073709551615 in a uint64 field, and decoding casts it
        // back to -1.
        return static_cast<T>(v);  // uint64 keeps its bits
    }
    // Numeric strings are refused. A Lua integer is converted to double, so beyond 2^53 it may be
    // rounded.
    double number(int idx, const gp::FieldDescriptor* f) {
        if (lua_type(L_, idx) != LUA_TNUMBER) expected(f, idx, "number");
        return lua_tonumber(L_, idx);
    }
    bool boolean(int idx, const gp::FieldDescriptor* f) {
        if (lua_type(L_, idx) != LUA_TBOOLEAN) expected(f, idx, "boolean");
        return lua_toboolean(L_, idx) != 0;
    }
    // Takes the length from Lua, so NUL bytes inside the string survive. Numbers are refused,
    // although Lua would convert them.
    std::string text(int idx, const gp::FieldDescriptor* f) {
        if (lua_type(L_, idx) != LUA_TSTRING) expected(f, idx, "string");
        std::size_t n = 0;
        const char* s = lua_tolstring(L_, idx, &n);
        return std::string(s, n);
    }
    // A string is looked up among the value names of the enum; anything else must be an int32
    // number, which is not compared with the declared values here. Decoding gives the number back,
    // not the name.
    int enumValue(int idx, const gp::FieldDescriptor* f) {
        if (lua_type(L_, idx) == LUA_TSTRING) {
            const gp::EnumValueDescriptor* v = f->enum_type()->FindValueByName(lua_tostring(L_, idx));
            if (!v)
                fail(f, std::string("no value '") + lua_tostring(L_, idx) + "' in " +
                            f->enum_type()->full_name());
            return v->number();
        }
        return integer<int32_t>(idx, f);
    }

    // Chooses by the shape of the field. Maps are tested first because protobuf counts a map field
    // as repeated too, and the array branch would otherwise take it.
    void setField(int idx, gp::Message& m, const gp::FieldDescriptor* f, int depth) {
        const gp::Reflection* r = m.GetReflection();
        if (f->is_map()) {
            if (!lua_istable(L_, idx)) expected(f, idx, "table");
            const gp::Descriptor* entry = f->message_type();
            lua_pushnil(L_);
            while (lua_next(L_, idx)) {
                // By reflection a map is a list of entry messages with a key field and a value
                // field, so each table pair adds one entry and fills both through setSingle.
                gp::Message* e = r->AddMessage(&m, f, &reg_.factory);
                // The value is at `top` and its key just below, at top - 1.
                int top = lua_gettop(L_);
                // lua_next needs the key unchanged: convert a copy of it.
                lua_pushvalue(L_, top - 1);
                setSingle(lua_gettop(L_), *e, entry->map_key(), depth);
                lua_pop(L_, 1);
                setSingle(top, *e, entry->map_value(), depth);
                // Removes the value; the original key stays for the next lua_next.
                lua_pop(L_, 1);
            }
        } else if (f->is_repeated()) {
            if (!lua_istable(L_, idx)) expected(f, idx, "table");
            // The raw length decides how many elements are read, without a __len metamethod. Keys
            // outside 1..n are ignored, and a nil hole within the range fails as a wrong type, for
            // instance "integer expected, got nil".
            auto n = static_cast<lua_Integer>(lua_rawlen(L_, idx));
            for (lua_Integer i = 1; i <= n; ++i) {
                lua_rawgeti(L_, idx, i);
                addRepeated(lua_gettop(L_), m, f, depth);
                lua_pop(L_, 1);
            }
        } else {
            // The "real" variant passes over the one-member oneof that protobuf creates internally
            // for a proto3 optional field.
            if (const gp::OneofDescriptor* o = f->real_containing_oneof()) {
                // Table order is arbitrary, so two members would make the result arbitrary too.
                const gp::FieldDescriptor* set = r->GetOneofFieldDescriptor(m, o);
                // With {a = 1, b = 2} in one oneof, whichever key comes second finds the other
                // already set and fails, so the outcome does not depend on table order.
                if (set && set != f)
                    fail(f, "'" + set->name() + "' of the same oneof '" + o->name() + "' is set too");
            }
            setSingle(idx, m, f, depth);
        }
    }

    // Stores one value in a non-repeated field; the key and value of a map entry come through here
    // as well. Each case must use the setter of the field's own C++ type, because reflection
    // aborts on a mismatch.
    void setSingle(int idx, gp::Message& m, const gp::FieldDescriptor* f, int depth) {
        const gp::Reflection* r = m.GetReflection();
        using C = gp::FieldDescriptor;
        switch (f->cpp_type()) {
            case C::CPPTYPE_INT32:
                r->SetInt32(&m, f, integer<int32_t>(idx, f));
                break;
            case C::CPPTYPE_INT64:
                r->SetInt64(&m, f, integer<int64_t>(idx, f));
                break;
            case C::CPPTYPE_UINT32:
                r->SetUInt32(&m, f, integer<uint32_t>(idx, f));
                break;
            case C::CPPTYPE_UINT64:
                r->SetUInt64(&m, f, integer<uint64_t>(idx, f));
                break;
            case C::CPPTYPE_DOUBLE:
                r->SetDouble(&m, f, number(idx, f));
                break;
            case C::CPPTYPE_FLOAT:
                // Narrowing loses precision: 0.1 comes back from a decode as about 0.1000000015.
                r->SetFloat(&m, f, static_cast<float>(number(idx, f)));
                break;
            case C::CPPTYPE_BOOL:
                r->SetBool(&m, f, boolean(idx, f));
                break;
            case C::CPPTYPE_ENUM:
                r->SetEnumValue(&m, f, enumValue(idx, f));
                break;
            case C::CPPTYPE_STRING:
                r->SetString(&m, f, text(idx, f));
                break;
            case C::CPPTYPE_MESSAGE:
                if (!lua_istable(L_, idx)) expected(f, idx, "table");
                // MutableMessage creates the submessage even if the table is empty, so `{}` makes
                // the field present. This is where the depth grows by one.
                fill(idx, *r->MutableMessage(&m, f, &reg_.factory), depth + 1);
                break;
        }
    }

    // The counterpart of setSingle for array elements: it appends where that one overwrites, with
    // the same conversions. A field type handled in one switch needs the same handling in the
    // other.
    void addRepeated(int idx, gp::Message& m, const gp::FieldDescriptor* f, int depth) {
        const gp::Reflection* r = m.GetReflection();
        using C = gp::FieldDescriptor;
        switch (f->cpp_type()) {
            case C::CPPTYPE_INT32:
                r->AddInt32(&m, f, integer<int32_t>(idx, f));
                break;
            case C::CPPTYPE_INT64:
                r->AddInt64(&m, f, integer<int64_t>(idx, f));
                break;
            case C::CPPTYPE_UINT32:
                r->AddUInt32(&m, f, integer<uint32_t>(idx, f));
                break;
            case C::CPPTYPE_UINT64:
                r->AddUInt64(&m, f, integer<uint64_t>(idx, f));
                break;
            case C::CPPTYPE_DOUBLE:
                r->AddDouble(&m, f, number(idx, f));
                break;
            case C::CPPTYPE_FLOAT:
                r->AddFloat(&m, f, static_cast<float>(number(idx, f)));
                break;
            case C::CPPTYPE_BOOL:
                r->AddBool(&m, f, boolean(idx, f));
                break;
            case C::CPPTYPE_ENUM:
                r->AddEnumValue(&m, f, enumValue(idx, f));
                break;
            case C::CPPTYPE_STRING:
                r->AddString(&m, f, text(idx, f));
                break;
            case C::CPPTYPE_MESSAGE:
                if (!lua_istable(L_, idx)) expected(f, idx, "table");
                fill(idx, *r->AddMessage(&m, f, &reg_.factory), depth + 1);
                break;
        }
    }

    lua_State* L_;
    Registry& reg_;
};

// --- message -> table ---

void pushMessage(lua_State* L, const gp::Message& m);

// Pushes exactly one value, which the callers rely on when they store it by relative index. Also
// reads the key and value of map entries.
void pushSingle(lua_State* L, const gp::Message& m, const gp::FieldDescriptor* f) {
    const gp::Reflection* r = m.GetReflection();
    using C = gp::FieldDescriptor;
    switch (f->cpp_type()) {
        case C::CPPTYPE_INT32:
            lua_pushinteger(L, r->GetInt32(m, f));
            break;
        case C::CPPTYPE_INT64:
            lua_pushinteger(L, r->GetInt64(m, f));
            break;
        case C::CPPTYPE_UINT32:
            lua_pushinteger(L, r->GetUInt32(m, f));
            break;
        case C::CPPTYPE_UINT64:
            // Values above the lua_Integer maximum turn negative but keep their bits, so encoding
            // them again gives the same number.
            lua_pushinteger(L, static_cast<lua_Integer>(r->GetUInt64(m, f)));
            break;
        case C::CPPTYPE_DOUBLE:
            lua_pushnumber(L, r->GetDouble(m, f));
            break;
        case C::CPPTYPE_FLOAT:
            lua_pushnumber(L, r->GetFloat(m, f));
            break;
        case C::CPPTYPE_BOOL:
            lua_pushboolean(L, r->GetBool(m, f));
            break;
        case C::CPPTYPE_ENUM:
            lua_pushinteger(L, r->GetEnumValue(m, f));
            break;
        case C::CPPTYPE_STRING: {
            std::string scratch;
            // The reference may point into the message or to `scratch`, so `scratch` has to live
            // until Lua has copied the bytes. Passing the size keeps NUL bytes in binary fields.
            const std::string& s = r->GetStringReference(m, f, &scratch);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case C::CPPTYPE_MESSAGE:
            pushMessage(L, r->GetMessage(m, f));
            break;
    }
}

// The counterpart of pushSingle for element i of a repeated field, counted from 0. It too pushes
// exactly one value.
void pushRepeated(lua_State* L, const gp::Message& m, const gp::FieldDescriptor* f, int i) {
    const gp::Reflection* r = m.GetReflection();
    using C = gp::FieldDescriptor;
    switch (f->cpp_type()) {
        case C::CPPTYPE_INT32:
            lua_pushinteger(L, r->GetRepeatedInt32(m, f, i));
            break;
        case C::CPPTYPE_INT64:
            lua_pushinteger(L, r->GetRepeatedInt64(m, f, i));
            break;
        case C::CPPTYPE_UINT32:
            lua_pushinteger(L, r->GetRepeatedUInt32(m, f, i));
            break;
        case C::CPPTYPE_UINT64:
            lua_pushinteger(L, static_cast<lua_Integer>(r->GetRepeatedUInt64(m, f, i)));
            break;
        case C::CPPTYPE_DOUBLE:
            lua_pushnumber(L, r->GetRepeatedDouble(m, f, i));
            break;
        case C::CPPTYPE_FLOAT:
            lua_pushnumber(L, r->GetRepeatedFloat(m, f, i));
            break;
        case C::CPPTYPE_BOOL:
            lua_pushboolean(L, r->GetRepeatedBool(m, f, i));
            break;
        case C::CPPTYPE_ENUM:
            lua_pushinteger(L, r->GetRepeatedEnumValue(m, f, i));
            break;
        case C::CPPTYPE_STRING: {
            std::string scratch;
            const std::string& s = r->GetRepeatedStringReference(m, f, i, &scratch);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case C::CPPTYPE_MESSAGE:
            pushMessage(L, r->GetRepeatedMessage(m, f, i));
            break;
    }
}

// Fields with presence (messages, oneof members, optional) appear only when set; plain scalars always,
// with their defaults; repeated fields and maps always, empty or not.
void pushMessage(lua_State* L, const gp::Message& m) {
    // One level holds at most its table, a map table, a key and a value; a nested message reserves
    // again for itself.
    if (!lua_checkstack(L, 8)) throw std::runtime_error("pb.decode: Lua stack overflow");
    const gp::Descriptor* d = m.GetDescriptor();
    const gp::Reflection* r = m.GetReflection();
    lua_createtable(L, 0, d->field_count());
    for (int i = 0; i < d->field_count(); ++i) {
        const gp::FieldDescriptor* f = d->field(i);
        if (f->is_map()) {
            int n = r->FieldSize(m, f);
            lua_createtable(L, 0, n);
            for (int j = 0; j < n; ++j) {
                const gp::Message& e = r->GetRepeatedMessage(m, f, j);
                pushSingle(L, e, f->message_type()->map_key());
                pushSingle(L, e, f->message_type()->map_value());
                // Takes the key and value off the stack, leaving the map's table on top for the
                // next entry.
                lua_rawset(L, -3);
            }
        } else if (f->is_repeated()) {
            int n = r->FieldSize(m, f);
            lua_createtable(L, n, 0);
            for (int j = 0; j < n; ++j) {
                pushRepeated(L, m, f, j);
                // Protobuf counts from 0 and Lua from 1, so element 0 goes to index 1.
                lua_rawseti(L, -2, j + 1);
            }
        } else {
            // Nothing has been pushed for this field yet, so skipping it leaves the stack balanced
            // and the script reads nil.
            if (f->has_presence() && !r->HasField(m, f)) continue;
            pushSingle(L, m, f);
        }
        lua_setfield(L, -2, f->name().c_str());
    }
}

// --- module functions ---

// What libprotobuf said about a failure, as the end of an error text.
std::string cause(const engine::ProtobufLogCapture& why) {
    return why.lines().empty() ? std::string() : ": " + why.text();
}

// Returns true, or false and a text when the bytes do not parse or a file cannot be built. Files
// built before a failure stay in the pool.
int pbLoad(lua_State* L) {
    Registry& reg = registry(L);
    std::size_t n = 0;
    // Argument checks leave by a Lua error, so they come before any C++ object that needs a
    // destructor exists. The bytes stay valid because the string remains on the stack as argument
    // 1.
    const char* bytes = luaL_checklstring(L, 1, &n);
    int r = detail::catchAll(L, [&] {
        gp::FileDescriptorSet set;
        engine::ProtobufLogCapture why;
        // ParseFromArray takes an int size; a longer string is refused before the cast could
        // change its length.
        if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
            !set.ParseFromArray(bytes, static_cast<int>(n))) {
            lua_pushboolean(L, 0);
            const std::string error = "pb.load: malformed FileDescriptorSet" + cause(why);
            lua_pushlstring(L, error.data(), error.size());
            return 2;
        }
        // Files may come in any order: build each once what it imports is in.
        std::vector<const gp::FileDescriptorProto*> pending;
        // These pointers refer into `set`, which lives until the lambda returns.
        for (const auto& file : set.file()) pending.push_back(&file);
        // Repeats passes over what is left. With b importing a and the order [b, a], the first
        // pass skips b and builds a, and the second builds b.
        while (!pending.empty()) {
            bool progress = false;
            for (auto it = pending.begin(); it != pending.end();) {
                const gp::FileDescriptorProto& file = **it;
                bool ready = true;
                for (const std::string& dep : file.dependency()) {
                    if (reg.pool.FindFileByName(dep)) continue;
                    // An import waits only if it is still pending. One that is neither in the pool
                    // nor pending does not hold the file back; the build below then reports it as
                    // missing.
                    for (auto* other : pending)
                        if (other->name() == dep) ready = false;
                    if (!ready) break;
                }
                if (!ready) {
                    ++it;
                    continue;
                }
                Collector errors;
                if (!reg.pool.BuildFileCollectingErrors(file, &errors)) {
                    lua_pushboolean(L, 0);
                    std::string why = "pb.load: " + (errors.text.empty() ? file.name() : errors.text);
                    lua_pushlstring(L, why.data(), why.size());
                    return 2;
                }
                it = pending.erase(it);
                progress = true;
            }
            // A full pass that built nothing means that every remaining file waits for another
            // pending one, or for itself, so further passes would not help.
            if (!progress) {
                lua_pushboolean(L, 0);
                std::string why = "pb.load: circular imports in " + pending.front()->name();
                lua_pushlstring(L, why.data(), why.size());
                return 2;
            }
        }
        lua_pushboolean(L, 1);
        return 1;
    });
    // A negative result means catchAll left an error text on the stack top. The lambda's objects
    // are already destroyed, so lua_error can jump out of this frame.
    return r < 0 ? lua_error(L) : r;
}

// pb.encode(name, table) returns the wire bytes as a Lua string; every failure is raised as an
// error.
int pbEncode(lua_State* L) {
    Registry& reg = registry(L);
    std::size_t n = 0;
    const char* name = luaL_checklstring(L, 1, &n);
    luaL_checktype(L, 2, LUA_TTABLE);
    int r = detail::catchAll(L, [&] {
        const gp::Descriptor* d = findType(reg, {name, n}, "pb.encode");
        // The factory keeps the prototype, while New gives a message that we own and that must be
        // gone before the registry is.
        std::unique_ptr<gp::Message> msg(reg.factory.GetPrototype(d)->New());
        Encoder(L, reg).fill(2, *msg, 0);
        // Catches proto2 required fields that the table did not give, and names them in the error.
        if (!msg->IsInitialized())
            throw std::runtime_error("pb.encode: '" + d->full_name() + "' misses " +
                                     msg->InitializationErrorString());
        std::string out;
        // The writer only logs invalid UTF-8 in a text field; such bytes would not decode again.
        engine::ProtobufLogCapture why;
        if (!msg->SerializeToString(&out) || !why.lines().empty())
            throw std::runtime_error("pb.encode: cannot serialise '" + d->full_name() + "'" + cause(why));
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
    return r < 0 ? lua_error(L) : r;
}

// pb.decode(name, bytes) returns a new table; every failure is raised as an error.
int pbDecode(lua_State* L) {
    Registry& reg = registry(L);
    std::size_t n = 0, len = 0;
    const char* name = luaL_checklstring(L, 1, &n);
    // Absent or nil bytes count as an empty message, which decodes to the defaults unless the type
    // has required fields.
    const char* bytes = luaL_optlstring(L, 2, "", &len);
    int r = detail::catchAll(L, [&] {
        const gp::Descriptor* d = findType(reg, {name, n}, "pb.decode");
        std::unique_ptr<gp::Message> msg(reg.factory.GetPrototype(d)->New());
        engine::ProtobufLogCapture why;
        if (len > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
            !msg->ParseFromArray(bytes, static_cast<int>(len)))
            throw std::runtime_error("pb.decode: malformed bytes for '" + d->full_name() + "'" + cause(why));
        pushMessage(L, *msg);
        return 1;
    });
    return r < 0 ? lua_error(L) : r;
}
}  // namespace

// Leaves the module table on the stack for the caller, with load, encode and decode in it.
int luaopen_pb(lua_State* L) {
    engine::routeProtobufLog();
    static const luaL_Reg functions[] = {
        {"load", pbLoad}, {"encode", pbEncode}, {"decode", pbDecode}, {nullptr, nullptr}};
    lua_createtable(L, 0, 3);
    // Constructed before the metatable is attached, so the finalizer can never meet an unbuilt
    // registry.
    new (lua_newuserdatauv(L, sizeof(Registry), 0)) Registry();
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, registryGc);
    // Has to be in the metatable before lua_setmetatable: Lua marks an object for finalization at
    // that call only if __gc is already there.
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    // Pops the userdata and makes it upvalue 1 of all three functions. They see the same types,
    // and the registry lives as long as any of them is reachable.
    luaL_setfuncs(L, functions, 1);
    return 1;
}

}  // namespace engine::lua

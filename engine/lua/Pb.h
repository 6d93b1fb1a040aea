#pragma once
// The `pb` module: protobuf messages as Lua tables, on a descriptor pool of the state's own.
//   pb.load(bytes)          loads a serialised FileDescriptorSet; true, or false and the reason
//   pb.encode(type, table)  the message's bytes
//   pb.decode(type, bytes)  the message as a table: nested messages as tables, repeated fields as arrays,
//                           maps as tables, enums as numbers, 64-bit integers as Lua integers
// Unknown types and malformed input raise Lua errors.
#include <lua.hpp>

namespace engine::lua {

int luaopen_pb(lua_State* L);

}  // namespace engine::lua

#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

struct lua_State;

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
class I_ArtNet;
class I_ArtNetDevice;
} // namespace KeltoManager::ArtNet
namespace KeltoManager::Config {
class Field;
class I_DynamicConfig;
} // namespace KeltoManager::Config
namespace KeltoManager::Zenthra {
class I_Zenthra;
class I_ZenthraDevice;
} // namespace KeltoManager::Zenthra

// Reading host-function arguments and pushing their results. Arguments are taken by position
// (1 = the first); a position past the last argument reads as nil. Nothing here raises a Lua
// error on a value of the wrong type.
namespace KeltoManager::Lua::HostArgs {

// The position of the last argument; 0 when there is none.
int last(lua_State* state);
// A string, or a number in Lua's text form; any other value gives an empty text.
QString text(lua_State* state, int position);
// An integer, a float with an integral value, or a string holding such a number; anything
// else gives 0.
qint64 integer(lua_State* state, int position);
// `integer` cut to int's range (columns, sizes, counts).
int smallInteger(lua_State* state, int position);
// Three integers r, g, b from `first` on as an opaque colour; any of them outside 0..255
// gives an invalid colour.
QColor colour(lua_State* state, int first);
// The address a light userdata holds; null for any other value.
const void* pointer(lua_State* state, int position);
// The elements 1 to the table's raw length, each read as `integer` does and cut to its low
// 8 bits; empty when the argument is not a table.
QByteArray bytes(lua_State* state, int position);

// The controllers of the host that runs the state; null when it has none.
Zenthra::I_Zenthra* zenthra(lua_State* state);
ArtNet::I_ArtNet* artnet(lua_State* state);
// A device argument looked up in the host's handle table: null unless it is a device of that
// kind handed to the scripts and still alive. Scripts can pass anything, and a stale or
// foreign address must never be used.
Zenthra::I_ZenthraDevice* zenthraNode(lua_State* state, int position);
ArtNet::I_ArtNetDevice* artnetDevice(lua_State* state, int position);
ArtNet::ArtRdmDevice* rdmResponder(lua_State* state, int position);

// A field's value by its type: text, integer, or a new table of its bytes.
void pushFieldValue(lua_State* state, const Config::Field& field);
// A new table holding every field of the record under its name.
void pushFieldTable(lua_State* state, const Config::I_DynamicConfig& record);

} // namespace KeltoManager::Lua::HostArgs

#pragma once

struct lua_State;

// Host functions for the Zenthra nodes, the Art-Net devices and the RDM responders. Device
// arguments are looked up in the host's handle table first: anything but a live device of
// that kind handed to the scripts gives nil or does nothing.
// The Lua names are those of the registration table.
namespace KeltoManager::Lua::DeviceFunctions {

// _zt_getDeviceCount (): the number of listed nodes.
int zenthraDeviceCount(lua_State* state);
// _zt_getDeviceByID (index): the field table of the node at that 0-based position (the last
// argument, truncated toward zero); nil outside the list.
int zenthraDeviceAt(lua_State* state);
// _zt_getDeviceByPointer (node): the node's field table.
int zenthraDeviceFields(lua_State* state);
// _zt_getDeviceByPointer_prop (node, key): one field's value; nil when the record lacks it.
int zenthraDeviceField(lua_State* state);
// _zt_setPorts (node, count): the node's "PORT_COUNT"; nothing is sent.
int zenthraSetPortCount(lua_State* state);
// _zt_sendIdentify (node)
int zenthraSendIdentify(lua_State* state);
// _zt_getUpdateField (node, key, value): writes one field and sends the configuration.
int zenthraWriteField(lua_State* state);
// _an_getDeviceCount (), _an_getDeviceByPointer (device)
int artnetDeviceCount(lua_State* state);
int artnetDeviceFields(lua_State* state);
// _rdm_getDeviceByPointer (responder)
int rdmDeviceFields(lua_State* state);
// _rdm_get and _rdm_set (responder, parameter, data, ...): send nothing; the last argument
// comes back when the responder is listed and data is a table.
int rdmRequest(lua_State* state);
// _rdm_clear_queue (): nothing.
int rdmClearQueue(lua_State* state);

} // namespace KeltoManager::Lua::DeviceFunctions

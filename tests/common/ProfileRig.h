#pragma once

#include "common/ListRecorder.h"
#include "common/LuaHostRig.h"
#include "common/MadeUpInterfaces.h"

#include <QStringList>

namespace KeltoTest {

// Lua helpers for drawing made-up nodes of every profile class into the list recorder.
//   makeNode (node, class, overrides): the node's fields, a typical node of that class with the
//     overrides laid over (markers are empty texts; `none` removes a field from the defaults);
//   drawNode (node): its ZenthraDevice, rows built, header and content drawn, PostExec run;
//   summary (device, "H4" | "L3C5"): "text|r,g,b|icon|btn_state" of a header cell or of the
//     cell of a configuration line and column, "-" for what was never set.
inline const char* const kProfileHelpers = R"LUA(
none = {}
local common = {
  Node_Name = "Stage Left", Default_Name = "Zenthra Node", MACAddress = { 0, 0x11, 0x22, 0x33, 0x44, 0x55 },
  IPAddress = { 10, 0, 0, 20 }, Network_Mask = { 255, 255, 255, 0 }, NetworkInterfaceName = "eth0 adapter",
  FirmwareVersion = 0x0203, DMX_Source = 0, Easy_IP = 0, Easy_Priority = 1, ArtNet_Resend_Time = 10,
  Action_On_Source_Loss = 0, Source_Loss_Drop_Time = 7, DMX_Rate = 0,
  Port_State = { 2, 2, 6, 0, 0, 0, 0, 0 }, Port_Universe = { 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0 },
  sACN_Priority = { 100, 100, 100, 100, 100, 100, 100, 100 },
  RDM_Device_Count = { 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0 },
}
local classes = {
  zenthraT4 = { DEVICE_TYPE = tostring(zenthraT4TypeNumber), LCD_Config = 0 },
  zenthraLite = {
    DEVICE_TYPE = "2u", Port_State = { 2, 2, 0, 0 }, Port_Universe = { 1, 0, 2, 0, 3, 0, 4, 0 },
    sACN_Priority = { 100, 100, 100, 100 },
  },
  zenthraD4 = {
    DEVICE_TYPE = "4u", Port_State = { 2, 2, 6, 0 }, Port_Universe = { 1, 0, 2, 0, 3, 0, 4, 0 },
    sACN_Priority = { 100, 100, 100, 100 },
  },
  zenthraD6 = { DEVICE_TYPE = "6u" },
  zenthraT16 = {
    DEVICE_TYPE = tostring(zenthraT16TypeNumber), LCD_Config = 0,
    Port_State = { 2, 2, 6, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2 },
    Port_Universe = { 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0, 13, 0, 14, 0, 15, 0, 16, 0 },
  },
  KeltoSolo = { DEVICE_TYPE = "4u", Default_Name = "Kelto Solo", KeltoSolo = "" },
  zenthraNova = {
    ZNX = "", DEVICE_TYPE = "8u", Default_Name = "ZenthraLink Stage", IPAddress_Secondary = { 10, 0, 1, 20 },
    ArtNet_Loss_Drop_time = 30, DMX_Timing_Index = 1, Slave_Firmware_Version = 0, FirmwareVersion = 0x0105,
    Port_State = { 1, 1, 3, 0, 0, 0, 0, 0 }, Port_Universe = { 1, 2, 3, 4, 5, 6, 7, 8 },
    Easy_IP = none, Action_On_Source_Loss = none, Source_Loss_Drop_Time = none, DMX_Rate = none, RDM_Device_Count = none,
  },
  zenthrahue6 = {
    LED_NODE = "", DEVICE_TYPE = "6u", Default_Name = "Zenthra Hue6", ArtNet_Use_Priority = 1,
    Port_State = { 2, 2, 2, 2, 2, 2 }, Port_Address = { 1, 0, 101, 0, 201, 0, 45, 1, 1, 0, 1, 0 },
    Port_Universe = { 1, 0, 1, 0, 1, 0, 2, 0, 3, 0, 4, 0 },
    Easy_Priority = none, sACN_Priority = none, RDM_Device_Count = none,
  },
  belcor = {
    LED_NODE = "", BELCOR = "", DEVICE_TYPE = "4u", Default_Name = "Belcor Driver", ArtNet_Use_Priority = 0,
    PSU_Volts = 2410, Port_Address = { 1, 0, 101, 0, 201, 0, 45, 1 }, Control_Mode = { 0, 3, 11, 3 },
    Test_Mode = { 0, 0, 16, 0 }, Easy_Priority = none,
  },
}

function makeNode(node, class, overrides)
  local fields = { DEVICE_CLASS = class }
  for k, v in pairs(common) do fields[k] = v end
  for k, v in pairs(classes[class] or {}) do fields[k] = v end
  for k, v in pairs(overrides or {}) do fields[k] = v end
  for k, v in pairs(fields) do
    if v ~= none then _zt_getUpdateField(node, k, v) end
  end
end

function drawNode(node)
  local device = ZenthraDevice(node)
  device:createListEntry(list)
  device:drawAllFields("header")
  device:drawAllFields("content")
  ZenthraDevice.runCode(device.deviceProfile.__PostExec, { device = device })
  return device
end

function cellOf(device, place)
  local column = tonumber(string.match(place, "C(%d+)") or string.match(place, "H(%d+)"))
  local row = device.headerItem
  local line = tonumber(string.match(place, "L(%d+)") or "")
  if line then row = device.items[line] end
  return ui.cell(row.ptr, column - 1), row
end

function summary(device, place)
  local c = cellOf(device, place)
  return table.concat({ tostring(c.text or "-"), c.color or "-", c.icon or "-", tostring(c.data.btn_state or "-") }, "|")
end
)LUA";

// A real host with the program's scripts, its list functions replaced by the recorder and the
// dmx_nodes profiles loaded, as "main_deviceList" has them; one Zenthra node "node" in the fake
// controller, on an enabled interface "eth0 adapter". Boxes shown go to `boxes`.
struct ProfileRig {
    LuaHostRig rig{ true, LuaHostRig::Core::Embedded };
    KeltoManager::Lua::I_LuaScript* script = nullptr;
    FakeZenthraDevice* node = nullptr;
    QStringList boxes;

    ProfileRig()
    {
        rig.reporter.onMessage = [this](const QString&, const QString& text) { boxes << text; };
        KeltoManager::Network::InterfaceEntry entry;
        entry.interface = interfaceRecord(QStringLiteral("eth0"), QNetworkInterface::Ethernet, QStringLiteral("02:00:00:00:00:01"), 2);
        rig.interfaces.push_back(entry);
        script = rig.script();
        script->loadString(QString::fromLatin1(kListRecorder));
        script->loadString(QString::fromLatin1(kProfileHelpers));
        script->loadString(QStringLiteral("include('device/device_profile') loadDeviceProfiles('dmx_nodes') "
                                          "DeviceUIMap = {} DeviceUIIndexMap = {} list = ModularList('zenthraModularList')"));
        node = addNode();
        rig.setPointer("node", node);
    }

    FakeZenthraDevice* addNode()
    {
        return rig.zenthra.addNode(QHostAddress(QStringLiteral("198.18.0.%1").arg(10 + rig.zenthra.nodes.size())));
    }

    bool run(const QString& chunk) { return script->loadString(chunk); }
    QString eval(const QString& expression) { return rig.eval(expression); }
};

} // namespace KeltoTest

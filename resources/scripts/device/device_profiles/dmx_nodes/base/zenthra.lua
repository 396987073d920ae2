-- The typical Zenthra node: its header cells and configuration rows. Model profiles name it as
-- their base and override what differs.

local function stateBit(node, port, bit)
  local states = node.prop.Port_State
  return states ~= nil and ((states[port] or 0) & bit) ~= 0
end

local function label(text)
  return string.format("args.cell:setText(%q):setTextStyle({ italic = true })", text)
end

return {
  SplitPortLayout = false,

  GetPortDir = function(node, port) return stateBit(node, port, 2) end,
  GetPortUniverse = function(node, port) return Utils.access_short(node.prop.Port_Universe, port) end,
  GetPortRDMStatus = function(node, port) return stateBit(node, port, 4) end,
  GetPortPriority = function(node, port) return (node.prop.sACN_Priority or {})[port] end,

  -- Ports left on universe 0 while the node takes sACN.
  PostExec = [=[
    local warning = args.device.headerItem:getCell(1)
    local ports = {}
    if prop:[DMX_Source] == 1 then
      local universes = prop:[Port_Universe]
      for port = 1, args.device.ports do
        if Utils.access_short(universes, port) == 0 then
          ports[#ports + 1] = port
        end
      end
    end
    if #ports == 0 then
      warning:setIcon("null"):setText("")
      return
    end
    local lines = { #ports .. " sACN Universe Warnings" }
    for _, port in ipairs(ports) do
      lines[#lines + 1] = "- Port " .. port .. " Universe is 0!"
    end
    warning:setIcon("warning_orange"):setText(table.concat(lines, "\n"))
  ]=],

  fields = {
    {},
    {
      Field = "NodeName",
      DrawAction = [=[
        local online = args.device.online
        local linkUp = online and _net_isInterfaceUp(prop:[NetworkInterfaceName])
        args.cell:setText(prop:[Node_Name]):setIcon(linkUp and "IND_GREEN_LEFT" or "IND_RED_LEFT")
          :setTextColor(online and { 255, 230, 210 } or { 230, 0, 0 }):setTextStyle({ bold = true, pt = 10 })
      ]=],
    },
    {
      Field = "NodeVersion",
      DrawAction = [=[
        local model = Zenthra.decodeDeviceType(prop:[DEVICE_TYPE], prop:[DEVICE_CLASS], prop:[Default_Name],
          prop:[Node_Name], prop:[LED_NODE])
        local firmware = prop:[FirmwareVersion] or 0
        args.cell:setText(string.format("%s v%d.%d", model, firmware >> 8, firmware & 0xFF)):setTextStyle({ pt = 9 })
      ]=],
    },
    {
      Field = "MACAddress",
      DrawAction = [=[
        args.cell:setText(string.format("%02X:%02X:%02X:%02X:%02X:%02X", prop:[raw:MACAddress]))
          :setTextStyle({ pt = 9 })
      ]=],
    },
    {
      Field = "NetworkInterface",
      DrawAction = [=[
        local name = prop:[NetworkInterfaceName]
        local up = name == "[Virtual]" or _net_isInterfaceUp(name)
        args.cell:setText(name):setIcon(up and "ethIcon" or "ethIcon_RED"):setTextStyle({ pt = 9 })
      ]=],
    },
    {},
    {},
  },

  dynamic_fields = {
    { {}, {}, {}, {}, {} },
    {
      { Display = true, Field = "label_Node_Name", DrawAction = label("  Node Name") },
      { Display = true, Field = "label_IPAddress", DrawAction = label("  IP Address") },
      { Display = false },
      { Display = true, Field = "label_Network_Mask", DrawAction = label("  Network Mask") },
      { Display = true, Field = "label_Easy_IP", DrawAction = label("  Easy IP") },
    },
    {
      {
        Display = true, Field = "Node_Name", Type = "string:text",
        DrawAction = [=[ args.cell:setText(prop:[Node_Name]) ]=],
      },
      {
        Display = true, Field = "IPAddress", Type = "string:ip",
        DrawAction = [=[ args.cell:setText(Utils.IPToString(prop:[IPAddress])) ]=],
      },
      { Display = false },
      {
        Display = true, Field = "Network_Mask", Type = "string:ip",
        DrawAction = [=[
          if (prop:[Easy_IP] or 0) > 0 then
            args.cell:setText("[Easy IP]"):setData("btn_state", "disabled")
          else
            args.cell:setText(Utils.IPToString(prop:[Network_Mask])):setData("btn_state", "enabled")
          end
        ]=],
      },
      {
        Display = true, Field = "Easy_IP", Type = "combo:On,Off",
        DrawAction = [=[ args.cell:setText((prop:[Easy_IP] or 0) > 0 and "On" or "Off") ]=],
        EditExec = [=[
          local value = ({ ["On"] = 1, ["Off"] = 0 })[args.newText]
          if value then _zt_getUpdateField(args.device.ptr, args.field.Field, value) end
        ]=],
      },
    },
    {
      { Display = true, Field = "label_Protocol", DrawAction = label("  Protocol") },
      { Display = true, Field = "label_Easy_Priority", DrawAction = label("  Easy Priority") },
      { Display = true, Field = "label_Network_Mask", DrawAction = label("  Artnet Idle Resend") },
      { Display = true, Field = "label_Network_Mask", DrawAction = label("  Source Loss Action") },
      { Display = true, Field = "label_Network_Mask", DrawAction = [=[ args.cell:setText("  DMX Refresh Rate") ]=] },
    },
    {
      {
        -- Models that take both protocols offer the third item.
        Display = true, Field = "DMX_Source", Type = "combo:ArtNet,sACN",
        DrawAction = [=[
          local looks = {
            [0] = { "ArtNet", Colors.ArtNet, "IND_PURPLE_RIGHT" },
            [1] = { "sACN", Colors.sACN, "IND_GOLD_RIGHT" },
            [2] = { "ArtNet and sACN", Colors.ArtNetsACN, "IND_GREEN_RIGHT" },
          }
          local look = looks[prop:[DMX_Source]]
          if look then
            args.cell:setText(look[1]):setTextColor(look[2])
            args.device.headerItem:getCell(4):setIcon(look[3])
          else
            args.cell:setText("???")
            args.device.headerItem:getCell(4):setIcon("null")
          end
        ]=],
        EditExec = [=[
          local value = ({ ["ArtNet"] = 0, ["sACN"] = 1, ["ArtNet and sACN"] = 2 })[args.newText]
          if value then _zt_getUpdateField(args.device.ptr, args.field.Field, value) end
        ]=],
      },
      {
        Display = true, Field = "Easy_Priority", Type = "combo:On,Off",
        DrawAction = [=[ args.cell:setText(prop:[Easy_Priority] == 1 and "On" or "Off") ]=],
        EditExec = [=[
          local value = ({ ["On"] = 1, ["Off"] = 0 })[args.newText]
          if value then _zt_getUpdateField(args.device.ptr, args.field.Field, value) end
        ]=],
      },
      {
        Display = true, Field = "ArtNet_Resend_Time", Type = "combo:0.5s,1s,2s,4s",
        DrawAction = [=[
          local tenths = prop:[ArtNet_Resend_Time] or 0
          if tenths >= 10 and tenths % 10 == 0 then
            args.cell:setText(string.format("%ds", tenths // 10))
          else
            args.cell:setText(string.format("%.1fs", tenths / 10))
          end
        ]=],
        EditExec = [=[
          local value = ({ ["0.5s"] = 5, ["1s"] = 10, ["2s"] = 20, ["4s"] = 40 })[args.newText]
          if value then _zt_getUpdateField(args.device.ptr, args.field.Field, value) end
        ]=],
      },
      {
        Display = true, Field = "Action_On_Source_Loss", Type = "combo:Hold Values,Blackout After:,Output Off After:",
        DrawAction = [=[
          local texts = { [0] = "Hold Values", [1] = "Blackout After:", [2] = "Output Off After:" }
          args.cell:setText(texts[prop:[Action_On_Source_Loss]] or "???")
        ]=],
        EditExec = [=[
          local value = ({ ["Hold Values"] = 0, ["Blackout After:"] = 1, ["Output Off After:"] = 2 })[args.newText]
          if value then _zt_getUpdateField(args.device.ptr, args.field.Field, value) end
        ]=],
      },
      {
        Display = true, Field = "DMX_Rate", Type = "combo:Adaptive,20 FPS,30 FPS,40 FPS",
        DrawAction = [=[
          local texts = { [0] = "Adaptive", [1] = "20 FPS", [2] = "30 FPS", [3] = "40 FPS" }
          args.cell:setText(texts[prop:[DMX_Rate]] or "???")
        ]=],
        EditExec = [=[
          local value = ({ ["Adaptive"] = 0, ["20 FPS"] = 1, ["30 FPS"] = 2, ["40 FPS"] = 3 })[args.newText]
          if value then _zt_getUpdateField(args.device.ptr, args.field.Field, value) end
        ]=],
      },
    },
    {
      {},
      {},
      {},
      {
        Display = true, Field = "Source_Loss_Drop_Time", Type = "string:int_spin",
        DrawAction = [=[
          local action = prop:[Action_On_Source_Loss]
          if action == 1 or action == 2 then
            args.cell:setData("btn_state", "enabled"):setText(string.format("%d", prop:[Source_Loss_Drop_Time] or 0))
          else
            args.cell:setData("btn_state", "disabled"):setText("")
          end
        ]=],
      },
      {},
    },
  },
}

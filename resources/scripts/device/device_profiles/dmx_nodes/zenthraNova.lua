-- The new-generation nodes (field "ZNX"): one byte per port universe, their own state bits, a
-- second address, and their own loss and timing settings.

local function stateBit(node, port, bit)
  local states = node.prop.Port_State
  return states ~= nil and ((states[port] or 0) & bit) ~= 0
end

return {
  base = "zenthra",
  SplitPortLayout = false,

  GetPortDir = function(node, port) return stateBit(node, port, 1) end,
  GetPortUniverse = function(node, port) return (node.prop.Port_Universe or {})[port] end,
  GetPortRDMStatus = function(node, port) return stateBit(node, port, 2) end,
  GetPortPriority = function(node, port) return (node.prop.sACN_Priority or {})[port] end,

  PostExec = "",

  fields = {
    [3] = {
      DrawAction = [=[
        local ports = args.device.ports
        local link = string.find(string.lower(prop:[Default_Name] or ""), "zenthra", 1, true) and "ZenthraLink" or "Kelto Arc"
        local firmware = prop:[FirmwareVersion] or 0
        local slave = prop:[Slave_Firmware_Version] or 0
        local text
        if slave == 0 then
          local truss = string.find(string.lower(prop:[DEVICE_TYPE] or ""), "truss", 1, true) and " Truss" or ""
          text = string.format("%s%s %d v%d.%d", link, truss, ports, firmware >> 8, firmware & 0xFF)
        else
          text = string.format("%s %d v%d.%d/v%d.%d", link, ports, firmware >> 8, firmware & 0xFF, slave >> 8, slave & 0xFF)
        end
        args.cell:setText(text):setTextStyle({ pt = 9 })
      ]=],
    },
  },

  dynamic_fields = {
    [2] = {
      [3] = {
        Display = true, Field = "label_IPAddress_Secondary",
        DrawAction = [=[
          if args.device.ports == 4 then
            args.cell:setText("  ")
          else
            args.cell:setText("  IP Address #2"):setTextStyle({ italic = true })
          end
        ]=],
      },
      [5] = { Display = false },
    },
    [3] = {
      [3] = {
        Display = true, Field = "IPAddress_Secondary", Type = "string:ip",
        DrawAction = [=[
          if args.device.ports == 4 then
            args.cell:setText("  "):setData("btn_state", "disabled")
          else
            args.cell:setText(Utils.IPToString(prop:[IPAddress_Secondary])):setData("btn_state", "enabled")
          end
        ]=],
      },
      [4] = { DrawAction = [=[ args.cell:setText(Utils.IPToString(prop:[Network_Mask])) ]=] },
      [5] = { Display = false },
    },
    [5] = {
      [4] = {
        Field = "ArtNet_Loss_Drop_time", Type = "combo:Hold Values,Blackout After:",
        DrawAction = [=[ args.cell:setText(prop:[ArtNet_Loss_Drop_time] == 0 and "Hold Values" or "Blackout After:") ]=],
        EditExec = [=[
          local value = ({ ["Hold Values"] = 0, ["Blackout After:"] = 5 })[args.newText]
          if value then _zt_getUpdateField(args.device.ptr, args.field.Field, value) end
        ]=],
      },
      [5] = {
        Field = "DMX_Timing_Index", Type = "combo:25 FPS,30 FPS,35 FPS,40 FPS",
        DrawAction = [=[
          local texts = { [0] = "25 FPS", [1] = "30 FPS", [2] = "35 FPS", [3] = "40 FPS" }
          args.cell:setText(texts[prop:[DMX_Timing_Index]] or "???")
        ]=],
        EditExec = [=[
          local value = ({ ["25 FPS"] = 0, ["30 FPS"] = 1, ["35 FPS"] = 2, ["40 FPS"] = 3 })[args.newText]
          if value then _zt_getUpdateField(args.device.ptr, args.field.Field, value) end
        ]=],
      },
    },
    [6] = {
      [4] = {
        Field = "ArtNet_Loss_Drop_time",
        DrawAction = [=[
          local drop = prop:[ArtNet_Loss_Drop_time] or 0
          args.cell:setData("edit_field_min", 5)
          if drop > 0 then
            args.cell:setData("btn_state", "enabled"):setText(string.format("%d", drop))
          else
            args.cell:setData("btn_state", "disabled"):setText("")
          end
        ]=],
      },
    },
  },
}

-- The mode-capable LED driver (field "BELCOR"): as the RGB pixel node, with its supply voltage
-- and a lighting mode and test mode per port.

local modeNames = {
  [0] = "RGB 1pix", "RGB 4pix", "RGB 16pix", "RGBW 1pix", "RGBW 4pix", "RGBW 16pix", "White 1pix", "White 4pix",
  "White 16pix", "RGB HiPow 1pix", "RGBW HiPow 1pix", "White HiPow 1pix",
}
local testModeNames = {
  [0] = "Off", "Blue", "Green", "Cyan", "Red", "Magenta", "Yellow", "White", "Rainbow Strip", "Parallel Rainbow",
  "RGB Chaser", "RGB Random Fade", "B&W Chaser", "White Wave", "B&W Random Fade", "Black", "Show ID",
}

local function indexOf(names, name)
  for index = 0, #names do
    if names[index] == name then
      return index
    end
  end
  return nil
end

return {
  base = "zenthra",
  SplitPortLayout = false,

  GetPortPriority = function(node, port) return Utils.access_short(node.prop.Port_Address, port) end,
  GetMode = function(node, port) return (node.prop.Control_Mode or {})[port] end,
  GetTestMode = function(node, port) return (node.prop.Test_Mode or {})[port] end,
  ModeNames = modeNames,
  TestModeNames = testModeNames,
  GetModeIndex = function(name) return indexOf(modeNames, name) end,
  GetTestModeIndex = function(name) return indexOf(testModeNames, name) end,

  PostExec = "",

  fields = { [3] = { Display = false } },

  dynamic_fields = {
    [4] = {
      [3] = { DrawAction = [=[ _ml_setHidden(args.cell.parent.ptr, true) ]=] },
      [5] = { Display = true, DrawAction = [=[ args.cell:setText("  PSU Voltage"):setTextStyle({ italic = true }) ]=] },
    },
    [5] = {
      [2] = {
        Field = "ArtNet_Use_Priority",
        DrawAction = [=[ args.cell:setText(prop:[ArtNet_Use_Priority] == 1 and "On" or "Off") ]=],
      },
      [3] = { Display = false },
      [4] = {
        Type = "combo:Hold Output,Blackout",
        DrawAction = [=[
          local texts = { [0] = "Hold Output", [1] = "Blackout" }
          args.cell:setText(texts[prop:[Action_On_Source_Loss]] or "???")
        ]=],
        EditExec = [=[
          local value = ({ ["Hold Output"] = 0, ["Blackout"] = 1 })[args.newText]
          if value then _zt_getUpdateField(args.device.ptr, args.field.Field, value) end
        ]=],
      },
      [5] = {
        Field = "PSU_Volts", Type = "text",
        DrawAction = [=[ args.cell:setText(string.format("%.1fV", (prop:[PSU_Volts] or 0) / 100)) ]=],
        EditExec = "",
      },
    },
    [6] = { [4] = { Display = false } },
  },
}

-- The RGB pixel node (field "LED_NODE"): its ports carry DMX start addresses, shown as the
-- side panel's priority; no resend, rate or drop-time rows.
return {
  base = "zenthra",
  SplitPortLayout = false,

  GetPortPriority = function(node, port) return Utils.access_short(node.prop.Port_Address, port) end,

  PostExec = "",

  fields = { [3] = { Display = false } },

  dynamic_fields = {
    [4] = {
      [3] = { DrawAction = [=[ _ml_setHidden(args.cell.parent.ptr, true) ]=] },
      [5] = { Display = false },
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
      [5] = { Display = false },
    },
    [6] = { [4] = { Display = false } },
  },
}

-- The Zenthra device list of the main window: a group of rows and a port view per node, drawn
-- from the node's device profile; cell edits written into the node's configuration; ports
-- selected with the mouse and configured together in the side panel; the identify blink.
include("device/device_profile")

local listName = "zenthraModularList"
local sidePanelName = "zenthraModularListSidePanel"

-- Node (light userdata) to its ZenthraDevice: the nodes shown in the list.
ztDevices = {}
-- Configuration row or port view to its ZenthraDevice; configuration row to its line number.
DeviceUIMap = {}
DeviceUIIndexMap = {}

-- The side panel's rows, by name and by row pointer.
local NodePortConfigItems = {}

-- The edit in progress: the row and 0-based column of the cell whose editor is open, the text
-- the cell showed when it opened, and for a node's cell the node and the profile entry.
local editActive = false
local currentEditItem, currentEditColumn, currentEditShown
local currentEditProfileField, currentEditDevice, currentEditSidePanel

-- {device, port} in the order the ports were selected, without duplicates.
local globalPortSelection = {}
local portSelectionDevices = {}
local portSelectionDevice
local portDragState = false
local portDragDevice
-- Nodes whose port selection changed since the side panel was last updated.
local selectionChanged = {}

local timer = 0
-- Nodes logged once as unsupported.
local unsupportedLogged = {}

local selectedBoxColour = { 255, 0, 255 }
local panelValueColour = { 230, 240, 230 }
local panelCountColour = { 255, 32, 255 }

local function isLedNode(device)
  return device.prop.LED_NODE ~= nil
end

local function isModeNode(device)
  return device.prop.BELCOR ~= nil
end

------------------------------------------------------------------------------------------
-- Start-up

function main(...)
  print("DeviceList script loaded")
  loadProfileGroups(...)
end

-- The names as one comma-separated text; none for a profile that is not loaded.
local function joinNames(names)
  names = names or {}
  local parts = {}
  for index = 0, #names do
    parts[#parts + 1] = names[index]
  end
  return table.concat(parts, ",")
end

local function sidePanelRow(name, label, value)
  local row = deviceListSidePanel_headerItem:AddItem()
  _ml_setHidden(row.ptr, true)
  local item = { item = row, Field = "PCFG_" .. name, hidden = true, label = row:getCell(1), value = row:getCell(2) }
  item.label:setText(label):setTextStyle({ italic = true, pt = 9 }):setTextColor(Colors.LABEL)
  item.value:setData("raw_input", "yes")
  for _, pair in ipairs(value.data) do
    item.value:setData(pair[1], pair[2])
  end
  item.value:setText(value.text):setTextColor(panelValueColour):setTextStyle({ pt = 12 })
    :setTextAlignment(TextAlignment.AlignCenter)
  NodePortConfigItems[name] = item
  NodePortConfigItems[row.ptr] = item
  return item
end

function init()
  deviceList = ModularList(listName):setDefaultHeight(Zenthra.ZT_LIST_ITEM_HEIGHT)
  -- The columns exist before their widths are set, so the first node's row gets them too.
  deviceList:setColumnCount(8)
  for column, width in ipairs({ 45, 250, 250, 175, 150, 50, 26, 134 }) do
    deviceList:setColumnSize(column, width)
  end

  ztErrorPanel = ModularList("zenthraErrorPanel"):setColumnCount(1)

  deviceListSidePanel = ModularList(sidePanelName):setColumnCount(2)
  local header = deviceListSidePanel:AddItem()
  deviceListSidePanel_headerItem = header
  header:getCell(1):setTextAlignment(TextAlignment.AlignCenter)
  header:getCell(2):setTextAlignment(TextAlignment.AlignCenter)
  deviceListSidePanel:setColumnSize(1, 250):setColumnSize(2, 145)
  header:getCell(1):setText("No Selection"):setTextStyle({ pt = 12 }):setTextColor(Colors.LABEL)
  header:getCell(2):setText(""):setTextStyle({ pt = 12 }):setTextColor(panelCountColour)

  local modes = DevProfiles.dmx_nodes.belcor or {}
  local disabledCombo = function(items)
    return { { "edit_field", "combobox" }, { "combo_items", items }, { "combo_index", "0" }, { "btn_state", "disabled" } }
  end
  local disabledText = { { "edit_field", "string" }, { "btn_state", "disabled" } }
  sidePanelRow("Direction", "Direction", { data = disabledCombo("In,Out"), text = "" })
  sidePanelRow("Universe", "Universe", { data = disabledText, text = "" })
  sidePanelRow("RDM", "RDM", { data = disabledCombo("On,Off"), text = "" })
  sidePanelRow("Priority", "Priority", { data = disabledText, text = "" })
  sidePanelRow("BelcorMode", "Mode", {
    data = { { "edit_field", "combobox" }, { "combo_items", joinNames(modes.ModeNames) }, { "combo_index", 0 } },
    text = "RGB 1pix",
  })
  sidePanelRow("BelcorTestMode", "Test Mode", {
    data = { { "edit_field", "combobox" }, { "combo_items", joinNames(modes.TestModeNames) }, { "combo_index", 0 } },
    text = "Off",
  })
  _ml_expand(header.ptr)
end

------------------------------------------------------------------------------------------
-- Nodes

-- Why a node gets no rows, or nil.
local function unsupportedClass(node)
  local class = Zenthra.getProperty(node, "DEVICE_CLASS")
  if type(class) ~= "string" or class == "" then
    return "no device class"
  end
  local lower = string.lower(class)
  if lower == "unknown" or lower == "zenthrat4_disabled_disabled" then
    return "device class " .. class
  end
  if class == "base_profiles" or type(DevProfiles.dmx_nodes[class]) ~= "table" then
    return "no profile for device class " .. class
  end
  return nil
end

local function runPostExec(device)
  ZenthraDevice.runCode(device.deviceProfile.__PostExec, { device = device })
end

local function drawDevicePorts(device)
  local selected = {}
  for _, port in ipairs(device.portSelection) do
    selected[port] = true
  end
  local universes = device.prop.Port_Universe
  local sACN = device.prop.DMX_Source == 1
  for port = 1, device.ports do
    if selected[port] then
      device:setPortBoxColor(port, selectedBoxColour)
    elseif sACN and device:universeOf(universes, port) == 0 then
      device:setPortBoxColor(port, Colors.PORT_WARNING)
    else
      device:setPortBoxColor(port, Colors.PORT_IDLE)
    end
  end
end

-- The node's object with its rows drawn, or nil for a node that gets no rows (logged once).
local function addDevice(node)
  if deviceList == nil then
    return nil
  end
  local reason = unsupportedClass(node)
  local device
  if reason == nil then
    device = ZenthraDevice(node)
    if device.ports == nil then
      reason = "device type without a port count: " .. tostring(device.prop.DEVICE_TYPE)
    end
  end
  if reason ~= nil then
    ztDevices[node] = nil
    if not unsupportedLogged[node] then
      unsupportedLogged[node] = true
      print("unsupported device class", reason)
    end
    return nil
  end

  local class = device.prop.DEVICE_CLASS
  print("added device: " .. string.lower(class))
  error("-------------")
  for _ = 1, 3 do
    error("CREATE NEW DEVICE. CLASS:", class)
  end
  -- Stored before its rows are made and drawn: a nested event of the node must not add it
  -- again, and does nothing until the rows are there.
  ztDevices[node] = device
  device.building = true
  local built, message = pcall(device.createListEntry, device, deviceList)
  device.building = nil
  if not built then
    ztDevices[node] = nil
    if device.headerItem ~= nil then
      device.headerItem:delete()
    end
    error("Building the rows of", device.prop.Node_Name, "failed:", message)
    return nil
  end
  device:drawAllFields("header")
  device:drawAllFields("content")
  print("DEV", device.prop.Node_Name, class)
  runPostExec(device)
  return device
end

-- The node's object, added first when it is not shown yet; nil while its rows are being made.
local function deviceOf(node)
  local device = ztDevices[node]
  if device ~= nil then
    return not device.building and device or nil
  end
  return addDevice(node)
end

local function onDeviceAdded(node)
  if ztDevices[node] == nil then
    addDevice(node)
  end
end

local function onDeviceOnline(node)
  local device = deviceOf(node)
  if device then
    device.online = true
    device:drawAllFields("header")
    runPostExec(device)
  end
end

local function onDeviceOffline(node)
  local device = deviceOf(node)
  if device then
    device.online = false
    device:drawAllFields("header")
  end
end

-- Defined with the side panel below.
local _selection_update

local function onDeviceConfigChanged(node)
  local device = deviceOf(node)
  if device then
    device:drawAllFields("header")
    device:drawAllFields("content")
    drawDevicePorts(device)
    runPostExec(device)
    -- The panel shows what the node holds: a value it did not take comes back with its reply.
    if #device.portSelection > 0 then
      _selection_update()
    end
  end
end

------------------------------------------------------------------------------------------
-- Side panel

local function setRowHidden(item, hidden)
  if item.hidden ~= hidden then
    item.hidden = hidden
    _ml_setHidden(item.item.ptr, hidden)
  end
end

local function setValueEnabled(item, enabled)
  item.value:setData("btn_state", enabled and "enabled" or "disabled")
end

-- One text for the collected values, "[...]" when they differ.
local function common(values, show)
  if #values == 0 then
    return ""
  end
  if Utils.tableContainsDifferent(values) then
    return "[...]"
  end
  return show(values[1])
end

local function selectedPortCount()
  local text = #globalPortSelection .. (#globalPortSelection == 1 and " Port" or " Ports")
  if text == "0 Ports" then
    return ""
  end
  return "Sel: " .. text
end

local function showModes(device)
  local profile = device.deviceProfile
  local modes, testModes = {}, {}
  for _, selection in ipairs(globalPortSelection) do
    local d, port = selection[1], selection[2]
    local p = d.deviceProfile
    if p.GetMode then
      modes[#modes + 1] = p.GetMode(d, port) or -1
      testModes[#testModes + 1] = p.GetTestMode(d, port) or -1
    end
  end
  for _, pair in ipairs({ { "BelcorMode", modes, profile.ModeNames }, { "BelcorTestMode", testModes, profile.TestModeNames } }) do
    local item, values, names = NodePortConfigItems[pair[1]], pair[2], pair[3] or {}
    setRowHidden(item, false)
    setValueEnabled(item, true)
    local text = common(values, function(index) return names[index] or "" end)
    item.value:setText(text)
    if text ~= "[...]" and values[1] ~= nil and names[values[1]] ~= nil then
      item.value:setData("combo_index", values[1])
    end
  end
end

local function hideModes()
  for _, name in ipairs({ "BelcorMode", "BelcorTestMode" }) do
    setRowHidden(NodePortConfigItems[name], true)
    setValueEnabled(NodePortConfigItems[name], false)
  end
end

function _selection_update()
  for device in pairs(selectionChanged) do
    if device.headerItem ~= nil then
      drawDevicePorts(device)
    end
  end
  selectionChanged = {}

  local header = deviceListSidePanel_headerItem
  local rows = NodePortConfigItems
  local device = portSelectionDevice
  local valueRows = { rows.Direction, rows.Universe, rows.RDM, rows.Priority }
  if #portSelectionDevices > 1 then
    header:getCell(1):setText("[Multiple Nodes]")
  elseif #portSelectionDevices == 1 then
    header:getCell(1):setText(portSelectionDevices[1].prop.Node_Name)
  else
    header:getCell(1):setText("No Selection")
  end

  if device == nil or #globalPortSelection == 0 then
    for _, item in ipairs(valueRows) do
      setRowHidden(item, true)
      setValueEnabled(item, false)
      item.value:setText("")
    end
    hideModes()
  else
    if isModeNode(device) then
      showModes(device)
    else
      hideModes()
    end
    local led = isLedNode(device)
    setRowHidden(rows.Direction, led)
    setRowHidden(rows.RDM, led)
    setRowHidden(rows.Universe, false)
    setRowHidden(rows.Priority, false)
    rows.Priority.label:setText(led and "DMX Address" or "Priority")
    setValueEnabled(rows.Direction, not device.port16)
    setValueEnabled(rows.Priority, not device.port16)
    setValueEnabled(rows.Universe, true)
    setValueEnabled(rows.RDM, true)

    local directions, universes, rdm, priorities = {}, {}, {}, {}
    for _, selection in ipairs(globalPortSelection) do
      local d, port = selection[1], selection[2]
      local p = d.deviceProfile
      directions[#directions + 1] = p.GetPortDir(d, port)
      universes[#universes + 1] = p.GetPortUniverse(d, port) or 0
      rdm[#rdm + 1] = p.GetPortRDMStatus(d, port)
      priorities[#priorities + 1] = p.GetPortPriority(d, port) or 0
    end
    rows.Direction.value:setText(common(directions, function(out) return out and "Out" or "In" end))
    rows.Universe.value:setText(common(universes, tostring))
    rows.RDM.value:setText(common(rdm, function(on) return on and "On" or "Off" end))
    if device.port16 then
      rows.Priority.value:setText("")
    else
      rows.Priority.value:setText(common(priorities, tostring))
    end
  end

  header:getCell(2):setText(selectedPortCount()):setTextStyle({ italic = true, pt = 12 }):setTextColor(panelCountColour)
end

local function ClearPortSelection()
  for _, device in pairs(ztDevices) do
    if #device.portSelection > 0 then
      device.portSelection = {}
      selectionChanged[device] = true
    end
  end
  hideModes()
  portSelectionDevice = nil
  portSelectionDevices = {}
  globalPortSelection = {}
end

-- Adds the port under (x, y) of the device's port view to the selection; true when it was not
-- selected yet.
local function SelectPort(device, x, y)
  if not (x > 0 and x < device.gl_sizeX and y > 0 and y < device.gl_sizeY) then
    return false
  end
  local column = x // device.glscale + 1
  local row = y // device.glscale + 1
  local port = column
  if row == 2 then
    port = device.ports // 2 + column
  end
  if port > device.ports or Utils.tableContains(device.portSelection, port) then
    return false
  end
  device.portSelection[#device.portSelection + 1] = port
  globalPortSelection[#globalPortSelection + 1] = { device, port }
  if not Utils.tableContains(portSelectionDevices, device) then
    portSelectionDevices[#portSelectionDevices + 1] = device
  end
  selectionChanged[device] = true
  return true
end

local function onMousePress(context, x, y)
  if portDragState then
    return
  end
  ClearPortSelection()
  portDragState = true
  portDragDevice = DeviceUIMap[context]
  if portDragDevice == nil or portDragDevice.PortViewContext ~= context then
    portDragState = false
    portDragDevice = nil
    _selection_update()
    return
  end
  portSelectionDevice = portDragDevice
  SelectPort(portDragDevice, x, y)
  _selection_update()
end

-- Only a move that selects another port changes anything.
local function onMouseMove(context, x, y)
  if portDragState and SelectPort(portDragDevice, x, y) then
    _selection_update()
  end
end

local function onMouseRelease()
  portDragState = false
  portDragDevice = nil
  _selection_update()
end

------------------------------------------------------------------------------------------
-- Port configuration from the side panel

-- start[+|-step][g group]: start the leading digits (0 without), step the digits after the
-- first sign (1 without), group the digits after a "g" that ends the text (1 without, and at
-- least 1).
local function numberingOf(text)
  local start = tonumber(string.match(text, "^%d+") or "0")
  local signAt = string.find(text, "[%+%-]")
  local sign, step = nil, 1
  if signAt then
    sign = string.sub(text, signAt, signAt)
    step = tonumber(string.match(text, "^%d+", signAt + 1) or "1")
  end
  local group = tonumber(string.match(text, "g(%d+)$") or "1")
  if group < 1 then
    group = 1
  end
  return start, sign, step, group
end

local function clamp(value, low, high)
  return math.max(low, math.min(high, value))
end

local function setBit(value, bit, on)
  if on then
    return (value or 0) | bit
  end
  return (value or 0) & ~bit
end

-- How each side-panel row changes one port: the field it writes, and the change of the
-- field's table for a port given the edited text and the number the numbering rule gives.
local portWriters = {
  PCFG_Direction = function(device)
    local directionBit = device:portBits()
    return "Port_State", function(t, port, text) t[port] = setBit(t[port], directionBit, text == "Out") end
  end,
  PCFG_RDM = function(device)
    local _, rdmBit = device:portBits()
    return "Port_State", function(t, port, text) t[port] = setBit(t[port], rdmBit, text == "On") end
  end,
  PCFG_Universe = function(device)
    if device.prop.ZNX ~= nil then
      return "Port_Universe", function(t, port, _, n) t[port] = clamp(n, 0, 255) end
    end
    return "Port_Universe", function(t, port, _, n) Utils.write_short(t, port, clamp(n, 0, 32767)) end
  end,
  PCFG_Priority = function(device)
    if isLedNode(device) then
      return "Port_Address", function(t, port, _, n) Utils.write_short(t, port, clamp(n, 1, 512)) end
    end
    return "sACN_Priority", function(t, port, _, n) t[port] = clamp(n, 0, 200) end
  end,
  PCFG_BelcorMode = function(device)
    local index = device.deviceProfile.GetModeIndex
    return "Control_Mode", function(t, port, text) t[port] = index and index(text) or t[port] end
  end,
  PCFG_BelcorTestMode = function(device)
    local index = device.deviceProfile.GetTestModeIndex
    return "Test_Mode", function(t, port, text) t[port] = index and index(text) or t[port] end
  end,
}

local function EndEditEvent_NodePortConfig(item, text)
  local writerOf = portWriters[item.Field]
  if writerOf == nil then
    return
  end
  local order, portsOf = {}, {}
  for _, selection in ipairs(globalPortSelection) do
    local device, port = selection[1], selection[2]
    if portsOf[device] == nil then
      portsOf[device] = {}
      order[#order + 1] = device
    end
    table.insert(portsOf[device], port)
  end

  local value, sign, step, group = numberingOf(text)
  local numbered = 0
  for _, device in ipairs(order) do
    local field, change = writerOf(device)
    local t = device.prop[field] or {}
    for _, port in ipairs(portsOf[device]) do
      change(t, port, text, value)
      numbered = numbered + 1
      if sign and numbered % group == 0 then
        value = sign == "+" and value + step or value - step
      end
    end
    _zt_getUpdateField(device.ptr, field, t)
    onDeviceConfigChanged(device.ptr)
  end
  _selection_update()
end

------------------------------------------------------------------------------------------
-- Cell edits

local function isEditorType(kind)
  return type(kind) == "string" and (string.sub(kind, 1, 7) == "string:" or string.sub(kind, 1, 6) == "combo:")
end

local function resetEdit()
  editActive = false
  currentEditItem, currentEditColumn, currentEditShown = nil, nil, nil
  currentEditProfileField, currentEditDevice, currentEditSidePanel = nil, nil, nil
end

-- The profile entry and cell object of a configuration row's column c (1-based).
local function entryOf(device, row, c)
  local line = DeviceUIIndexMap[row]
  for _, set in ipairs({ { device.items, "dynamic_fields" }, { device.additionalItems, "additional_fields" } }) do
    local rowObject = set[1] and set[1][line]
    if rowObject ~= nil and rowObject.ptr == row then
      local columns = device.deviceProfile[set[2]] or {}
      return (columns[c] or {})[line], rowObject:getCell(c), line
    end
  end
  return nil
end

-- An edit becomes active only for a cell that opens an editor: a displayed entry with an
-- editor type whose cell is not disabled, or an enabled value cell of the side panel.
local function StartEditEvent(row, column)
  local c = column + 1
  local device = DeviceUIMap[row]
  local panelItem = NodePortConfigItems[row]
  if (device == nil or DeviceUIIndexMap[row] == nil) and panelItem == nil then
    return
  end
  -- A click in a list of this script: an earlier edit whose editor never opened is over.
  resetEdit()
  if device ~= nil and DeviceUIIndexMap[row] ~= nil then
    local entry, cell, line = entryOf(device, row, c)
    if entry == nil or entry.Display ~= true or not isEditorType(entry.Type) or cell:getData("btn_state") == "disabled" then
      return
    end
    editActive = true
    currentEditItem, currentEditColumn = row, column
    currentEditDevice, currentEditProfileField = device, entry
    currentEditShown = _ml_getItemColumnText(listName, row, column)
    print("Start edit on device", device.prop.Node_Name, "At", line .. ":" .. c)
    print("Field is", entry.Field)
    return
  end
  if c == 2 and panelItem.value:getData("raw_input") == "yes" and panelItem.value:getData("btn_state") ~= "disabled" then
    print("start edit on raw input")
    editActive = true
    currentEditItem, currentEditColumn, currentEditSidePanel = row, column, panelItem
    currentEditShown = _ml_getItemColumnText(sidePanelName, row, column)
    return
  end
  print("edit device does not exist or edit is already active")
end

local function runEditExec(device, entry, text)
  local compiled = entry.__code and entry.__code.EditExec
  local ok, message = ZenthraDevice.runCode(compiled, { device = device, field = entry, newText = text })
  if not ok then
    print("Failed EditExec for", device.prop.Node_Name, message)
  end
end

-- An address text of exactly four digit runs, each 0 to 255, as its bytes; nil otherwise.
local function addressBytes(text)
  local runs = { string.match(text, "^(%d+)%.(%d+)%.(%d+)%.(%d+)$") }
  if #runs ~= 4 then
    return nil
  end
  for i, run in ipairs(runs) do
    runs[i] = tonumber(run)
    if runs[i] > 255 then
      return nil
    end
  end
  return runs
end

-- How the text of each editor kind becomes the field's value: the value, or nil and the line
-- logged for an input that is refused; and the line logged once the value is written.
local editReaders = {
  ["string:text"] = {
    read = function(text)
      if text == "" then
        return nil, "INVALID INPUT"
      end
      return text
    end,
    done = "Text edit done. New value =",
  },
  ["string:int_spin"] = {
    read = function(text)
      local number = math.tointeger(tonumber(text) or 0)
      if number == nil then
        return nil, "INVALID INPUT"
      end
      return number
    end,
    done = "Spin edit done. New value =",
  },
  ["string:ip"] = {
    read = function(text)
      local bytes = addressBytes(text)
      if bytes == nil then
        return nil, "INVALID INPUT FOR IP"
      end
      return bytes
    end,
    done = "IP edit done. New value =",
  },
}

local function applyNodeEdit(device, entry, text)
  local node, kind = device.ptr, entry.Type
  if string.sub(kind, 1, 6) == "combo:" then
    print("edit done, NI")
    runEditExec(device, entry, text)
    onDeviceConfigChanged(node)
    return
  end
  if entry.EditExec ~= nil then
    runEditExec(device, entry, text)
    onDeviceConfigChanged(node)
  end
  local reader = editReaders[kind]
  if reader == nil then
    return
  end
  local value, refusal = reader.read(text)
  if value == nil then
    -- Drawn again from the unchanged configuration.
    print(refusal)
    onDeviceConfigChanged(node)
    return
  end
  _zt_getUpdateField(node, entry.Field, value)
  onDeviceConfigChanged(node)
  print(reader.done, text)
end

-- The editor of the active cell closed. A cancelled edit, "[...]" and the text the cell showed
-- when the editor opened write nothing; an editor of another cell is not this edit.
local function EndEditEvent(text, row, column, committed)
  if not editActive or row ~= currentEditItem or column ~= currentEditColumn then
    return
  end
  local device, entry, panelItem, shown = currentEditDevice, currentEditProfileField, currentEditSidePanel, currentEditShown
  resetEdit()
  if committed ~= true then
    print("edit cancelled")
    return
  end
  if panelItem ~= nil then
    text = text or _ml_getItemColumnText(sidePanelName, row, column)
  else
    text = text or _ml_getItemColumnText(listName, row, column)
  end
  if text == "[...]" or text == shown then
    return
  end
  if panelItem ~= nil then
    EndEditEvent_NodePortConfig(panelItem, text)
  elseif device ~= nil and entry ~= nil then
    applyNodeEdit(device, entry, text)
  end
end

------------------------------------------------------------------------------------------
-- Identify, activity, clearing

local function showLamp(device, lit)
  if lit then
    deviceList:setItemImageColor(device.headerItem, 7, "LAMPON", 255, 0, 0)
  else
    deviceList:setItemImage(device.headerItem, 7, "LAMPOFF")
  end
end

local function onTimer()
  timer = timer + 1
  if timer % 2 == 0 then
    for node, device in pairs(ztDevices) do
      if device.identify then
        device.identify_counter = device.identify_counter + 1
        showLamp(device, device.identify_counter % 2 == 1)
        _zt_sendIdentify(node)
      else
        device.identify_counter = 0
      end
    end
  end
  if timer % 8 == 0 then
    for _, device in pairs(ztDevices) do
      local fps = device.prop.DMX_FPS
      if fps ~= nil then
        for port = 1, device.ports do
          device:setPortHighlight(port, (fps[port] or 0) > 0)
        end
      end
    end
  end
end

local function onButtonPress(data)
  for _, device in pairs(ztDevices) do
    if data == "identify_" .. tostring(device.headerItem.ptr) then
      device.identify = not device.identify
      if not device.identify then
        showLamp(device, false)
      end
    end
  end
end

local function withoutDevice(list, device, deviceOfEntry)
  local kept = {}
  for _, entry in ipairs(list) do
    if deviceOfEntry(entry) ~= device then
      kept[#kept + 1] = entry
    end
  end
  return kept
end

-- Deletes the rows of the nodes that are offline, with everything that points at them.
local function onListClear()
  local selectionLost = false
  for node, device in pairs(ztDevices) do
    if not device.online then
      device.headerItem:delete()
      deviceList.items = withoutDevice(deviceList.items, device.headerItem, function(item) return item end)
      for _, key in ipairs(device:mappedKeys()) do
        DeviceUIMap[key] = nil
        DeviceUIIndexMap[key] = nil
      end
      if #device.portSelection > 0 then
        selectionLost = true
      end
      globalPortSelection = withoutDevice(globalPortSelection, device, function(selection) return selection[1] end)
      portSelectionDevices = withoutDevice(portSelectionDevices, device, function(d) return d end)
      selectionChanged[device] = nil
      if portSelectionDevice == device then
        portSelectionDevice = nil
      end
      if portDragDevice == device then
        portDragState = false
        portDragDevice = nil
      end
      if currentEditDevice == device then
        resetEdit()
      end
      ztDevices[node] = nil
    end
  end
  collectgarbage("collect")
  if selectionLost then
    _selection_update()
  end
end

local function onInterfacesChanged()
  for _, device in pairs(ztDevices) do
    device:drawField("header", "NetworkInterface")
    device:drawField("header", "NodeName")
  end
end

local function onListRefresh()
  for _, device in pairs(ztDevices) do
    device:drawAllFields("header")
  end
end

local handlers = {
  TIMER_60 = onTimer,
  _zt_deviceAdded = onDeviceAdded,
  _zt_deviceOnline = onDeviceOnline,
  _zt_deviceOffline = onDeviceOffline,
  _zt_deviceConfigChanged = onDeviceConfigChanged,
  GLMousePress = onMousePress,
  GLMouseMove = onMouseMove,
  GLMouseRelease = onMouseRelease,
  ClearPortSelection = function()
    ClearPortSelection()
    _selection_update()
  end,
  NetworkInterfaceSelectionChanged = onInterfacesChanged,
  ZenthraListRefresh = onListRefresh,
  StartEdit = function(row, column)
    local ok, message = pcall(StartEditEvent, row, column)
    if not ok then
      resetEdit()
      print("StartEdit failed:", message)
    end
  end,
  EndEdit = EndEditEvent,
  ButtonPress = onButtonPress,
  list_clear = onListClear,
}

function EventHandler(event, ...)
  local handler = handlers[event]
  if handler ~= nil then
    handler(...)
  end
end

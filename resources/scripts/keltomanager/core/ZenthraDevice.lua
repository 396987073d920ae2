-- One Zenthra node in the device list: its rows, its port view, and the drawing of its cells
-- from the device profile of its class (device/device_profile).

-- Reading key X gives the node's configuration field X as it is now (nil when absent).
ZenthraDeviceProperties = {}
ZenthraDeviceProperties.__index = function(proxy, key)
  return Zenthra.getProperty(rawget(proxy, "_device"), key)
end

function ZenthraDeviceProperties.new(node)
  return setmetatable({ _device = node }, ZenthraDeviceProperties)
end

ZenthraDevice = {}
ZenthraDevice.__index = ZenthraDevice
setmetatable(ZenthraDevice, { __call = function(_, node) return ZenthraDevice.new(node) end })

local portPixels = 80
local maxPorts = 16
local defaultTextColour = { 200, 200, 200 }
local containerColour = { 230, 230, 230 }

-- From the type text: the digits right before the first "u", else the first digit run.
local function portsOfType(deviceType)
  local text = type(deviceType) == "string" and string.lower(deviceType) or ""
  local ports = tonumber(string.match(text, "(%d-)u") or "")
  if ports == nil or ports == 0 then
    ports = tonumber(string.match(text, "%d+") or "")
  end
  return ports
end

function ZenthraDevice.new(node)
  local self = setmetatable({
    ptr = node,
    prop = ZenthraDeviceProperties.new(node),
    online = true,
    glscale = portPixels,
    identify = false,
    identify_counter = 0,
    portSelection = {},
    -- What each port of the view shows now, so unchanged values are not sent again.
    portShown = {},
    -- Profile entries whose DrawAction failure was shown once already.
    failedDrawings = {},
  }, ZenthraDevice)

  local ports = portsOfType(self.prop.DEVICE_TYPE)
  self.universes = ports
  if ports == zenthraT4TypeNumber then
    ports = 4
    self.port16 = true
  elseif ports == zenthraT16TypeNumber then
    ports = 16
  end
  if ports ~= nil then
    -- Never more ports than the layout carries.
    local states = self.prop.Port_State
    ports = math.min(ports, type(states) == "table" and #states or 0, maxPorts)
  end
  self.ports = ports
  _zt_setPorts(node, ports)

  local group = DevProfiles and DevProfiles.dmx_nodes
  local profile = group and group[self.prop.DEVICE_CLASS]
  if type(profile) == "table" then
    self.deviceProfile = deep_copy_table(profile)
  end
  return self
end

function ZenthraDevice:getProperty(name)
  return Zenthra.getProperty(self.ptr, name)
end

function ZenthraDevice:isExpanded()
  return _ml_isExpanded(self.list.name, self.headerItem.ptr)
end

function ZenthraDevice:AddItem()
  local item = self.headerItem:AddItem()
  self.items[#self.items + 1] = item
  return item
end

-- Runs compiled profile code (see DeviceProfile.compile) with the argument table: true, or
-- false and the message.
function ZenthraDevice.runCode(compiled, argument)
  if compiled == nil then
    return true
  end
  if compiled.run == nil then
    return false, compiled.error
  end
  return pcall(compiled.run, argument)
end

local function longestColumn(columns)
  local n = 0
  for _, column in pairs(columns or {}) do
    if type(column) == "table" and #column > n then
      n = #column
    end
  end
  return n
end

local function titleRow(parent, text)
  local row = parent:AddItem()
  _ml_expand(row.ptr)
  row:getCell(2):setTextAlignment(TextAlignment.AlignCenterLeft):setText(text):setTextStyle({ pt = 11 })
    :setTextColor(containerColour)
  return row
end

-- n rows under parent, each entered in the two maps with its line number.
local function configurationRows(self, parent, n)
  local rows = {}
  for line = 1, n do
    local row = parent:AddItem()
    if self.list.defaultHeight ~= Zenthra.ZT_LIST_ITEM_HEIGHT then
      row:setHeight(Zenthra.ZT_LIST_ITEM_HEIGHT)
    end
    rows[line] = row
    DeviceUIMap[row.ptr] = self
    DeviceUIIndexMap[row.ptr] = line
  end
  return rows
end

function ZenthraDevice:modelPicture()
  local p = self.prop
  if p.BELCOR ~= nil then
    return "BELCOR"
  end
  local ports = self.ports
  if ports == 16 or self.port16 then
    return "16PORT"
  elseif ports == 8 then
    self.deviceProfile.SplitPortLayout = false
    return "8PORT"
  elseif ports == 6 then
    if p.KeltoSolo ~= nil then
      return "QUADRIN_1x6"
    elseif p.LED_NODE ~= nil then
      return "6PORT_LED"
    end
    return "6PORT"
  elseif ports == 4 then
    if p.ZNX ~= nil then
      return "4PORT"
    elseif p.KeltoSolo ~= nil then
      return "4PORT_SCREEN"
    end
    return "4SPORT"
  elseif ports == 2 then
    return "LITE"
  end
  return nil
end

-- Builds the node's rows and port view, once.
function ZenthraDevice:createListEntry(list)
  if self.headerItem ~= nil then
    return
  end
  DeviceUIMap = DeviceUIMap or {}
  DeviceUIIndexMap = DeviceUIIndexMap or {}
  local profile = self.deviceProfile
  self.list = list

  local header = list:AddItem_zt(self.ptr)
  self.headerItem = header
  header:setHeight(Zenthra.ZT_LIST_HEADER_ITEM_HEIGHT)
  _ml_expand(header.ptr)
  Zenthra.configureListItem(header)
  list:setColumnCount(8)

  local lines = longestColumn(profile.dynamic_fields)
  local additionalLines = longestColumn(profile.additional_fields)

  self.contentContainer = titleRow(header, "Node Configuration")
  self.items = configurationRows(self, self.contentContainer, lines)
  self.additionalItems = {}
  if self.prop.LCD_Config ~= nil and additionalLines > 0 then
    self.aconfItem = titleRow(header, "Additional Configuration")
    self.additionalItems = configurationRows(self, self.aconfItem, additionalLines)
  end

  header:getCell(3):setTextAlignment(TextAlignment.AlignCenter)
  header:getCell(4):setTextAlignment(TextAlignment.AlignCenter)

  print("Flooring ports for", self.prop.DEVICE_TYPE)
  self.ports = math.floor(self.ports)

  local picture = self:modelPicture()
  if picture then
    list:setItemImage(header, 8, picture)
  end

  local defaultName = self.prop.Default_Name
  if not (type(defaultName) == "string" and string.find(string.lower(defaultName), "rgb", 1, true)) then
    list:setItemImage(header, 7, "LAMPOFF")
    header:getCell(7):setData("identify_button_disabled", 10)
    header:getCell(6):setData("button_data", "identify_" .. tostring(header.ptr)):setData("edit_field", "button")
      :setText("ID"):setTextStyle({ pt = 10 })
  end

  self.glContainer = titleRow(header, "Node Ports")
  local split = profile.SplitPortLayout == true
  if split then
    self.gl_sizeX = self.ports * portPixels // 2
    self.gl_sizeY = 2 * portPixels
  else
    self.gl_sizeX = self.ports * portPixels
    self.gl_sizeY = portPixels
  end
  self.PortViewItem = self.glContainer:AddItem()
  local layout = self.ports | (split and 0x80 or 0)
  self.PortViewContext = _dlgl_createPortView(list.name, self.PortViewItem.ptr, layout)
  _dlgl_setPortViewSize(list.name, self.PortViewContext, self.gl_sizeX, self.gl_sizeY, layout)

  if self.prop.LED_NODE ~= nil then
    local addresses = self.prop.Port_Address
    for port = 1, self.ports do
      self:setPortAddress(port, Utils.access_short(addresses, port))
      self:setPortDirection(port, true)
    end
  end
  for port = 1, self.ports do
    self:setPortBoxColor(port, Colors.PORT_IDLE)
  end
  DeviceUIMap[self.PortViewContext] = self
end

-- The rows and the port view by which the two maps know this node.
function ZenthraDevice:mappedKeys()
  local keys = {}
  for _, row in ipairs(self.items or {}) do
    keys[#keys + 1] = row.ptr
  end
  for _, row in ipairs(self.additionalItems or {}) do
    keys[#keys + 1] = row.ptr
  end
  if self.PortViewContext ~= nil then
    keys[#keys + 1] = self.PortViewContext
  end
  return keys
end

-- Port setters: each sends only a value that differs from what the port shows.

local function portShows(self, port, what, value)
  local shown = self.portShown[port]
  if shown == nil then
    shown = {}
    self.portShown[port] = shown
  end
  if shown[what] == value then
    return true
  end
  shown[what] = value
  return false
end

function ZenthraDevice:setPortBoxColor(port, colour)
  local r, g, b = colour[1], colour[2], colour[3]
  if not portShows(self, port, "box", (r << 16) | (g << 8) | b) then
    _dlgl_setPortBoxColor(self.list.name, self.PortViewContext, port, r, g, b)
  end
end

function ZenthraDevice:setPortUniverse(port, text)
  if not portShows(self, port, "universe", text) then
    _dlgl_setPortUni(self.list.name, self.PortViewContext, port, text)
  end
end

function ZenthraDevice:setPortDeviceCount(port, count)
  if not portShows(self, port, "count", count) then
    _dlgl_setPortDevCount(self.list.name, self.PortViewContext, port, count)
  end
end

function ZenthraDevice:setPortDirection(port, input)
  if not portShows(self, port, "input", input) then
    _dlgl_setDir(self.list.name, self.PortViewContext, port, input)
  end
end

function ZenthraDevice:setPortHighlight(port, active)
  if not portShows(self, port, "highlight", active) then
    _dlgl_setDirHighlight(self.list.name, self.PortViewContext, port, active)
  end
end

-- An address also makes the port an output.
function ZenthraDevice:setPortAddress(port, address)
  if not portShows(self, port, "address", address) then
    _dlgl_setAddress(self.list.name, self.PortViewContext, port, address)
    self.portShown[port].input = false
  end
end

-- The direction and RDM bits of "Port_State"; the new-generation nodes use others.
function ZenthraDevice:portBits()
  if self.prop.ZNX ~= nil then
    return 1, 2
  end
  return 2, 4
end

-- The universe of a port as the node stores it: a byte on new-generation nodes, two bytes
-- on the others.
function ZenthraDevice:universeOf(universes, port)
  if self.prop.ZNX ~= nil then
    return (universes or {})[port] or 0
  end
  return Utils.access_short(universes, port)
end

function ZenthraDevice:drawPorts()
  local p = self.prop
  local states = p.Port_State or {}
  local universes = p.Port_Universe
  local counts = p.RDM_Device_Count
  local sACN = p.DMX_Source == 1
  local led = p.LED_NODE ~= nil
  local addresses = led and p.Port_Address
  local directionBit, rdmBit = self:portBits()
  for port = 1, self.ports do
    local universe = self:universeOf(universes, port)
    if universe == 0 and sACN then
      self:setPortBoxColor(port, Colors.PORT_WARNING)
    end
    self:setPortUniverse(port, tostring(universe))
    local state = states[port] or 0
    self:setPortDeviceCount(port, (state & rdmBit) ~= 0 and Utils.access_int(counts, port) or 10000)
    if led then
      self:setPortAddress(port, Utils.access_short(addresses, port))
    end
    self:setPortDirection(port, led or (state & directionBit) == 0)
  end
end

-- "header" draws the header row's cells; any other kind the port view and the configuration
-- rows.
function ZenthraDevice:drawAllFields(kind)
  local profile = self.deviceProfile
  if kind == "header" then
    for column, entry in ipairs(profile.fields or {}) do
      self:drawHeaderField(entry, column)
    end
    return
  end
  self:drawPorts()
  for column, entries in ipairs(profile.dynamic_fields or {}) do
    for line, entry in ipairs(entries) do
      self:drawDynamicField(entry, line, column)
    end
  end
  if self.prop.LCD_Config ~= nil then
    for column, entries in ipairs(profile.additional_fields or {}) do
      for line, entry in ipairs(entries) do
        self:drawAdditionalField(entry, line, column)
      end
    end
  end
end

local function prepareEditor(cell, entry)
  local kind = entry.Type
  if type(kind) ~= "string" then
    return
  end
  if string.sub(kind, 1, 7) == "string:" then
    if kind == "string:ip" then
      cell:setData("edit_field", "ip_string")
    elseif kind == "string:int_spin" then
      cell:setData("edit_field", "int_spin"):setData("edit_field_min", 0):setData("edit_field_max", 100)
    else
      cell:setData("edit_field", "string")
    end
  elseif string.find(kind, "combo:", 1, true) then
    local items = string.sub(kind, (string.find(kind, "combo:", 1, true)) + 6)
    cell:setData("edit_field", "combobox"):setData("combo_items", items)
  else
    return
  end
  cell:setTextColor(entry.TextColor or defaultTextColour):setTextAlignment(TextAlignment.AlignCenter)
end

-- Runs the entry's DrawAction on the cell. A failure is shown once per entry of this node,
-- with the code, and only logged after that.
function ZenthraDevice:runDrawAction(entry, cell)
  local compiled = entry.__code and entry.__code.DrawAction
  local ok, message = ZenthraDevice.runCode(compiled, { cell = cell, device = self, field = entry })
  if ok then
    return
  end
  if self.failedDrawings[entry] then
    error("DrawAction failed for", self.prop.Node_Name, entry.Field, message)
    return
  end
  -- Marked first: the box runs the event loop, and the next refresh fails the same way.
  self.failedDrawings[entry] = true
  msgbox(tostring(message) .. "\n\n" .. compiled.code)
end

local function drawContentCell(self, entry, cell)
  prepareEditor(cell, entry)
  self:runDrawAction(entry, cell)
  if type(entry.Field) == "string" and string.find(entry.Field, "label_", 1, true) then
    cell:setTextColor(Colors.LABEL)
  end
end

function ZenthraDevice:drawHeaderField(entry, column)
  self:runDrawAction(entry, self.headerItem:getCell(column))
end

function ZenthraDevice:drawDynamicField(entry, line, column)
  if entry.Display == true and self.items[line] then
    drawContentCell(self, entry, self.items[line]:getCell(column))
  end
end

function ZenthraDevice:drawAdditionalField(entry, line, column)
  if entry.Display == true and self.additionalItems[line] then
    drawContentCell(self, entry, self.additionalItems[line]:getCell(column))
  end
end

-- Draws the header entry whose Field is name.
function ZenthraDevice:drawField(kind, name)
  if kind ~= "header" then
    return
  end
  for column, entry in ipairs(self.deviceProfile.fields or {}) do
    if entry.Field == name then
      self:drawHeaderField(entry, column)
      return
    end
  end
end

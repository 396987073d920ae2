-- Access to the Zenthra nodes of the controller's list.
include("keltomanager/ZenthraSettings")

Zenthra = {
  ZT_LIST_ITEM_HEIGHT = 24,
  ZT_LIST_HEADER_ITEM_HEIGHT = 26,
}

-- The field table of the id-th node (1-based), or nil.
function Zenthra.getDeviceByID(id)
  return _zt_getDeviceByID(id - 1)
end

function Zenthra.getDevices()
  local devices = {}
  for id = 1, Zenthra.getDeviceCount() do
    devices[#devices + 1] = Zenthra.getDeviceByID(id)
  end
  return devices
end

function Zenthra.getDeviceCount()
  return _zt_getDeviceCount()
end

-- The node's configuration field as it is (a text exactly as the node sent it); nil when the
-- node has no such field or node is not a node.
function Zenthra.getProperty(node, name)
  if type(node) ~= "userdata" then
    return nil
  end
  return _zt_getDeviceByPointer_prop(node, name)
end

local function lowerText(v)
  if type(v) == "string" then
    return string.lower(v)
  end
  return ""
end

-- The model text of a node's header. The fourth argument is not used.
function Zenthra.decodeDeviceType(deviceType, class, defaultName, _, isLedNode)
  if isLedNode then
    return defaultName
  end
  local name = lowerText(defaultName)
  local prefix = "Zenthra "
  if string.find(name, "kelto solo", 1, true) then
    return "Kelto Solo"
  elseif string.find(name, "kelto arc", 1, true) then
    prefix = "Kelto Arc "
  elseif string.find(name, "kelto bay", 1, true) then
    prefix = "Kelto Bay "
  elseif string.find(name, "quadrin node 1x6", 1, true) then
    return "Quadrin Node 1x6"
  end
  if string.find(lowerText(class), "lite", 1, true) then
    return prefix .. "Lite"
  end
  local text = lowerText(deviceType)
  local universes, outputs = string.match(text, "(%d+)u(%d+)[io]")
  if universes then
    return prefix .. universes .. outputs
  end
  local number = string.match(text, "%d+")
  if number then
    return prefix .. number
  end
  return deviceType
end

function Zenthra.configureListItem(row)
end

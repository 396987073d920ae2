-- Byte, address and table helpers. Byte tables are 1-based arrays of byte values, as the host
-- hands out a node's byte fields.
Utils = {}

function Utils.IPToString(v, reverse)
  local bytes
  if type(v) == "table" then
    bytes = v
  else
    local n = v or 0
    bytes = { n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF, (n >> 24) & 0xFF }
  end
  if reverse then
    table.reverse(bytes)
  end
  return string.format("%d.%d.%d.%d", bytes[1], bytes[2], bytes[3], bytes[4])
end

function Utils.MACToString(arr, reverse)
  if reverse then
    table.reverse(arr)
  end
  return string.format("%02X:%02X:%02X:%02X:%02X:%02X", arr[1], arr[2], arr[3], arr[4], arr[5], arr[6])
end

-- The digit runs of an address text such as 10.0.0.1, or nil when it does not hold four digit
-- runs separated by single characters.
function Utils.StringToIP(text)
  if type(text) ~= "string" or not string.find(text, "%d+[^%d]%d+[^%d]%d+[^%d]%d+") then
    return nil
  end
  local runs = {}
  for run in string.gmatch(text, "%d+") do
    runs[#runs + 1] = run
  end
  return runs
end

function Utils.trim_ends(text)
  if text == nil then
    return nil
  end
  return string.sub(text, 2, -2)
end

function Utils.trim_ends_safe(text)
  return Utils.trim_ends(text) or ""
end

function Utils.tableContains(t, v)
  for _, value in pairs(t) do
    if value == v then
      return true
    end
  end
  return false
end

function Utils.tableContainsDifferent(t)
  for _, value in pairs(t) do
    if value ~= t[1] then
      return true
    end
  end
  return false
end

function Utils.findSubkeyInTable(t, key, value)
  for i, entry in pairs(t) do
    if type(entry) == "table" and entry[key] == value then
      return i, entry
    end
  end
  return false, nil
end

-- The readers run their arithmetic in protected mode: a missing element (or table) reads 0.
local function shortAt(t, lo, hi)
  return t[lo] + 256 * t[hi]
end

local function intAt(t, b0, b1, b2, b3)
  return t[b0] + 256 * t[b1] + 65536 * t[b2] + 16777216 * t[b3]
end

local function protected(f, ...)
  local ok, value = pcall(f, ...)
  if ok then
    return value
  end
  return 0
end

function Utils.access_short(t, i)
  return protected(shortAt, t, 2 * i - 1, 2 * i)
end

function Utils.access_short_unaligned(t, i)
  return protected(shortAt, t, i, i + 1)
end

function Utils.access_short_unaligned_hton(t, i)
  return protected(shortAt, t, i + 1, i)
end

function Utils.access_int(t, i)
  return protected(intAt, t, 4 * i - 3, 4 * i - 2, 4 * i - 1, 4 * i)
end

function Utils.access_int_unaligned(t, i)
  return protected(intAt, t, i, i + 1, i + 2, i + 3)
end

function Utils.access_int_unaligned_hton(t, i)
  return protected(intAt, t, i + 3, i + 2, i + 1, i)
end

function Utils.HTONS(n)
  return ((n & 0xFF) << 8) | ((n >> 8) & 0xFF)
end

-- The host keeps the low 8 bits of each element when it writes the table.
function Utils.write_short(t, i, v)
  t[2 * i - 1] = v
  t[2 * i] = v >> 8
end

-- Characters from arr[start + 1] on, at most max of them, up to the first 0 or gap.
function Utils.ArrayToString(arr, start, max)
  local chars = {}
  for i = start + 1, start + max do
    local b = arr[i]
    if b == nil or b == 0 then
      break
    end
    chars[#chars + 1] = string.char(b)
  end
  return table.concat(chars)
end

-- The text's bytes, with element min(n + 1, 32) set to 0 (a name slot holds 32 bytes).
function Utils.StringToArray(text)
  local arr = { string.byte(text, 1, -1) }
  arr[math.min(#text + 1, 32)] = 0
  return arr
end

local function numberIn(text)
  return math.tointeger(tonumber(text or "0") or 0) or 0
end

function Utils.StringToShort(text)
  local n = numberIn(text)
  return { (n >> 8) & 0xFF, n & 0xFF }
end

function Utils.StringToLong(text)
  local n = numberIn(text)
  return { (n >> 24) & 0xFF, (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF }
end

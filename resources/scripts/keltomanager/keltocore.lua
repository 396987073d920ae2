-- The core library: every script state runs it before the script's own file. It defines the
-- shared helpers and includes the rest of keltomanager/.

include("keltomanager/TableUtils")
include("keltomanager/Color")

-- Runs a text typed into the Lua console. A text that does not compile leaves nothing to
-- call, and the call's failure is what the console reports.
function exec(text)
  local chunk = load(" " .. text)
  chunk()
end

function count_keys(t)
  local n = 0
  for _ in pairs(t) do
    n = n + 1
  end
  return n
end

-- The arguments as text joined by blanks; nil arguments are left out.
local function joinPresent(...)
  local parts = {}
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    if v ~= nil then
      parts[#parts + 1] = tostring(v)
    end
  end
  return table.concat(parts, " ")
end

local function logPrefix()
  return "[" .. tostring(__scriptname) .. "]: "
end

function print(...)
  _print(logPrefix() .. joinPresent(...))
end

-- Logs at critical level and returns: scripts that call error go on.
function error(...)
  _error(logPrefix() .. joinPresent(...))
end

-- a squared b times (a to the power 2 to the b); a for b < 1.
function pow(a, b)
  local result = a
  for _ = 1, b do
    result = result * result
  end
  return result
end

function msgbox(...)
  local parts = {}
  for i = 1, select("#", ...) do
    parts[#parts + 1] = tostring((select(i, ...)))
  end
  _msgbox(__scriptname, table.concat(parts, " "))
end

-- The compiled chunk of a script file, or nil and the compiler's message.
function _loadString(path)
  local text = _readString(path)
  if text == nil then
    return nil, "no such script file: " .. tostring(path)
  end
  return load(text, "=" .. tostring(path))
end

function table.reverse(arr)
  local i, j = 1, #arr
  while i < j do
    arr[i], arr[j] = arr[j], arr[i]
    i = i + 1
    j = j - 1
  end
end

-- A readable label from an identifier: DMX_START_ADDRESS gives "DMX Start Address".
local englishReplacements = {
  { "Rdm", "RDM" },
  { "Dmx", "DMX" },
  { "%sOf%s", " of " },
  { "%sAnd%s", " and " },
  { "%sAt%s", " at " },
  { "%sAc%s", " AC " },
  { "%sDc%s", " DC " },
  { "%sCs%s", " CS " },
  { "%sId%s", " ID " },
  { "%sId", " ID" },
  { "%sPid", " PID" },
}

function Englishify(text)
  if text == nil then
    return "str error"
  end
  local words = string.gsub(string.lower(text), "_", " ")
  -- The first character and every character after a blank in upper case.
  local label = string.upper(string.sub(words, 1, 1)) .. string.sub(words, 2)
  label = string.gsub(label, "%f[^ ].", string.upper)
  for _, r in ipairs(englishReplacements) do
    label = string.gsub(label, r[1], r[2])
  end
  return label
end

-- Functions run later, for code typed into the Lua console. A task is {function, arguments}
-- with its due time in Timer; repeating tasks also carry Rep, Period and task_id.
TaskManager = {}
TaskManager.__index = TaskManager

local lastTaskId = 0

function TaskManager.new()
  return setmetatable({ Tasks = {}, time = 0 }, TaskManager)
end

function TaskManager:Queue(f, args, delay)
  local task = { f, args or {} }
  task.Timer = self.time + (delay or 0)
  self.Tasks[#self.Tasks + 1] = task
end

function TaskManager:RepQueue(f, args, period)
  lastTaskId = lastTaskId + 1
  local task = { f, args or {} }
  task.Timer = self.time + period
  task.Rep = true
  task.Period = period
  task.task_id = lastTaskId
  self.Tasks[#self.Tasks + 1] = task
  return lastTaskId
end

function TaskManager:RemoveTask(id)
  for i, task in ipairs(self.Tasks) do
    if task.task_id == id then
      table.remove(self.Tasks, i)
      return
    end
  end
end

local function indexOf(list, item)
  for i, v in ipairs(list) do
    if v == item then
      return i
    end
  end
  return nil
end

-- Runs what is due. The tasks present at the start are visited once each, even when a task
-- adds or removes tasks while it runs; a finished one-shot task is removed by moving the last
-- task into its place.
function TaskManager:process(now)
  self.time = now
  local pending = basic_copy_table(self.Tasks)
  for _, task in ipairs(pending) do
    if indexOf(self.Tasks, task) then
      if task.Rep then
        if now > task.Timer then
          task.Timer = now + task.Period
          task[1](table.unpack(task[2] or {}))
        end
      elseif task.Timer == nil or now > task.Timer then
        task[1](table.unpack(task[2] or {}))
        local at = indexOf(self.Tasks, task)
        if at then
          self.Tasks[at] = self.Tasks[#self.Tasks]
          self.Tasks[#self.Tasks] = nil
        end
      end
    end
  end
end

include("keltomanager/core/Resource")
include("keltomanager/core/Utils")
include("keltomanager/core/Zenthra")
include("keltomanager/core/ModularListItemCell")
include("keltomanager/core/ModularListItem")
include("keltomanager/core/ModularList")
include("keltomanager/core/ZenthraDevice")

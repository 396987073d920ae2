-- Device profiles: per node class, the cells of a node's rows, their editors and the small
-- pieces of Lua code that draw a cell (DrawAction) and apply an edit (EditExec).
--
-- Node names and types come from anyone on the network, so a node's values never become code:
-- every code text of a profile is compiled once, when the profile is loaded, in an
-- environment without io, os, package, debug, load and dofile. Its directives are resolved
-- then too: "loadstring:[expression]" is replaced by the expression's value, computed from the
-- profile's own text alone, and "prop:[Name]" / "prop:[raw:Name]" become reads of the node's
-- field Name at run time, as data: the value itself, or for raw a table's elements as a list.

DevProfiles = {
  dmx_nodes = { base_profiles = {} },
  led_nodes = { base_profiles = {} },
  eth_switches = { base_profiles = {} },
  __loaded = {},
}

local profileFolder = "device/device_profiles/"

-- What profile code may reach. Library tables are copies, so profile code cannot change the
-- state's own.
local allowedGlobals = {
  "assert", "ipairs", "next", "pairs", "pcall", "rawequal", "rawlen", "select", "tonumber", "tostring", "type",
  "xpcall", "print", "error", "msgbox", "pow", "count_keys", "Englishify", "deep_copy_table", "basic_copy_table",
  "merge_tables", "Colors", "Utils", "Zenthra", "TextAlignment", "GetSystemTime",
}
local allowedLibraries = { "string", "table", "math", "utf8" }
local allowedHostPrefixes = { "_zt_", "_ml_", "_dlgl_", "_net_" }

local sandboxGlobals

local function unpackValue(v)
  if type(v) == "table" then
    return table.unpack(v)
  end
  return v
end

local function sandbox()
  if sandboxGlobals then
    return sandboxGlobals
  end
  local globals = {}
  for _, name in ipairs(allowedGlobals) do
    globals[name] = _G[name]
  end
  for _, name in ipairs(allowedLibraries) do
    globals[name] = basic_copy_table(_G[name])
  end
  for name, value in pairs(_G) do
    if type(name) == "string" and type(value) == "function" then
      for _, prefix in ipairs(allowedHostPrefixes) do
        if string.sub(name, 1, #prefix) == prefix then
          globals[name] = value
        end
      end
    end
  end
  globals.__kelto_unpack = unpackValue
  sandboxGlobals = globals
  return sandboxGlobals
end

-- A fresh environment for one chunk: its globals (args above all) are its own, so a chunk that
-- runs inside another (an edit redraws the node) does not overwrite the outer one's args.
local function newEnvironment()
  return setmetatable({}, { __index = sandbox() })
end

-- "prop:[Name]" and "prop:[raw:Name]" as reads of the node's field at run time. A name is raw
-- when its last occurrence says so; "raw:" is removed from the whole text.
function process_prop_commands(text, _)
  if not string.find(text, "prop:%b[]") then
    return text
  end
  local rawNames = {}
  for inner in string.gmatch(text, "prop:(%b[])") do
    local content = string.sub(inner, 2, -2)
    local name = string.gsub(content, "raw:", "")
    rawNames[name] = string.find(content, "raw:", 1, true) ~= nil
  end
  text = string.gsub(text, "raw:", "")
  return (string.gsub(text, "prop:(%b[])", function(inner)
    local name = string.sub(inner, 2, -2)
    local read = string.format("args.device.prop[%q]", name)
    if rawNames[name] then
      return "__kelto_unpack(" .. read .. ")"
    end
    return "(" .. read .. ")"
  end))
end

-- "loadstring:[expression]" replaced by the expression's value (a text or number), evaluated
-- now in the profile environment. An expression that fails or gives another value stays as it
-- is, and the code then fails to compile.
function process_loadstring_commands(text)
  if not string.find(text, "loadstring:%b[]") then
    return text
  end
  return (string.gsub(text, "loadstring:(%b[])", function(inner)
    local chunk = load("return " .. string.sub(inner, 2, -2), "=loadstring", "t", newEnvironment())
    if not chunk then
      return nil
    end
    local ok, value = pcall(chunk)
    if ok and (type(value) == "string" or type(value) == "number") then
      return tostring(value)
    end
    return nil
  end))
end

DeviceProfile = {
  processPropCommands = process_prop_commands,
  processLoadstringCommands = process_loadstring_commands,
}

-- A profile code text, compiled: {run = function or nil, code = the processed text, error =
-- the compiler's message or nil}. The chunk's first statement puts its argument into `args`.
function DeviceProfile.compile(text, chunkName)
  local code = process_prop_commands(process_loadstring_commands(text or ""), nil)
  local run, message = load("args = ...; " .. code, "=" .. chunkName, "t", newEnvironment())
  return { run = run, code = code, error = message }
end

local codeKeys = { "DrawAction", "EditExec" }

local function compileEntry(entry, where)
  if type(entry) ~= "table" then
    return
  end
  local compiled = {}
  for _, key in ipairs(codeKeys) do
    if type(entry[key]) == "string" and entry[key] ~= "" then
      compiled[key] = DeviceProfile.compile(entry[key], where .. " " .. key)
    end
  end
  entry.__code = compiled
end

local function compileColumns(columns, profileName, key)
  if type(columns) ~= "table" then
    return
  end
  for c, column in pairs(columns) do
    if type(column) == "table" then
      for r, entry in pairs(column) do
        compileEntry(entry, string.format("%s %s[%s][%s]", profileName, key, tostring(c), tostring(r)))
      end
    end
  end
end

-- Compiles every code text of a loaded profile into its entries (entry.__code) and the profile
-- (profile.__PostExec).
local function compileProfile(profile, profileName)
  if type(profile.fields) == "table" then
    for i, entry in pairs(profile.fields) do
      compileEntry(entry, string.format("%s fields[%s]", profileName, tostring(i)))
    end
  end
  compileColumns(profile.dynamic_fields, profileName, "dynamic_fields")
  compileColumns(profile.additional_fields, profileName, "additional_fields")
  if type(profile.PostExec) == "string" and profile.PostExec ~= "" then
    profile.__PostExec = DeviceProfile.compile(profile.PostExec, profileName .. " PostExec")
  end
end

-- The table a profile file returns ({} when it returns nothing), or nil when it fails.
local function readProfileFile(path)
  local text = Resource.readString(path)
  if text == nil then
    error("Device profile", path, "cannot be read")
    return nil
  end
  local chunk, message = load(text, "=" .. path, "t", newEnvironment())
  if not chunk then
    error("Device profile", path, "does not compile:", message)
    return nil
  end
  local ok, result = pcall(chunk)
  if not ok then
    error("Device profile", path, "failed:", result)
    return nil
  end
  if type(result) ~= "table" then
    return {}
  end
  return result
end

local function profileName(file)
  return (string.gsub(file, "%.lua$", ""))
end

local function readBaseProfiles(group, baseFolder, baseFiles)
  for _, file in ipairs(baseFiles) do
    local profile = readProfileFile(baseFolder .. "/" .. file)
    if profile then
      group.base_profiles[profileName(file)] = profile
    end
  end
end

function loadDeviceProfiles(groupName)
  local folder = profileFolder .. groupName
  if not Resource.folderExists(folder) then
    error("Device profile group", groupName, "does not exist")
    return
  end
  if DevProfiles.__loaded[groupName] then
    print("Device profile group", groupName, "already loaded")
    return
  end
  DevProfiles.__loaded[groupName] = true
  local group = DevProfiles[groupName]
  if group == nil then
    group = { base_profiles = {} }
    DevProfiles[groupName] = group
  end

  print("Loading", groupName, "profiles")
  local baseFolder = folder .. "/base"
  local baseFiles = Resource.getFilesInFolder(baseFolder)
  local files = Resource.getFilesInFolder(folder)
  if #baseFiles == 0 and #files == 0 then
    print("\tprofile group", groupName, "is empty")
    return
  end
  print("Base profiles:   ", #baseFiles)
  print("Device profiles: ", #files)

  for _, file in ipairs(baseFiles) do
    print("\tLoading base profile", "[" .. profileName(file) .. "]")
  end
  readBaseProfiles(group, baseFolder, baseFiles)

  for _, file in ipairs(files) do
    local name = profileName(file)
    -- Every model is laid over its base as the base file has it.
    readBaseProfiles(group, baseFolder, baseFiles)
    print("\tLoading profile", "[" .. name .. "]")
    local profile = readProfileFile(folder .. "/" .. file)
    if profile then
      if profile.base ~= nil then
        local base = group.base_profiles[profile.base]
        if base == nil then
          error("Device profile", "[" .. name .. "]", "names the missing base profile", "[" .. tostring(profile.base) .. "]")
        else
          print("\t\t- Copying base profile " .. "[" .. profile.base .. "]", "to", "[" .. name .. "]")
          profile = merge_tables(deep_copy_table(base), profile)
          group.base_profiles[name] = profile
        end
      end
      compileProfile(profile, name)
      group[name] = profile
    end
  end
  print("")
end

-- Loads the groups a main script's arguments name: "load_profiles:" followed by group names
-- separated by "|"; a name beginning with "!" is left out.
function loadProfileGroups(...)
  for i = 1, select("#", ...) do
    local argument = select(i, ...)
    if type(argument) == "string" and string.sub(argument, 1, 14) == "load_profiles:" then
      for group in string.gmatch(string.sub(argument, 15), "[^|]+") do
        if string.sub(group, 1, 1) ~= "!" then
          loadDeviceProfiles(group)
        end
      end
    end
  end
end

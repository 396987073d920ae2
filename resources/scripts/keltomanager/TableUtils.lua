-- Copying and merging of plain tables (device profiles, argument tables).

-- t itself when it is not a table; otherwise a copy of every key, table values copied the
-- same way, with t's metatable (shared, not copied) on the copy.
function deep_copy_table(t)
  if type(t) ~= "table" then
    return t
  end
  local copy = {}
  for k, v in pairs(t) do
    copy[k] = deep_copy_table(v)
  end
  return setmetatable(copy, getmetatable(t))
end

-- The same one level deep: values are copied by reference.
function basic_copy_table(t)
  if type(t) ~= "table" then
    return t
  end
  local copy = {}
  for k, v in pairs(t) do
    copy[k] = v
  end
  return setmetatable(copy, getmetatable(t))
end

-- t2 laid over t1, recursively where both hold tables under a key; t2's values win. Returns t1.
function merge_tables(t1, t2)
  for k, v in pairs(t2) do
    if type(v) == "table" and type(t1[k]) == "table" then
      merge_tables(t1[k], v)
    else
      t1[k] = v
    end
  end
  return t1
end

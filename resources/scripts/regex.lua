-- Text helpers the host calls for other parts of the program. Patterns are Lua patterns,
-- not regular expressions.

-- The captures of pattern in source (the whole match when the pattern has none), as an
-- array; empty when it does not match.
function match(source, pattern)
  return { string.match(source, pattern) }
end

-- A readable label from an identifier: DMX_START_ADDRESS gives "DMX Start Address".
function englishify(text)
  if text == nil then
    return "str error"
  end

  local words = string.gsub(string.lower(text), "_", " ")
  local letters = {}
  local startsWord = true
  for c in string.gmatch(words, ".") do
    if startsWord then
      c = string.upper(c)
    end
    startsWord = (c == " ")
    letters[#letters + 1] = c
  end
  local label = table.concat(letters)

  local replacements = {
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
  for _, r in ipairs(replacements) do
    label = string.gsub(label, r[1], r[2])
  end
  return label
end

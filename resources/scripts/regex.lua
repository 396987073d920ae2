-- Text helpers the host calls for other parts of the program. Patterns are Lua patterns,
-- not regular expressions.

-- The captures of pattern in source (the whole match when the pattern has none), as an
-- array; empty when it does not match.
function match(source, pattern)
  return { string.match(source, pattern) }
end

-- A readable label from an identifier; the core library's Englishify.
function englishify(text)
  return Englishify(text)
end

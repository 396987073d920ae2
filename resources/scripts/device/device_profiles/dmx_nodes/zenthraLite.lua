-- Zenthra Lite: the base profile as it is.
return { base = "zenthra", SplitPortLayout = false }

-- Zenthra T4: the base profile as it is.
return { base = "zenthra", SplitPortLayout = false }

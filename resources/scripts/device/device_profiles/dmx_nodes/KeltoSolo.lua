-- Kelto Solo: takes Art-Net and sACN at once as a third protocol choice.
return {
  base = "zenthra",
  SplitPortLayout = false,
  dynamic_fields = { [5] = { [1] = { Type = "combo:ArtNet,sACN,ArtNet and sACN" } } },
}

-- Zenthra D6: takes Art-Net and sACN at once as a third protocol choice; ports in two rows.
return {
  base = "zenthra",
  SplitPortLayout = true,
  dynamic_fields = { [5] = { [1] = { Type = "combo:ArtNet,sACN,ArtNet and sACN" } } },
}

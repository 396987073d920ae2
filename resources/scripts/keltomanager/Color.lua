-- Colours the device scripts share, as {r, g, b}.
Colors = {
  RDM_OFF = { 45, 45, 45 },
  RDM_ON = { 0, 142, 21 },
  DIR_IN = { 16, 51, 209 },
  DIR_OUT = { 201, 120, 0 },
  sACN = { 228, 207, 0 },
  ArtNet = { 220, 40, 255 },
  ArtNetsACN = { 0, 240, 0 },
}

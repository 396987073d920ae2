-- Colours the device scripts share, as {r, g, b}.
Colors = {
  RDM_OFF = { 45, 45, 45 },
  RDM_ON = { 0, 142, 21 },
  DIR_IN = { 16, 51, 209 },
  DIR_OUT = { 201, 120, 0 },
  sACN = { 228, 207, 0 },
  ArtNet = { 220, 40, 255 },
  ArtNetsACN = { 0, 240, 0 },
  -- Port boxes of the device list: not selected, and a port without universe under sACN.
  PORT_IDLE = { 200, 200, 200 },
  PORT_WARNING = { 255, 160, 0 },
  -- Label texts of the device list and its side panel.
  LABEL = { 255, 241, 186 },
}

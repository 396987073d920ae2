-- The port side panel's own script. The panel's rows are built and kept by main_deviceList;
-- this state only loads the device profiles and takes the broadcast events.
include("device/device_profile")

function main(...)
  print("DeviceListSidePanel script loaded")
  loadProfileGroups(...)
end

function init()
end

function EventHandler(event, ...)
end

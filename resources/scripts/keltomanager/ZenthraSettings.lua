-- The numbers that Zenthra T4 and Zenthra T16 nodes carry as the first digit run of their
-- "DEVICE_TYPE" text. No other model's type text starts with them. They are settings of the
-- scripts: change them here, and only here, to match the nodes' firmware (the node simulator
-- of the tests reads them from this file too).
zenthraT4TypeNumber = 9104
zenthraT16TypeNumber = 9116

-- The Art-Net list's script. The RDM device list is built by the program itself, so the
-- Art-Net, RDM and list events sent here have no effect.

function main(...)
end

function init()
end

function EventHandler(event, ...)
end

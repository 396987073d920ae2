-- Minimal entry points only; replaced by the full script.

function main(arguments)
end

function init()
end

function EventHandler(event, ...)
end

-- One cell of a script-built list row. Setters return the cell, so calls chain.
ModularListItemCell = {}
ModularListItemCell.__index = ModularListItemCell
setmetatable(ModularListItemCell, { __call = function(_, ...) return ModularListItemCell.new(...) end })

-- column is 0-based, as the host takes it.
function ModularListItemCell.new(list, item, column)
  return setmetatable({ list = list, parent = item, column = column, data = {} }, ModularListItemCell)
end

function ModularListItemCell:setText(text)
  _ml_setItemColumnText(self.list.name, self.parent.ptr, self.column, text)
  return self
end

function ModularListItemCell:setTextColor(colour)
  _ml_setItemColumnTextColor(self.list.name, self.parent.ptr, self.column, colour[1] or 0, colour[2] or 0, colour[3] or 0)
  return self
end

function ModularListItemCell:setBackgroundColor(colour)
  _ml_setItemColumnTextBackgroundColor(self.list.name, self.parent.ptr, self.column, colour[1] or 0, colour[2] or 0,
    colour[3] or 0)
  return self
end

-- s: {bold = boolean, italic = boolean, pt = point size}
function ModularListItemCell:setTextStyle(s)
  local style = (s.bold and 1 or 0) + (s.italic and 2 or 0) + ((s.pt or 0) << 8)
  _ml_setItemColumnTextStyle(self.list.name, self.parent.ptr, self.column, style)
  return self
end

function ModularListItemCell:setIcon(name)
  _ml_setItemIcon(self.list.name, self.parent.ptr, self.column, name)
  return self
end

function ModularListItemCell:setIconSize(w, h)
  _ml_setItemIconSize(self.list.name, self.parent.ptr, self.column, w, h)
  return self
end

-- Sent unless the cache already holds this same true value: redrawing a cell does not send
-- its unchanged editor keys again.
function ModularListItemCell:setData(key, value)
  local cached = self.data[key]
  if cached and cached == value then
    return self
  end
  _ml_setItemData(self.list.name, self.parent.ptr, self.column, key, value)
  self.data[key] = value
  return self
end

-- What this object last wrote under key; the cell itself is not read.
function ModularListItemCell:getData(key)
  return self.data[key]
end

function ModularListItemCell:setTextAlignment(a)
  _ml_setItemTextAlignment(self.list.name, self.parent.ptr, self.column, a)
  return self
end

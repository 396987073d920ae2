-- A script-built list, addressed by the name it was registered under.

-- Qt's alignment flags.
TextAlignment = {
  AlignLeft = 0x0001,
  AlignLeading = 0x0001,
  AlignRight = 0x0002,
  AlignTrailing = 0x0002,
  AlignHCenter = 0x0004,
  AlignJustify = 0x0008,
  AlignAbsolute = 0x0010,
  AlignTop = 0x0020,
  AlignBottom = 0x0040,
  AlignVCenter = 0x0080,
  AlignBaseline = 0x0100,
}
TextAlignment.AlignCenter = TextAlignment.AlignVCenter | TextAlignment.AlignHCenter
TextAlignment.AlignCenterRight = TextAlignment.AlignVCenter | TextAlignment.AlignRight
TextAlignment.AlignCenterLeft = TextAlignment.AlignVCenter | TextAlignment.AlignLeft

ModularList = {}
ModularList.__index = ModularList
setmetatable(ModularList, { __call = function(_, name) return ModularList.new(name) end })

function ModularList.new(name)
  return setmetatable({ name = name, items = {}, columnSizes = {}, defaultHeight = 24 }, ModularList)
end

function ModularList:setColumnCount(n)
  _ml_setColumnCount(self.name, n)
  return self
end

-- c is 1-based.
function ModularList:setColumnSize(c, w)
  self.columnSizes[c] = w
  _ml_setColumnSize(self.name, c - 1, w)
  return self
end

-- c is 1-based. The picture is ":/img/" .. name .. ".png".
function ModularList:setItemImage(row, c, name)
  _ml_setColumnImage(self.name, row.ptr, c - 1, name)
  return self
end

function ModularList:setItemImageColor(row, c, name, r, g, b)
  _ml_setColumnImageColor(self.name, row.ptr, c - 1, name, r, g, b)
  return self
end

local function reapplyColumnSizes(list)
  local c = 1
  while list.columnSizes[c] do
    _ml_setColumnSize(list.name, c - 1, list.columnSizes[c])
    c = c + 1
  end
end

function ModularList:AddItem()
  reapplyColumnSizes(self)
  local item = ModularListItem.new(self, nil)
  self.items[#self.items + 1] = item
  return item
end

function ModularList:AddItem_zt(node)
  reapplyColumnSizes(self)
  local item = ModularListItem.new_zt(self, nil, node)
  self.items[#self.items + 1] = item
  return item
end

function ModularList:setDefaultHeight(h)
  self.defaultHeight = h
  return self
end

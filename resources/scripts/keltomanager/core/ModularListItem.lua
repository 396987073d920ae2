-- One row of a script-built list, with its child rows and its cell objects.
ModularListItem = {}
ModularListItem.__index = ModularListItem
setmetatable(ModularListItem, { __call = function(_, ...) return ModularListItem.new_zt(...) end })

local function hasParent(parent)
  return parent ~= nil and parent ~= 0
end

local function make(list, parent, ptr)
  local item = setmetatable({ list = list, subItems = {}, cells = {}, ptr = ptr }, ModularListItem)
  if hasParent(parent) then
    item.parent = parent
    parent.subItems[#parent.subItems + 1] = item
  end
  item:setHeight(list.defaultHeight)
  return item
end

local function parentRow(parent)
  if hasParent(parent) then
    return parent.ptr
  end
  return nil
end

function ModularListItem.new(list, parent)
  return make(list, parent, _ml_createItem(list.name, parentRow(parent)))
end

-- A row bound to a Zenthra node (its context menu finds the node through it).
function ModularListItem.new_zt(list, parent, node)
  if node == nil then
    return ModularListItem.new(list, parent)
  end
  return make(list, parent, _ml_createItem_zt(list.name, parentRow(parent), node))
end

function ModularListItem:AddItem()
  return ModularListItem.new(self.list, self)
end

function ModularListItem:setHeight(h)
  _ml_setItemHeight(self.list.name, self.ptr, h)
  return self
end

function ModularListItem:delete()
  return _ml_deleteItem(self.list.name, self.ptr)
end

-- The cell of 1-based column n, made on first use; the list grows to n columns if it has fewer.
function ModularListItem:getCell(n)
  local cell = self.cells[n - 1]
  if cell then
    return cell
  end
  local count = _ml_getColumnCount(self.list.name)
  if count ~= nil and n > count then
    self.list:setColumnCount(n)
  end
  cell = ModularListItemCell.new(self.list, self, n - 1)
  self.cells[n - 1] = cell
  return cell
end

#pragma once

namespace KeltoTest {

// Lua text that replaces the list and port-view host functions of a state with recorders, so
// scripts draw into plain tables. Rows are tables ({id, list, parent, cells, hidden, ...}),
// port views tables of ports. `ui.cell (row, column)` gives a 0-based column's record
// ({text, color "r,g,b", icon, style, image, data}); `ui.calls` counts every call by name.
// Install it before the device profiles load: their code keeps the functions it saw then.
inline const char* const kListRecorder = R"LUA(
ui = { rows = {}, views = {}, columns = {}, calls = {} }

local function count(name)
  ui.calls[name] = (ui.calls[name] or 0) + 1
end

function ui.cell(row, column)
  local cell = row.cells[column]
  if cell == nil then
    cell = { data = {} }
    row.cells[column] = cell
  end
  return cell
end

local function colour(r, g, b)
  return string.format("%d,%d,%d", r, g, b)
end

local function newRow(list, parent)
  local row = { id = #ui.rows + 1, list = list, parent = parent, cells = {}, children = {} }
  ui.rows[#ui.rows + 1] = row
  if parent then
    parent.children[#parent.children + 1] = row
  end
  return row
end

function _ml_createItem(list, parent) count("_ml_createItem") return newRow(list, parent) end
function _ml_createItem_zt(list, parent, node)
  count("_ml_createItem_zt")
  local row = newRow(list, parent)
  row.node = node
  return row
end
function _ml_deleteItem(list, row) count("_ml_deleteItem") row.deleted = true return true end
function _ml_setColumnCount(list, n) count("_ml_setColumnCount") ui.columns[list] = n end
function _ml_getColumnCount(list) return ui.columns[list] or 6 end
function _ml_setColumnSize(list, column, width) count("_ml_setColumnSize") end
function _ml_getItemCount(list, parent) return 0 end
function _ml_setItemHeight(list, row, height) count("_ml_setItemHeight") row.height = height end
function _ml_setItemColumnText(list, row, column, text) count("_ml_setItemColumnText") ui.cell(row, column).text = text return true end
function _ml_getItemColumnText(list, row, column) return ui.cell(row, column).text or "" end
function _ml_setItemColumnTextColor(list, row, column, r, g, b)
  count("_ml_setItemColumnTextColor")
  ui.cell(row, column).color = colour(r, g, b)
  return true
end
function _ml_setItemColumnTextBackgroundColor(list, row, column, r, g, b)
  ui.cell(row, column).background = colour(r, g, b)
  return true
end
function _ml_setItemColumnTextStyle(list, row, column, style) count("_ml_setItemColumnTextStyle") ui.cell(row, column).style = style return true end
function _ml_setItemIcon(list, row, column, name) count("_ml_setItemIcon") ui.cell(row, column).icon = name end
function _ml_setItemIconSize(list, row, column, w, h) end
function _ml_setItemData(list, row, column, key, value) count("_ml_setItemData") ui.cell(row, column).data[key] = value end
function _ml_setItemTextAlignment(list, row, column, a) count("_ml_setItemTextAlignment") ui.cell(row, column).align = a end
function _ml_setItemSelected(list, row, selected) end
function _ml_expand(row) row.expanded = true end
function _ml_setHidden(row, hidden) count("_ml_setHidden") row.hidden = hidden end
function _ml_isExpanded(list, row) return row.expanded == true end
function _ml_setColumnImage(list, row, column, name) count("_ml_setColumnImage") ui.cell(row, column).image = name return true end
function _ml_setColumnImageColor(list, row, column, name, r, g, b)
  count("_ml_setColumnImageColor")
  local cell = ui.cell(row, column)
  cell.image = name
  cell.imageColor = colour(r, g, b)
  return true
end

local function port(view, number)
  local p = view.ports[number]
  if p == nil then
    p = {}
    view.ports[number] = p
  end
  return p
end

function _dlgl_createPortView(list, row, layout)
  count("_dlgl_createPortView")
  local view = { row = row, layout = layout, ports = {} }
  ui.views[#ui.views + 1] = view
  return view
end
function _dlgl_setPortViewSize(list, view, w, h, layout) view.width, view.height = w, h return true end
function _dlgl_setPortBoxColor(list, view, n, r, g, b) count("_dlgl_setPortBoxColor") port(view, n).box = colour(r, g, b) return true end
function _dlgl_setPortUni(list, view, n, universe) count("_dlgl_setPortUni") port(view, n).universe = universe return true end
function _dlgl_setPortDevCount(list, view, n, c) count("_dlgl_setPortDevCount") port(view, n).count = c return true end
function _dlgl_setDir(list, view, n, input) count("_dlgl_setDir") port(view, n).input = input end
function _dlgl_setDirHighlight(list, view, n, active) count("_dlgl_setDirHighlight") port(view, n).highlight = active end
function _dlgl_setAddress(list, view, n, address)
  count("_dlgl_setAddress")
  local p = port(view, n)
  p.address = address
  p.input = false
end
)LUA";

} // namespace KeltoTest

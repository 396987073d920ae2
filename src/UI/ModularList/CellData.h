#pragma once

#include <QLatin1String>
#include <QModelIndex>
#include <QTreeWidgetItem>
#include <QVariantMap>

// The data map every cell of a script-built list holds under Qt::UserRole: its keys steer the
// cell's painting, editor and push button. A cell without one reads as an empty map.
namespace KeltoManager::UI::CellData {

constexpr QLatin1String kEditField("edit_field");
constexpr QLatin1String kCanEdit("canEdit");
constexpr QLatin1String kButtonState("btn_state");
constexpr QLatin1String kEditMin("edit_field_min");
constexpr QLatin1String kEditMax("edit_field_max");
constexpr QLatin1String kComboItems("combo_items");
constexpr QLatin1String kComboIndex("combo_index");
constexpr QLatin1String kButtonData("button_data");
constexpr QLatin1String kIsButton("is_button");
constexpr QLatin1String kTextAlignment("text_alignment");
constexpr QLatin1String kCustomColor("customColor");
constexpr QLatin1String kBorderTop("borderT");
constexpr QLatin1String kBorderBottom("borderB");
constexpr QLatin1String kBorderLeft("borderL");
constexpr QLatin1String kBorderRight("borderR");
constexpr QLatin1String kBorderColor("borderC");
constexpr QLatin1String kBackground("bgC");
constexpr QLatin1String kBackground2("bgC2");
constexpr QLatin1String kDisplayLong("DisplayRole_long");
constexpr QLatin1String kDisplayString("DisplayRole_string");
constexpr QLatin1String kZenthraDevice("zenthra_device");
constexpr QLatin1String kIdentifyButton("identify_button");
constexpr QLatin1String kArtnetDeviceList("artnetDeviceList");
constexpr QLatin1String kBordersFromList("twi");

inline QVariantMap read(const QTreeWidgetItem* row, int column) { return row->data(column, Qt::UserRole).toMap(); }

inline QVariantMap read(const QModelIndex& index) { return index.data(Qt::UserRole).toMap(); }

inline void write(QTreeWidgetItem* row, int column, const QVariantMap& map) { row->setData(column, Qt::UserRole, map); }

// "btn_state" "disabled" turns off the cell's editor, its "StartEdit" and its custom colours;
// a missing key is not disabled.
inline bool isDisabled(const QVariantMap& map) { return map.value(kButtonState).toString() == QLatin1String("disabled"); }

} // namespace KeltoManager::UI::CellData

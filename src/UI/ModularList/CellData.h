#pragma once

#include <QLatin1String>
#include <QModelIndex>
#include <QTreeWidgetItem>
#include <QVariantMap>

// The data map every cell of a script-built list holds under Qt::UserRole: its keys steer the
// cell's painting, editor and push button. A cell without one reads as an empty map.
namespace KeltoManager::UI::CellData {

inline const QLatin1String kEditField("edit_field");
inline const QLatin1String kCanEdit("canEdit");
inline const QLatin1String kButtonState("btn_state");
inline const QLatin1String kEditMin("edit_field_min");
inline const QLatin1String kEditMax("edit_field_max");
inline const QLatin1String kComboItems("combo_items");
inline const QLatin1String kComboIndex("combo_index");
inline const QLatin1String kButtonData("button_data");
inline const QLatin1String kIsButton("is_button");
inline const QLatin1String kTextAlignment("text_alignment");
inline const QLatin1String kCustomColor("customColor");
inline const QLatin1String kBorderTop("borderT");
inline const QLatin1String kBorderBottom("borderB");
inline const QLatin1String kBorderLeft("borderL");
inline const QLatin1String kBorderRight("borderR");
inline const QLatin1String kBorderColor("borderC");
inline const QLatin1String kBackground("bgC");
inline const QLatin1String kBackground2("bgC2");
inline const QLatin1String kDisplayLong("DisplayRole_long");
inline const QLatin1String kDisplayString("DisplayRole_string");
inline const QLatin1String kZenthraDevice("zenthra_device");
inline const QLatin1String kRdmDevice("rdm_device");
inline const QLatin1String kIdentifyButton("identify_button");
inline const QLatin1String kArtnetDeviceList("artnetDeviceList");
inline const QLatin1String kBordersFromList("twi");

inline QVariantMap read(const QTreeWidgetItem* row, int column) { return row->data(column, Qt::UserRole).toMap(); }

inline QVariantMap read(const QModelIndex& index) { return index.data(Qt::UserRole).toMap(); }

inline void write(QTreeWidgetItem* row, int column, const QVariantMap& map) { row->setData(column, Qt::UserRole, map); }

// "btn_state" "disabled" turns off the cell's editor, its "StartEdit" and its custom colours;
// a missing key is not disabled.
inline bool isDisabled(const QVariantMap& map) { return map.value(kButtonState).toString() == QLatin1String("disabled"); }

} // namespace KeltoManager::UI::CellData

/*
 * Fills a two-column list with panels of RDM parameters and keeps the rows in step with the values
 * stored for a responder. setUp builds the rows from BuildConfigModels and records two indexes:
 * from list item to row, and from parameter ID to the rows that show it. update uses the second to
 * redraw rows, choosing text, a number field or a choice by the kind of field. writeFor uses the
 * first to turn an edit back into a parameter ID and a value, testing the field kinds in the same
 * order. Sending that value is left to the caller.
 */
#include "UI/RDM/RDMConfigPanel.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "Lua/I_Lua.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/ParameterDictionary.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/RDM/RDMListLook.h"

#include <QTreeWidget>

namespace KeltoManager::UI {
namespace {

using namespace RDMLook;

// As a row's field key this is a marker, not the name of a decoded field: the row's choices come
// from the parameter definition and its value from the stored raw byte.
const QLatin1String kEnumList("EnumList");
const QLatin1String kProductCategory("Product Category");
constexpr int kLabelColumn = 0;
constexpr int kValueColumn = 1;
constexpr int kColumnWidth = 200;

// High byte first, each in decimal: 0x0102 gives "1.2".
QString twoBytes(quint32 value) { return QStringLiteral("%1.%2").arg((value >> 8) & 0xFF).arg(value & 0xFF); }

QString fourBytes(quint32 value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((value >> 24) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

// Builds one table row. fixedInfo marks data that is shown even if the responder does not list the
// parameter, and that gets no number editor. Without a formatter, numbers appear in plain decimal.
RDMDeviceConfigRow configRow(const char* label, const char* identifier, const char* fieldKey, bool fixedInfo = false,
                             std::function<QString(quint32)> formatter = {})
{
    RDMDeviceConfigRow row;
    row.label = QString::fromLatin1(label);
    // Only the address of the dictionary's entry is kept, so the entry must stay in place for as
    // long as the row is used.
    row.definition = &RDM::FindParameterByIdentifier(QString::fromLatin1(identifier));
    row.fixedInfo = fixedInfo;
    row.fieldKey = QString::fromLatin1(fieldKey);
    row.formatter = std::move(formatter);
    return row;
}

// The largest value a number field of that size holds; 0 for sizes no editor takes.
qint64 largestOf(int size)
{
    switch (size) {
    case 1:
        return 0xFF;
    case 2:
        return 0xFFFF;
    case 4:
        // 4294967295 does not fit a 32-bit int, hence the 64-bit return type.
        return 0xFFFFFFFFLL;
    default:
        return 0;
    }
}

} // namespace

// The list is held by reference and must outlive this object.
RDMConfigPanel::RDMConfigPanel(UIModularList& list, Lua::I_Lua* lua) : list(list), lua(lua) { setUp(); }

// The position of a model in the result is its panel index, which clear() takes and which the
// panel's "refresh_model_" button carries. Rows may share a parameter: four rows of the first
// panel read DEVICE_INFO, so one answer fills them all.
QVector<RDMDeviceConfigModel> RDMConfigPanel::BuildConfigModels()
{
    RDMDeviceConfigModel info{ QStringLiteral("Device Info"),
                               {
                                   configRow("RDM Version", "DEVICE_INFO", "RDM Protocol Version", true, twoBytes),
                                   configRow("Model", "DEVICE_MODEL_DESCRIPTION", "Model Description", true),
                                   configRow("Model ID", "DEVICE_INFO", "Device Model ID", true, twoBytes),
                                   configRow("Category", "DEVICE_INFO", "Product Category", true),
                                   configRow("Software", "SOFTWARE_VERSION_LABEL", "Software Version Label"),
                                   configRow("Software ID", "DEVICE_INFO", "Software Version ID", true, fourBytes),
                                   configRow("Device Hours", "DEVICE_HOURS", "Device Hours"),
                                   configRow("Power Cycles", "DEVICE_POWER_CYCLES", "Power Cycle Count"),
                               } };
    RDMDeviceConfigModel lamp{ QStringLiteral("Lamp"),
                               {
                                   configRow("Lamp State", "LAMP_STATE", "Lamp State"),
                                   configRow("Lamp On Mode", "LAMP_ON_MODE", "Lamp On Mode"),
                                   configRow("Lamp Hours", "LAMP_HOURS", "Lamp Hours"),
                                   configRow("Lamp Strikes", "LAMP_STRIKES", "Lamp Strikes"),
                               } };
    // Four of these rows are "EnumList" choices whose stored byte is the index of the choice; only
    // the display level reads a decoded field of its own.
    RDMDeviceConfigModel config{ QStringLiteral("Config"),
                                 {
                                     configRow("Invert Display", "DISPLAY_INVERT", "EnumList"),
                                     configRow("Display Level", "DISPLAY_LEVEL", "Display Level"),
                                     configRow("Invert Pan", "PAN_INVERT", "EnumList"),
                                     configRow("Invert Tilt", "TILT_INVERT", "EnumList"),
                                     configRow("Swap Pan/Tilt", "PAN_TILT_SWAP", "EnumList"),
                                 } };
    return { info, lamp, config };
}

// Runs once, from the constructor. It appends to the views and indexes without emptying them
// first, so a second run would double every row.
void RDMConfigPanel::setUp()
{
    QTreeWidget* tree = list.tree();
    tree->setColumnCount(2);
    tree->setColumnWidth(kLabelColumn, kColumnWidth);
    tree->setColumnWidth(kValueColumn, kColumnWidth);

    panelHeader = list.createItem(nullptr);
    list.setItemColumnText(panelHeader, kLabelColumn, QStringLiteral("No Selection"));
    list.setItemColumnTextStyle(panelHeader, kLabelColumn, kText12);
    UIModularList::setItemColumnTextColor(panelHeader, kLabelColumn, noSelectionColour());
    UIModularList::setItemTextAlignment(panelHeader, kValueColumn, kAlignCentre);
    UIModularList::setItemColumnTextColor(panelHeader, kValueColumn, white());
    // The button reports this string when pressed; RDMList::ButtonPressed compares it with its own
    // constant, so both must be changed together.
    list.setItemData(panelHeader, kValueColumn, QStringLiteral("button_data"), QStringLiteral("refresh_all"));
    list.setItemData(panelHeader, kValueColumn, QStringLiteral("edit_field"), QStringLiteral("button"));
    list.setItemColumnText(panelHeader, kValueColumn, QStringLiteral("Refresh All"));
    list.setItemColumnTextStyle(panelHeader, kValueColumn, kText12);
    UIModularList::setItemHeight(panelHeader, kRowHeight);

    // From here on the models stay as they are, since views and RowRefs point into them by index.
    configModels = BuildConfigModels();
    for (int n = 0; n < configModels.size(); ++n) {
        const RDMDeviceConfigModel& model = configModels[n];
        RDMConfigPanelView view;
        view.model = n;
        view.header = list.createItem(nullptr);
        view.header->setExpanded(true);
        UIModularList::setItemTextAlignment(view.header, kLabelColumn, kAlignLeft);
        list.setItemColumnTextStyle(view.header, kLabelColumn, kText12);
        UIModularList::setItemColumnTextColor(view.header, kLabelColumn, white());
        list.setItemColumnText(view.header, kLabelColumn, model.title);
        UIModularList::setItemTextAlignment(view.header, kValueColumn, kAlignCentre);
        UIModularList::setItemColumnTextColor(view.header, kValueColumn, white());
        // The panel index follows the prefix: the "Lamp" panel, at index 1, reports
        // "refresh_model_1". RDMList reads the number back from this text.
        list.setItemData(view.header, kValueColumn, QStringLiteral("button_data"),
                         QStringLiteral("refresh_model_%1").arg(n));
        list.setItemData(view.header, kValueColumn, QStringLiteral("edit_field"), QStringLiteral("button"));
        list.setItemColumnText(view.header, kValueColumn, QStringLiteral("Refresh"));
        list.setItemColumnTextStyle(view.header, kValueColumn, kText12);

        for (int j = 0; j < model.rows.size(); ++j) {
            QTreeWidgetItem* item = list.createItem(view.header);
            view.rowItems.append(item);
            // Leads from an edited item back to its row: the item for "Lamp Hours" maps to panel
            // 1, row 2.
            rowOfItem.insert(item, RowRef{ n, j });
            // A list per parameter, because one parameter can feed several rows: DEVICE_INFO
            // collects rows 0, 2, 3 and 5 of panel 0.
            rowsOfPid[model.rows[j].pid()].append(RowRef{ n, j });
        }
        // The view has to be in the list before clear(n), which ignores indexes that are not there
        // yet. clear() also gives the new rows their labels and first look.
        panelViews.append(view);
        clear(n);
    }
}

// Used both for the first drawing and for emptying a panel later, so it sets every text, style and
// colour that update() may have changed.
void RDMConfigPanel::clear(int panelIndex)
{
    if (panelIndex < 0 || panelIndex >= panelViews.size())
        return;
    const RDMConfigPanelView& view = panelViews[panelIndex];
    const RDMDeviceConfigModel& model = configModels[view.model];
    for (int j = 0; j < view.rowItems.size(); ++j) {
        QTreeWidgetItem* item = view.rowItems[j];
        UIModularList::setItemTextAlignment(item, kLabelColumn, kAlignLeft);
        list.setItemColumnTextStyle(item, kLabelColumn, kText10);
        UIModularList::setItemColumnTextColor(item, kLabelColumn, white());
        list.setItemColumnText(item, kLabelColumn, model.rows[j].label);
        UIModularList::setItemTextAlignment(item, kValueColumn, kAlignCentre);
        list.setItemColumnTextStyle(item, kValueColumn, kText10);
        UIModularList::setItemColumnTextColor(item, kValueColumn, white());
        list.setItemColumnText(item, kValueColumn, QString());
        // Only the state goes back to disabled; the editor kind set earlier stays in the item
        // until update() sets the state to enabled again.
        list.setItemData(item, kValueColumn, QStringLiteral("btn_state"), QStringLiteral("disabled"));
        UIModularList::setItemHeight(item, kRowHeight);
    }
}

void RDMConfigPanel::clearAll()
{
    for (int n = 0; n < panelViews.size(); ++n)
        clear(n);
}

// Reads what is already in the responder's record and requests nothing. All rows bound to the
// parameter are redrawn, in whichever panels they are.
void RDMConfigPanel::update(ArtNet::ArtRdmDevice& device, const RDM::RDMDeviceModel& model, quint16 pid)
{
    // constFind adds no entry for a parameter that no row shows, as operator[] would.
    const auto refs = rowsOfPid.constFind(pid);
    if (refs == rowsOfPid.constEnd())
        return;
    for (const RowRef& ref : refs.value()) {
        const RDMDeviceConfigRow& row = configModels[ref.panel].rows[ref.row];
        QTreeWidgetItem* item = panelViews[ref.panel].rowItems[ref.row];
        // Undoes the disabled state left by clear() or by an earlier "Not Supported"; the branch
        // below sets it again where needed.
        list.setItemData(item, kValueColumn, QStringLiteral("btn_state"), QStringLiteral("enabled"));
        // Rows marked fixedInfo skip this test and show their value even when the parameter is
        // missing from the list.
        if (!model.supportedPids.contains(pid) && !row.fixedInfo) {
            list.setItemData(item, kValueColumn, QStringLiteral("btn_state"), QStringLiteral("disabled"));
            list.setItemColumnText(item, kValueColumn, QStringLiteral("Not Supported"));
            UIModularList::setItemColumnTextColor(item, kValueColumn, alertColour());
            list.setItemColumnTextStyle(item, kValueColumn, kItalic);
            continue;
        }
        // A row shown as not supported before looks like a value row again.
        UIModularList::setItemColumnTextColor(item, kValueColumn, white());
        list.setItemColumnTextStyle(item, kValueColumn, kText10);
        // This marker must be tested first: "EnumList" names no response field that showValueRow
        // could look up.
        if (row.fieldKey == kEnumList)
            showChoiceRow(item, row, device);
        else
            showValueRow(item, row, device);
    }
}

// Common end of both kinds of choice row. `items` is the comma-joined form of `choices`, and
// `index` is the position in them or -1. With the choices "Off,On", index 1 shows "On"; value 7
// with index -1 shows "7".
void RDMConfigPanel::showChoice(QTreeWidgetItem* item, const QString& items, const QStringList& choices, int index,
                                quint32 value)
{
    list.setItemData(item, kValueColumn, QStringLiteral("edit_field"), QStringLiteral("combobox"));
    list.setItemData(item, kValueColumn, QStringLiteral("combo_items"), items);
    // A value outside the choices shows as its number; the editor then opens on no choice,
    // so closing it picks nothing.
    UIModularList::setItemData(item, kValueColumn, QStringLiteral("combo_index"), index);
    list.setItemColumnText(item, kValueColumn, index >= 0 ? choices[index] : QString::number(value));
}

// The name of the first response field holds the choices, separated by commas, and the first
// stored byte is the position among them. With the name "Off,On", a stored 1 shows "On" and a
// stored 2 shows "2".
void RDMConfigPanel::showChoiceRow(QTreeWidgetItem* item, const RDMDeviceConfigRow& row, ArtNet::ArtRdmDevice& device)
{
    const QVector<RDM::RDMParameterField>& response = row.definition->get.response;
    const QString items = response.isEmpty() ? QString() : response.first().name;
    const QStringList choices = items.split(QLatin1Char(','));
    const QByteArray raw = RDM::StoredBytes(*device.config(), row.definition->displayName);
    // Nothing stored yet counts as 0. The cast keeps bytes from 0x80 up positive where char is
    // signed: 0xFF becomes 255.
    const quint32 value = raw.isEmpty() ? 0 : quint8(raw[0]);
    showChoice(item, items, choices, value < quint32(choices.size()) ? int(value) : -1, value);
}

// Three kinds of field, tested in this order: text, a number that stands for a named constant, and
// a plain number. writeFor makes the same distinctions.
void RDMConfigPanel::showValueRow(QTreeWidgetItem* item, const RDMDeviceConfigRow& row, ArtNet::ArtRdmDevice& device)
{
    Config::I_DynamicConfig& record = *device.config();
    const RDM::RDMParameterField& field = RDM::FindResponseField(*row.definition, row.fieldKey);
    if (field.isString) {
        // Text is shown as decoded; no editor is set, and writeFor returns nothing for such a row.
        list.setItemColumnText(item, kValueColumn, RDM::DecodedText(record, row.fieldKey));
        return;
    }
    if (field.link) {
        // Constants are read from fields of one or two bytes; any other size counts as value 0.
        const quint32 value = field.size == 1 || field.size == 2 ? RDM::DecodedNumber(record, row.fieldKey) : 0;
        const QStringList& choices = displayNames(*field.link);
        // Names and values come from the same map in key order, so one index fits both. If
        // constant A is 5 and B is 1, the names are A, B and the values 5, 1: the value 1 is found
        // at index 1 and shows B.
        const QList<qint32> values = field.link->values.values();
        const int index = values.indexOf(qint32(value));
        // The category is shown by name but is information only, so it returns before a combo box
        // is set up.
        if (row.fieldKey == kProductCategory) {
            list.setItemColumnText(item, kValueColumn, index >= 0 ? choices[index] : QString::number(value));
            return;
        }
        showChoice(item, choices.join(QLatin1Char(',')), choices, index, value);
        return;
    }
    // A size without a known maximum leaves 0 here, which means that no value is read, 0 is shown
    // and no number editor is offered.
    const qint64 largest = largestOf(field.size);
    const quint32 value = largest > 0 ? RDM::DecodedNumber(record, row.fieldKey) : 0;
    // The editor's limits follow the field's size: a two-byte field accepts 0 to 65535.
    if (!row.fixedInfo && largest > 0) {
        list.setItemData(item, kValueColumn, QStringLiteral("edit_field"), QStringLiteral("int_spin"));
        list.setItemData(item, kValueColumn, QStringLiteral("edit_field_min"), QStringLiteral("0"));
        list.setItemData(item, kValueColumn, QStringLiteral("edit_field_max"), QString::number(largest));
    }
    list.setItemColumnText(item, kValueColumn, row.formatter ? row.formatter(value) : QString::number(value));
}

// Turns the text and choice an editor returned into the value for the row's parameter. What counts
// depends on the row: the index for "EnumList" rows, the name for linked constants, the digits for
// numbers.
std::optional<RDMConfigWrite> RDMConfigPanel::writeFor(const QTreeWidgetItem* item, const QString& text,
                                                       int selectionIndex)
{
    const auto ref = rowOfItem.constFind(item);
    if (ref == rowOfItem.constEnd())
        return std::nullopt;
    const RDMDeviceConfigRow& row = configModels[ref->panel].rows[ref->row];
    if (row.fieldKey == kEnumList) {
        if (selectionIndex < 0)
            return std::nullopt;
        // For these rows the position is the value itself, the reverse of showChoiceRow.
        return RDMConfigWrite{ row.pid(), selectionIndex };
    }
    const RDM::RDMParameterField& field = RDM::FindResponseField(*row.definition, row.fieldKey);
    if (field.isString)
        return std::nullopt;
    if (field.link) {
        if (selectionIndex < 0 || text.isEmpty())
            return std::nullopt;
        // The constant is found by its shown name. Its position among the names is also its
        // position among the values, because both follow the map's key order.
        const int index = displayNames(*field.link).indexOf(text);
        if (index < 0)
            return std::nullopt;
        return RDMConfigWrite{ row.pid(), field.link->values.values().at(index) };
    }
    bool number = false;
    const quint32 value = text.toUInt(&number);
    // The conversion to int keeps the 32 bits: 3000000000 is passed on as -1294967296, and the
    // receiver has to read it as unsigned again.
    return RDMConfigWrite{ row.pid(), int(number ? value : 0) };
}

// The cache is keyed by the table's address, so a table must neither move nor change after its
// first use here.
const QStringList& RDMConfigPanel::displayNames(const RDM::RDMValueTable& table)
{
    auto cached = names.find(&table);
    if (cached != names.end())
        return cached.value();
    QStringList shown;
    for (auto entry = table.values.constBegin(); entry != table.values.constEnd(); ++entry) {
        const QString readable = lua ? lua->regexEnglishify(entry.key()) : QString();
        // An empty answer, or no host at all, falls back to the constant's own name. One entry is
        // added per constant either way, which keeps the positions equal to those of the values.
        shown.append(readable.isEmpty() ? entry.key() : readable);
    }
    return names.insert(&table, shown).value();
}

} // namespace KeltoManager::UI

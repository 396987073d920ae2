/*
 * Shows RDM responders as rows of a device list and the parameters of the selected one in a
 * configuration panel. The RDM engine reports new responders, answers and online changes by
 * signal; the slots here find the row, redraw its cells and pass the remaining parameters to the
 * panel. Clicks, buttons and finished edits go back to the engine. Rows are appended to rowTable
 * and not removed, because their indexes serve as keys in the lookup tables, the selection and the
 * identify buttons. An edit is sent only if its text differs from the one recorded at the click
 * that opened the editor.
 */
#include "UI/RDM/RDMList.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/I_ArtNet.h"
#include "Logging/Logging.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "RDM/RdmConstants.h"
#include "UI/ModularList/CellData.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/RDM/RDMListLook.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>

namespace KeltoManager::UI {
namespace {

using namespace RDMLook;
namespace Column = RDMListColumn;
namespace Pid = RDM::Pid;

const char* const kChannel = "RDM";
// Followed by the row's index in rowTable: the button of the fourth row carries "rdm_identify_3".
const QLatin1String kIdentifyPrefix("rdm_identify_");
// This and the next prefix must equal the button data that RDMConfigPanel::setUp writes into its
// headers.
const QLatin1String kRefreshAll("refresh_all");
const QLatin1String kRefreshPanelPrefix("refresh_model_");
// Personality descriptions are joined by commas into the choice list: a comma of their own
// would split one choice in two and shift every later one.
const QChar kCommaStandIn(0x201A);

// The identify button needs room for its text; addresses are three digits. So every column
// shows at the main window's default size.
constexpr int kColumnWidths[Column::Count] = { 24, 36, 24, 175, 175, 175, 190, 190, 75, 110, 10 };

// A start address of 0xFFFF marks a responder that takes up no DMX slots; its address and
// footprint are shown as "-".
constexpr quint32 kNoFootprint = 0xFFFF;
// A DMX universe has 512 slots. This limits the address editor and decides when a footprint runs
// over the end.
constexpr int kLastSlot = 512;

// Upper-case hex pairs with colons between them: the bytes 0x01 0xAB give "01:AB".
QString uidText(const QByteArray& uid) { return QString::fromLatin1(uid.toHex(':').toUpper()); }

// A function of its own so that the tables are built inside the constructor's initializer list,
// before the engine is created there.
RDM::RDMProcessor* createEngine(ArtNet::I_ArtNet& artnet, QObject* parent)
{
    // The engine stores and decodes answers by the dictionary from its first request on.
    RDM::BuildParameterTables();
    return new RDM::RDMProcessor(artnet, parent);
}

} // namespace

// Sets up both lists before connecting the signals, so that the first report finds a header to put
// rows under and a panel to fill. The engine is a child of this object and is deleted with it.
RDMList::RDMList(UIModularList* deviceList, UIModularList* configPanel, ArtNet::I_ArtNet& artnet)
    : deviceList(deviceList), configPanel(configPanel), processor(createEngine(artnet, this)), timer(this)
{
    setUpDeviceList();
    deviceList->setResponderLookup(this);
    // Whichever of the two goes first, the list never asks a gone lookup.
    connect(this, &QObject::destroyed, deviceList, [deviceList] { deviceList->setResponderLookup(nullptr); });
    panel = std::make_unique<RDMConfigPanel>(*configPanel, configPanel->scriptHost());
    // The engine gets the models the panel has built, so both work from the same rows.
    processor->SetConfigPanels(panel->models());

    using RDM::RDMProcessor;
    connect(processor, &RDMProcessor::NewDevice, this, &RDMList::AddNewRDMDevice);
    connect(processor, &RDMProcessor::UpdateDevice, this, &RDMList::UpdateRDMDevice);
    connect(processor, &RDMProcessor::UpdateDeviceConfig, this, &RDMList::UpdateConfigPanels);
    connect(processor, &RDMProcessor::RDMDeviceOnlined, this, &RDMList::RDMDeviceOnline);
    connect(processor, &RDMProcessor::RDMDeviceOfflined, this, &RDMList::RDMDeviceOffline);
    // A click has just opened the cell's editor, if it has one: what the cell shows now is
    // what an unchanged edit gives back.
    connect(deviceList, &UIModularList::listItemPressed, this,
            [this](QTreeWidgetItem* item, int column) { remember(deviceListEdit, item, column); });
    // Qt calls slots in the order they were connected, so the cell's text is recorded before the
    // selection changes anything.
    connect(deviceList, &UIModularList::listItemPressed, this, &RDMList::ListItemPressed);
    connect(configPanel, &UIModularList::listItemPressed, this,
            [this](QTreeWidgetItem* item, int column) { remember(panelEdit, item, column); });
    connect(deviceList, &UIModularList::ButtonPressed, this, &RDMList::ButtonPressed);
    connect(configPanel, &UIModularList::ButtonPressed, this, &RDMList::ButtonPressed);
    connect(deviceList, &UIModularList::EditEvent, this, &RDMList::deviceListEdited);
    connect(configPanel, &UIModularList::EditEvent, this, &RDMList::configPanelEdited);
    // Requests leave as signals of this class and are forwarded to the engine here: a new
    // selection queues the panels' parameters, an edit sends its value.
    connect(this, &RDMList::RowSelected, processor, &RDMProcessor::QueueDeviceConfigs);
    connect(this, &RDMList::SetRDMConfigInt, processor, &RDMProcessor::SetRDMConfigInt);
    connect(this, &RDMList::SetRDMConfigString, processor, &RDMProcessor::SetRDMConfigString);
    connect(this, &RDMList::RDMIdentifyDevice, processor, &RDMProcessor::RDMIdentifyDevice);
    timer.setObjectName(QStringLiteral("identifyBlinkTimer"));
    connect(&timer, &QTimer::timeout, this, &RDMList::blinkIdentify);
    // The timer runs all the time; while no row is identifying, a tick only flips the blink phase.
    timer.start(kBlinkIntervalMs);
}

// Defined here, where RDMConfigPanel is a complete type, as the unique_ptr needs in order to
// delete it.
RDMList::~RDMList() = default;

void RDMList::setUpDeviceList()
{
    QTreeWidget* tree = deviceList->tree();
    tree->setItemsExpandable(false);
    // Every row is 24 pixels high; said once, the view need not measure thousands of rows.
    tree->setUniformRowHeights(true);
    // The columns have to exist before widths are given to them below.
    tree->setColumnCount(Column::Count);
    // The header's own minimum grows with its font and would widen the narrow columns.
    tree->header()->setMinimumSectionSize(*std::min_element(std::begin(kColumnWidths), std::end(kColumnWidths)));
    for (int column = 0; column < Column::Count; ++column)
        tree->setColumnWidth(column, kColumnWidths[column]);

    deviceHeader = deviceList->createItem(nullptr);
    UIModularList::setItemHeight(deviceHeader, kRowHeight);
    const char* const titles[] = { "RDM UID", "Label", "Manufacturer", "Model", "Mode", "Address", "Footprint" };
    for (int column = Column::Uid; column <= Column::Footprint; ++column) {
        // The titles start at the UID column, hence the offset. The columns from Uid to Footprint
        // must stay consecutive and in the order of the titles.
        deviceList->setItemColumnText(deviceHeader, column, QString::fromLatin1(titles[column - Column::Uid]));
        UIModularList::setItemTextAlignment(deviceHeader, column, kAlignCentre);
        deviceList->setItemColumnTextStyle(deviceHeader, column, kText10);
        UIModularList::setItemColumnTextColor(deviceHeader, column, titleColour());
    }
    // Responders are children of this header row. Users cannot expand it, since the tree's items
    // are not expandable, so it has to be opened here for them to show.
    deviceHeader->setExpanded(true);
}

// Returns null for an item that is no responder row, such as the header.
ArtNet::ArtRdmDevice* RDMList::FindDeviceByItem(QTreeWidgetItem* item) const
{
    const int row = rowOfItem.value(item, -1);
    return row < 0 ? nullptr : rowTable[size_t(row)].device;
}

ArtNet::ArtRdmDevice* RDMList::selectedDevice() const
{
    return selectedRow < 0 ? nullptr : rowTable[size_t(selectedRow)].device;
}

// The pointer leads into rowTable; use it at once and do not keep it across AddNewRDMDevice, which
// may move the rows.
RDMListItem* RDMList::rowOf(const ArtNet::ArtRdmDevice* device)
{
    const int row = rowOfDevice.value(device, -1);
    return row < 0 ? nullptr : &rowTable[size_t(row)];
}

// Gives a cell the common look and empties its text. Callers set whatever differs afterwards.
void RDMList::plainCell(QTreeWidgetItem* item, int column)
{
    UIModularList::setItemTextAlignment(item, column, kAlignCentre);
    deviceList->setItemColumnText(item, column, QString());
    deviceList->setItemColumnTextStyle(item, column, kText10);
    UIModularList::setItemColumnTextColor(item, column, cellColour());
}

// Builds the whole row with its editors, but with label, mode and address disabled: they open for
// editing once their values have been received. A null or already listed responder is ignored.
void RDMList::AddNewRDMDevice(ArtNet::ArtRdmDevice* rdmDevice)
{
    if (!rdmDevice || rowOfDevice.contains(rdmDevice))
        return;
    QTreeWidgetItem* item = deviceList->createItem(deviceHeader);
    const QString disabled = QStringLiteral("disabled");
    UIModularList::setItemData(item, Column::Select, CellData::kRdmDevice, 1);
    UIModularList::setItemHeight(item, kRowHeight);

    deviceList->setItemIcon(item, Column::Uid, QStringLiteral("IND_GREEN_RIGHT"));
    UIModularList::setItemTextAlignment(item, Column::Uid, kAlignLeft);
    deviceList->setItemColumnText(item, Column::Uid, uidText(rdmDevice->uid()));
    deviceList->setItemColumnTextStyle(item, Column::Uid, kText10);
    UIModularList::setItemColumnTextColor(item, Column::Uid, cellColour());

    plainCell(item, Column::Label);
    deviceList->setItemData(item, Column::Label, QStringLiteral("edit_field"), QStringLiteral("string"));
    deviceList->setItemData(item, Column::Label, QStringLiteral("btn_state"), disabled);

    // This range includes the mode column, which gets its combo box further down.
    for (int column = Column::Manufacturer; column <= Column::Address; ++column)
        plainCell(item, column);
    deviceList->setItemData(item, Column::Address, QStringLiteral("edit_field"), QStringLiteral("int_spin"));
    UIModularList::setItemData(item, Column::Address, QStringLiteral("edit_field_min"), 1);
    UIModularList::setItemData(item, Column::Address, QStringLiteral("edit_field_max"), kLastSlot);
    deviceList->setItemData(item, Column::Address, QStringLiteral("btn_state"), disabled);

    plainCell(item, Column::Footprint);
    UIModularList::setItemTextAlignment(item, Column::Footprint, kAlignLeft);

    // Taken before the row is appended, so it is the index the row will have. The identify button
    // and both lookup tables use this same number.
    const int key = int(rowTable.size());
    UIModularList::setItemTextAlignment(item, Column::Identify, kAlignCentre);
    UIModularList::setItemColumnTextColor(item, Column::Identify, white());
    deviceList->setItemData(item, Column::Identify, QStringLiteral("button_data"), kIdentifyPrefix + QString::number(key));
    deviceList->setItemData(item, Column::Identify, QStringLiteral("edit_field"), QStringLiteral("button"));
    deviceList->setItemColumnText(item, Column::Identify, QStringLiteral("ID"));
    deviceList->setItemColumnTextStyle(item, Column::Identify, kText10);

    UIModularList::setItemTextAlignment(item, Column::Mode, kAlignCentre);
    deviceList->setItemData(item, Column::Mode, QStringLiteral("edit_field"), QStringLiteral("combobox"));
    deviceList->setItemData(item, Column::Mode, QStringLiteral("btn_state"), disabled);

    deviceList->setColumnImage(item, Column::Lamp, QStringLiteral("LAMPOFF"));

    RDMListItem row;
    row.item = item;
    row.device = rdmDevice;
    // The row must land at index `key`, so nothing may be appended between taking the key and this
    // line.
    rowTable.push_back(row);
    rowOfDevice.insert(rdmDevice, key);
    rowOfItem.insert(item, key);
}

// A cell can be edited only if its value is known and the responder is shown online. A label that
// arrives while it is offline sets labelKnown but leaves the cell disabled; RDMDeviceOnline then
// enables it.
void RDMList::allowEdit(const RDMListItem& row, int column, bool allowed)
{
    const bool enabled = allowed && row.shownOnline;
    deviceList->setItemData(row.item, column, QStringLiteral("btn_state"),
                            enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
}

// Redraws the cells that depend on one answered parameter. Parameters with a case here are not
// passed on to the panel; the panel gets its updates from the engine's UpdateDeviceConfig signal
// as well.
void RDMList::UpdateRDMDevice(ArtNet::ArtRdmDevice* rdmDevice, RDM::RDMDeviceModel deviceModel, int pid)
{
    RDMListItem* row = rowOf(rdmDevice);
    if (!row)
        return;
    Config::I_DynamicConfig& record = *rdmDevice->config();
    switch (pid) {
    case Pid::DeviceInfo:
        showFootprint(*row);
        break;
    case Pid::ManufacturerLabel:
        deviceList->setItemColumnText(row->item, Column::Manufacturer, deviceModel.manufacturerLabel);
        UIModularList::setItemTextAlignment(row->item, Column::Manufacturer, kAlignCentre);
        break;
    case Pid::DeviceModelDescription:
        deviceList->setItemColumnText(row->item, Column::Model, deviceModel.modelDescription);
        UIModularList::setItemTextAlignment(row->item, Column::Model, kAlignCentre);
        break;
    case Pid::DeviceLabel:
        // Set apart from the cell's state so that RDMDeviceOnline can restore editing after an
        // absence.
        row->labelKnown = true;
        allowEdit(*row, Column::Label, true);
        deviceList->setItemColumnText(row->item, Column::Label,
                                      RDM::DecodedText(record, QStringLiteral("Device Label")));
        UIModularList::setItemTextAlignment(row->item, Column::Label, kAlignCentre);
        break;
    case Pid::DmxPersonalityDescription:
        showPersonalities(*row, deviceModel);
        break;
    // No cell shows this list. The case keeps it from reaching the panel through the default
    // branch.
    case Pid::SupportedParameters:
        break;
    default:
        // Has an effect only if this responder is the selected one.
        UpdateConfigPanels(rdmDevice, deviceModel, pid);
        break;
    }
}

// Shows the start address and the range of slots used. Start 1 with footprint 16 ends at 16 and
// reads "16 [1-16]"; start 510 with footprint 4 ends at 513 and reads "4 [>512]" in bold and the
// alert colour.
void RDMList::showFootprint(RDMListItem& row)
{
    Config::I_DynamicConfig& record = *row.device->config();
    const quint32 start = quint16(RDM::DecodedNumber(record, QStringLiteral("DMX Start Address")));
    const quint32 footprint = quint16(RDM::DecodedNumber(record, QStringLiteral("DMX Footprint")));
    // The last slot used, counting the start slot itself, hence the minus 1.
    const qint64 end = qint64(start) + qint64(footprint) - 1;
    QTreeWidgetItem* item = row.item;
    row.addressKnown = start != kNoFootprint;
    allowEdit(row, Column::Address, row.addressKnown);
    if (start == kNoFootprint) {
        deviceList->setItemColumnText(item, Column::Address, QStringLiteral("-"));
        deviceList->setItemColumnText(item, Column::Footprint, QStringLiteral("-"));
        UIModularList::setItemTextAlignment(item, Column::Footprint, kAlignCentre);
        // Style and colour are set in every branch, since an earlier answer may have left the cell
        // bold and in the alert colour.
        deviceList->setItemColumnTextStyle(item, Column::Footprint, kText10);
        UIModularList::setItemColumnTextColor(item, Column::Footprint, cellColour());
        return;
    }
    deviceList->setItemColumnText(item, Column::Address, QString::number(start));
    UIModularList::setItemTextAlignment(item, Column::Footprint, kAlignCentre);
    if (end > kLastSlot) {
        deviceList->setItemColumnText(item, Column::Footprint, QStringLiteral("%1 [>512]").arg(footprint));
        deviceList->setItemColumnTextStyle(item, Column::Footprint, kText10Bold);
        UIModularList::setItemColumnTextColor(item, Column::Footprint, alertColour());
    } else {
        deviceList->setItemColumnText(item, Column::Footprint,
                                      QStringLiteral("%1 [%2-%3]").arg(footprint).arg(start).arg(end));
        deviceList->setItemColumnTextStyle(item, Column::Footprint, kText10);
        UIModularList::setItemColumnTextColor(item, Column::Footprint, cellColour());
    }
}

// Fills the mode cell's choices and shows the current one. With 1 "Basic" and 2 "RGB, 16 bit" and
// personality 2 stored, the choices are those two, the index is 1 and the comma inside the second
// is replaced.
void RDMList::showPersonalities(RDMListItem& row, const RDM::RDMDeviceModel& model)
{
    // A list with gaps would shift the positions, from which deviceListEdited works out the
    // personality number.
    if (!model.personalitiesComplete())
        return;
    const QByteArray current = RDM::StoredBytes(*row.device->config(), QStringLiteral("DMX Personality"));
    // Nothing stored counts as 0. If no personality has the stored number, the cell stays empty
    // and the index is -1, meaning no choice.
    const quint8 personality = current.isEmpty() ? 0 : quint8(current[0]);
    QStringList choices;
    QString shown;
    int shownIndex = -1;
    for (auto entry = model.personalities.constBegin(); entry != model.personalities.constEnd(); ++entry) {
        QString description = entry->description;
        description.replace(QLatin1Char(','), kCommaStandIn);
        if (entry.key() == personality) {
            shown = description;
            // The size before appending is the position this description is about to get.
            shownIndex = choices.size();
        }
        choices.append(description);
    }
    row.modeKnown = true;
    allowEdit(row, Column::Mode, true);
    deviceList->setItemData(row.item, Column::Mode, QStringLiteral("combo_items"), choices.join(QLatin1Char(',')));
    UIModularList::setItemData(row.item, Column::Mode, QStringLiteral("combo_index"), shownIndex);
    deviceList->setItemColumnText(row.item, Column::Mode, shown);
}

// Resets the row's look and flag only; the caller has to update selectedRow.
void RDMList::unselect(RDMListItem& row)
{
    row.selected = false;
    UIModularList::setItemColumnTextColor(row.item, Column::Uid, cellColour());
    UIModularList::setItemColumnTextColor(row.item, Column::Select, cellColour());
    row.item->setSelected(false);
}

void RDMList::RDMDeviceOffline(ArtNet::ArtRdmDevice* dev)
{
    RDMListItem* row = rowOf(dev);
    // Reported on every ageing tick while the responder is away: only a change is drawn.
    if (!row || !row->shownOnline)
        return;
    row->shownOnline = false;
    if (row->selected)
        unselect(*row);
    // A responder that goes away while selected also loses the panel: its values are cleared, and
    // later answers no longer match selectedDevice().
    if (rowOfDevice.value(dev) == selectedRow) {
        selectedRow = -1;
        clearAllConfigPanels();
    }
    deviceList->setItemIcon(row->item, Column::Uid, QStringLiteral("IND_RED_RIGHT"));
    // The known flags are left alone, so that RDMDeviceOnline can enable the same cells again.
    allowEdit(*row, Column::Label, false);
    allowEdit(*row, Column::Mode, false);
    allowEdit(*row, Column::Address, false);
}

void RDMList::RDMDeviceOnline(ArtNet::ArtRdmDevice* dev)
{
    RDMListItem* row = rowOf(dev);
    if (!row)
        return;
    // Comes before the test of shownOnline: ClearOfflineDevices goes by the device's own online
    // flag, so a row can be hidden while still drawn as online.
    if (row->item->isHidden())
        row->item->setHidden(false);
    if (row->shownOnline)
        return;
    row->shownOnline = true;
    deviceList->setItemIcon(row->item, Column::Uid, QStringLiteral("IND_GREEN_RIGHT"));
    allowEdit(*row, Column::Label, row->labelKnown);
    allowEdit(*row, Column::Mode, row->modeKnown);
    allowEdit(*row, Column::Address, row->addressKnown);
}

// Hides the rows instead of deleting them, which keeps every index into rowTable valid.
// RDMDeviceOnline shows a row again when its responder returns.
void RDMList::ClearOfflineDevices()
{
    for (const RDMListItem& row : rowTable) {
        if (!row.device->online)
            row.item->setHidden(true);
    }
}

// Selects the responder of the pressed row. The header, the row already selected and offline
// responders change nothing, so a second click does not request the values again.
void RDMList::ListItemPressed(QTreeWidgetItem* item, int)
{
    const int index = rowOfItem.value(item, -1);
    if (index < 0 || index == selectedRow)
        return;
    RDMListItem& row = rowTable[size_t(index)];
    if (!row.device->online)
        return;
    // Has to happen while selectedRow still names the old row.
    if (selectedRow >= 0)
        unselect(rowTable[size_t(selectedRow)]);

    QTreeWidgetItem* top = panel->topRow();
    configPanel->setItemColumnText(top, 0, uidText(row.device->uid()));
    configPanel->setItemColumnTextStyle(top, 0, kText12Italic);
    UIModularList::setItemColumnTextColor(top, 0, selectionColour());

    row.selected = true;
    UIModularList::setItemColumnTextColor(item, Column::Uid, selectionColour());
    UIModularList::setItemColumnTextColor(item, Column::Select, selectionColour());
    item->setSelected(true);
    // Set before the request goes out, because UpdateConfigPanels drops answers for any responder
    // other than the selected one. The panels are cleared first too, so that no new value is
    // wiped.
    selectedRow = index;
    clearAllConfigPanels();
    emit RowSelected(row.device, panel->models());
}

void RDMList::ClearConfigPanel(int panelIndex) { panel->clear(panelIndex); }

void RDMList::clearAllConfigPanels() { panel->clearAll(); }

// Serves the buttons of both lists, told apart by their data string. Refresh buttons need a
// selected responder; identify buttons name their own row and work without one.
void RDMList::ButtonPressed(QString buttonData)
{
    if (selectedRow >= 0) {
        ArtNet::ArtRdmDevice* device = rowTable[size_t(selectedRow)].device;
        if (buttonData == kRefreshAll) {
            clearAllConfigPanels();
            processor->QueueDeviceConfigs(device, panel->models());
        } else if (buttonData.startsWith(kRefreshPanelPrefix)) {
            bool number = false;
            // The rest after the prefix is the panel index: "refresh_model_2" gives 2. Text that
            // is no number or an index out of range is ignored.
            const int index = buttonData.mid(kRefreshPanelPrefix.size()).toInt(&number);
            if (number && index >= 0 && index < panel->models().size()) {
                ClearConfigPanel(index);
                // A list with just this one model, so only this panel's parameters are requested.
                processor->QueueDeviceConfigs(device, { panel->models().at(index) });
            }
        }
    }
    if (!buttonData.startsWith(kIdentifyPrefix))
        return;
    bool number = false;
    const int key = buttonData.mid(kIdentifyPrefix.size()).toInt(&number);
    if (!number || key < 0 || key >= int(rowTable.size()))
        return;
    RDMListItem& row = rowTable[size_t(key)];
    // Each press toggles the state. identifyingRows holds the keys of the rows that are on, and
    // blinkIdentify goes through it.
    row.identifying = !row.identifying;
    if (row.identifying) {
        identifyingRows.append(key);
        // Lit at once, without waiting for the next tick of the timer.
        deviceList->setColumnImageColor(row.item, Column::Lamp, QStringLiteral("LAMPON"), alertColour());
    } else {
        identifyingRows.removeOne(key);
        deviceList->setColumnImage(row.item, Column::Lamp, QStringLiteral("LAMPOFF"));
    }
    emit RDMIdentifyDevice(row.device, row.identifying);
}

// All identifying rows share one phase and so blink together, even if they were started at
// different times.
void RDMList::blinkIdentify()
{
    identifyBlink = !identifyBlink;
    // qAsConst keeps the loop from detaching, and so copying, a shared Qt container.
    for (const int key : qAsConst(identifyingRows)) {
        QTreeWidgetItem* item = rowTable[size_t(key)].item;
        if (identifyBlink)
            deviceList->setColumnImageColor(item, Column::Lamp, QStringLiteral("LAMPON"), alertColour());
        else
            deviceList->setColumnImage(item, Column::Lamp, QStringLiteral("LAMPOFF"));
    }
}

void RDMList::UpdateConfigPanels(ArtNet::ArtRdmDevice* device, RDM::RDMDeviceModel deviceModel, int pid)
{
    // The null test is needed: without a selection selectedDevice() is null too, and a null device
    // would pass the comparison.
    if (!device || device != selectedDevice())
        return;
    panel->update(*device, deviceModel, quint16(pid));
}

// Records the cell and its text at the click, as the reference for changes(). Each list has its
// own record, so a click in one does not disturb an open edit in the other.
void RDMList::remember(OpenedEdit& opened, QTreeWidgetItem* item, int column)
{
    opened.item = item;
    opened.column = column;
    opened.text = item ? item->text(column) : QString();
}

// True if the edit belongs to the recorded cell and its text differs. The record is used up by the
// call, so a second commit of the same edit counts as unknown and is not written.
bool RDMList::changes(OpenedEdit& opened, const QTreeWidgetItem* item, int column, const QString& text)
{
    const bool known = opened.item == item && opened.column == column;
    const bool changed = known && text != opened.text;
    opened = OpenedEdit();
    if (!known)
        KM_DEBUG(kChannel, "Edit of a cell whose editor was not opened by a click; not written");
    return changed;
}

void RDMList::deviceListEdited(QString text, int selectionIndex, int row, int column, void* internalPointer,
                               bool committed)
{
    Q_UNUSED(row)
    const auto* item = static_cast<const QTreeWidgetItem*>(internalPointer);
    // The order matters: an event that is not committed must not reach changes(), which would use
    // up the record before the real commit.
    if (!committed || !changes(deviceListEdit, item, column, text))
        return;
    const int index = rowOfItem.value(item, -1);
    if (index < 0)
        return;
    ArtNet::ArtRdmDevice* device = rowTable[size_t(index)].device;
    // The responder may have gone offline while the editor was open.
    if (!device->online) {
        KM_DEBUG(kChannel, "Edit of offline responder {0} not written", uidText(device->uid()));
        return;
    }
    switch (column) {
    case Column::Label:
        emit SetRDMConfigString(device, Pid::DeviceLabel, text);
        break;
    case Column::Mode:
        // Choices count from 0 and personalities from 1: picking the third choice, index 2, writes
        // 3. A negative index means no choice was made.
        if (selectionIndex >= 0)
            emit SetRDMConfigInt(device, Pid::DmxPersonality, selectionIndex + 1);
        break;
    case Column::Address:
        emit SetRDMConfigInt(device, Pid::DmxStartAddress, text.toInt());
        break;
    default:
        break;
    }
}

// The panel shows the selected responder, so the edit goes to that one; the item only tells which
// parameter is meant.
void RDMList::configPanelEdited(QString text, int selectionIndex, int row, int column, void* internalPointer,
                                bool committed)
{
    Q_UNUSED(row)
    const auto* item = static_cast<const QTreeWidgetItem*>(internalPointer);
    if (!committed || !changes(panelEdit, item, column, text))
        return;
    ArtNet::ArtRdmDevice* device = selectedDevice();
    if (!device || !device->online)
        return;
    // writeFor returns nothing for rows that cannot be written or choices that were not made, and
    // then no signal is sent.
    if (const std::optional<RDMConfigWrite> write = panel->writeFor(item, text, selectionIndex))
        emit SetRDMConfigInt(device, write->pid, write->value);
}

} // namespace KeltoManager::UI

/*
 * Lays out one finished answer as a read-only window: a form with the device, PID, response type
 * and acknowledgement above a hex view of the data. Everything is filled in by the constructor, so
 * the window does not follow later changes to the device's record.
 */
#include "UI/CustomRDM/CustomRDMResponse.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "RDM/ParameterDecoding.h"
#include "UI/HexEdit/HexEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace KeltoManager::UI {
namespace {

// The label gets its parent when the form layout it joins is part of a dialog's layout, which
// happens after the rows are added. Its object name allows it to be looked up.
QLabel* addRow(QFormLayout* rows, const QString& caption, const char* objectName, const QString& text)
{
    auto* value = new QLabel(text);
    value->setObjectName(QLatin1String(objectName));
    // Makes the value selectable with the mouse, so it can be copied.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addRow(caption, value);
    return value;
}

} // namespace

// The device is read only here and must not be null; no pointer to it is kept.
CustomRDMResponse::CustomRDMResponse(ArtNet::ArtRdmDevice* device, ushort pid, bool isSet, bool ack,
                                     const QByteArray& data)
    : QDialog(nullptr)
{
    setObjectName(QStringLiteral("CustomRDMResponse"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Response"));
    resize(640, 320);

    auto* layout = new QVBoxLayout(this);
    auto* rows = new QFormLayout();
    addRow(rows, tr("Device:"), "deviceLabel", RDM::DecodedText(*device->config(), QStringLiteral("Device Label")));
    // Hex without padding, so PID 96 shows as "0x60".
    addRow(rows, tr("PID:"), "pidLabel", QStringLiteral("0x") + QString::number(pid, 16));
    addRow(rows, tr("Repsonse Type: "), "responseTypeLabel", isSet ? tr("SET RESPONSE") : tr("GET RESPONSE"));
    addRow(rows, tr("ACK:"), "ackLabel", ack ? tr("ACK") : tr("NACK"));
    layout->addLayout(rows);

    auto* group = new QGroupBox(tr("Data"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto* groupLayout = new QGridLayout(group);
    groupLayout->setObjectName(QStringLiteral("gridLayout_2"));
    groupLayout->setContentsMargins(4, 4, 4, 4);
    auto* hexData = new HexEdit(group);
    hexData->setObjectName(QStringLiteral("hexData"));
    // The data is a record of what arrived, so it can be viewed but not edited.
    hexData->setReadOnly(true);
    hexData->setData(data);
    groupLayout->addWidget(hexData, 0, 0);
    layout->addWidget(group, 1);

    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

} // namespace KeltoManager::UI

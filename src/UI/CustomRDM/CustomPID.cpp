/*
 * Typed text becomes a raw RDM request here, and the answers that belong to it are picked out of
 * signals that other dialogs may be listening to as well. A click on GET or SET reads the PID and
 * the current tab, hands both to the RDM processor and keeps the returned send ID with the PID in
 * a pending list. Each response or timeout signal is checked against that list first: a match is
 * taken off and leads to one window or box, anything else is ignored. The raw tab's bytes live in
 * a buffer that the spin box and the hex editor both update.
 */
#include "UI/CustomRDM/CustomPID.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/RDMProcessor.h"
#include "UI/CustomRDM/CustomRDMResponse.h"
#include "UI/HexEdit/HexEdit.h"
#include "UI/MessageBoxes/Dialogs.h"
#include "UI/Validators/FieldMessage.h"
#include "Wire/ByteWriter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace KeltoManager::UI {
namespace {

const char* const kChannel = "RDM";

// Lower case, without prefix or padding, so 0x00F0 gives "f0"; the messages put the "0x" in front
// themselves.
QString hexPid(quint16 pid) { return QString::number(pid, 16); }

// The shift is done in 64 bits because a width of 4 shifts by 32, which a 32-bit operand cannot
// do. Widths 1, 2 and 4 give 255, 65535 and 4294967295; the width has to stay below 8.
quint32 largestOf(int width) { return quint32((quint64(1) << (8 * width)) - 1); }

// What a field of `width` bytes takes, said where its text is refused.
QString allowedNumbers(int width)
{
    // The lower hex bound is padded to two digits per byte to match the upper one: a width of 2
    // reads "Type 0 to 65535, or 0x0000 to 0xffff."
    return CustomPID::tr("Type 0 to %1, or 0x%2 to 0x%3.")
        .arg(largestOf(width))
        .arg(QString(2 * width, QLatin1Char('0')))
        .arg(largestOf(width), 0, 16);
}

} // namespace

// The device must not be null, since its record is read for the window title before the
// constructor ends.
CustomPID::CustomPID(ArtNet::ArtRdmDevice* device, RDM::RDMProcessor& rdm)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowCloseButtonHint),
      rdm(rdm), device(device)
{
    setObjectName(QStringLiteral("CustomPID"));
    // Closing frees the dialog, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 320);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    auto* pidRow = new QHBoxLayout();
    pidRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* pidLabel = new QLabel(tr("PID"), this);
    pidLabel->setObjectName(QStringLiteral("label"));
    pidEdit = new QLineEdit(this);
    pidEdit->setObjectName(QStringLiteral("PIDEdit"));
    // Six characters hold the longest hex form, "0xffff"; the longest decimal PID, "65535", needs
    // five.
    pidEdit->setMaxLength(6);
    pidMessage = noteFor(pidEdit, this);
    pidRow->addWidget(pidLabel);
    pidRow->addWidget(pidEdit);
    pidRow->addWidget(pidMessage, 1);
    grid->addLayout(pidRow, 0, 0, 1, 2);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    auto* getButton = new QPushButton(tr("GET"), this);
    getButton->setObjectName(QStringLiteral("getButton"));
    auto* setButton = new QPushButton(tr("SET"), this);
    setButton->setObjectName(QStringLiteral("setButton"));
    buttons->addWidget(getButton);
    buttons->addWidget(setButton);
    grid->addLayout(buttons, 0, 2);

    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    // The lengths fit "0xff", "0xffff" and "0xffffffff", the last as long as 4294967295. They
    // limit only the typing: "999" fits the 1-byte field and is refused when it is sent.
    tabWidget->addTab(buildValueTab(valueFields[0], 1, "tab_2", "byteEdit", 4), QStringLiteral("  1 Byte  "));
    tabWidget->addTab(buildValueTab(valueFields[1], 2, "tab_3", "byteEditDouble", 6), QStringLiteral("  2 Bytes  "));
    tabWidget->addTab(buildValueTab(valueFields[2], 4, "tab_4", "byteEditQuad", 10), QStringLiteral("  4 Bytes  "));
    tabWidget->addTab(buildRawTab(), QStringLiteral("  Raw  "));
    // Index 3 is the raw tab, the fourth one added, so this number depends on the order above.
    tabWidget->setCurrentIndex(3);
    grid->addWidget(tabWidget, 1, 0, 1, 3);

    setWindowTitle(tr("Custom PID - %1").arg(deviceLabel()));

    connect(getButton, &QPushButton::clicked, this, [this] { send(false); });
    connect(setButton, &QPushButton::clicked, this, [this] { send(true); });
    // These signals are not addressed to one dialog; takePending sorts out the foreign ones. With
    // this dialog as the receiver, Qt drops the connections when it is destroyed.
    connect(&rdm, &RDM::RDMProcessor::CustomMessageGetResponse, this, &CustomPID::GetResponse);
    connect(&rdm, &RDM::RDMProcessor::CustomMessageSetResponse, this, &CustomPID::SetResponse);
    connect(&rdm, &RDM::RDMProcessor::CustomMessageTimeout, this, &CustomPID::MessageTimeout);
}

// Fills in the field that CurrentData reads later. The edit must remain a direct child of the
// page, because CurrentData finds the current field by comparing the edit's parent with the
// current tab.
QWidget* CustomPID::buildValueTab(ValueField& field, int width, const char* tabName, const char* objectName,
                                  int maxLength)
{
    auto* tab = new QWidget();
    tab->setObjectName(QLatin1String(tabName));
    auto* layout = new QVBoxLayout(tab);
    field.width = width;
    field.edit = new QLineEdit(tab);
    field.edit->setObjectName(QLatin1String(objectName));
    field.edit->setMaxLength(maxLength);
    field.message = noteFor(field.edit, tab);
    layout->addWidget(field.edit);
    layout->addWidget(field.message);
    layout->addStretch();
    return tab;
}

FieldMessage* CustomPID::noteFor(QLineEdit* edit, QWidget* parent)
{
    auto* note = new FieldMessage(edit, parent);
    // The name is derived from the edit's, so the edit must have been named before; "PIDEdit"
    // gives "PIDEditMessage".
    note->setObjectName(edit->objectName() + QStringLiteral("Message"));
    // A note stays until its field is changed.
    connect(edit, &QLineEdit::textChanged, note, [note] { note->setProblem(QString()); });
    return note;
}

QWidget* CustomPID::buildRawTab()
{
    auto* tab = new QWidget();
    tab->setObjectName(QStringLiteral("tab"));
    auto* layout = new QGridLayout(tab);
    auto* bytesLabel = new QLabel(tr("Bytes"), tab);
    bytesLabel->setObjectName(QStringLiteral("label_2"));
    byteAmount = new QSpinBox(tab);
    byteAmount->setObjectName(QStringLiteral("byteAmount"));
    byteAmount->setMinimumWidth(48);
    byteAmount->setRange(0, 99);
    byteAmount->setValue(0);
    hexEdit = new HexEdit(tab);
    hexEdit->setObjectName(QStringLiteral("hexEdit"));
    layout->addWidget(bytesLabel, 0, 0);
    layout->addWidget(byteAmount, 0, 1);
    layout->setColumnStretch(2, 1);
    layout->addWidget(hexEdit, 1, 0, 1, 3);

    // Going from 3 bytes to 5 keeps the 3 and appends max(0, 5 - 3) = 2 zeros; going from 3 to 2
    // keeps the first 2 and appends none. A byte cut off is gone: raising the count again brings
    // back a zero.
    connect(byteAmount, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int size) {
        // Bytes typed so far stay; new ones are zero.
        rawData = rawData.left(size) + QByteArray(std::max(0, size - rawData.size()), '\0');
        hexEdit->setData(rawData);
    });
    // Edits flow back into the buffer, so CurrentData can send it without asking the editor.
    connect(hexEdit, &HexEdit::dataChanged, this, [this] { rawData = hexEdit->data(); });
    return tab;
}

// The digits are read as a 64-bit number and compared afterwards, so a value too large for 32 bits
// is refused instead of wrapping: "4294967296" fails the comparison, and a number beyond 64 bits
// fails the conversion. Empty text does not match the pattern.
std::optional<quint32> CustomPID::ParseNumber(const QString& text, quint32 maximum)
{
    // Strict: no sign, no spaces, and only a lower-case "0x" before hex digits.
    static const QRegularExpression number(QStringLiteral("^(?:0x([0-9A-Fa-f]+)|([0-9]+))$"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Group 1 needs at least one digit, so a non-zero length means the "0x" form: "0x1F" is read
    // as "1F" in base 16, giving 31. The base is passed explicitly, so "010" is ten and not octal.
    const bool hex = match.capturedLength(1) > 0;
    bool ok = false;
    const qulonglong value = match.captured(hex ? 1 : 2).toULongLong(&ok, hex ? 16 : 10);
    if (!ok || value > maximum)
        return std::nullopt;
    return quint32(value);
}

// The limit of 65535 makes the narrowing to 16 bits lossless.
std::optional<quint16> CustomPID::typedPid()
{
    const std::optional<quint32> pid = ParseNumber(pidEdit->text(), largestOf(2));
    if (!pid)
        pidMessage->setProblem(tr("Not a PID. %1").arg(allowedNumbers(2)));
    return pid ? std::optional<quint16>(quint16(*pid)) : std::nullopt;
}

std::optional<QByteArray> CustomPID::CurrentData()
{
    const QWidget* tab = tabWidget->currentWidget();
    for (const ValueField& field : valueFields) {
        if (tab != field.edit->parentWidget())
            continue;
        const std::optional<quint32> value = ParseNumber(field.edit->text(), largestOf(field.width));
        if (!value) {
            field.message->setProblem(tr("Not a %1-byte value. %2").arg(field.width).arg(allowedNumbers(field.width)));
            return std::nullopt;
        }
        QByteArray bytes(field.width, '\0');
        // In the 2-byte tab "258" becomes the bytes 01 02; small numbers keep their leading zero
        // bytes, so the data is as long as the tab says.
        Wire::ByteWriter(bytes).be(0, field.width, *value);
        return bytes;
    }
    // The current page belongs to no number field, so it is the raw tab. Its bytes go out
    // unchecked, and an empty buffer is a valid request without data.
    return rawData;
}

void CustomPID::send(bool isSet)
{
    // Both fields are judged, so that each refused one shows its note.
    const std::optional<quint16> typed = typedPid();
    const std::optional<QByteArray> data = CurrentData();
    if (!typed || !data)
        return;
    const quint16 pid = *typed;
    // A GET carries the tab's data too, so on a number tab it needs a valid number just as a SET
    // does. A negative result means that the request was not sent.
    const int sendID = isSet ? rdm.SendCustomSet(device, pid, *data) : rdm.SendCustomGet(device, pid, *data);
    if (sendID >= 0) {
        pending.append({ pid, sendID });
        return;
    }
    // No answer and no timeout will come for it, so nothing waits for one.
    KM_WARN(kChannel, "Custom {0} of PID {1:#06x} to {2} was not sent", isSet ? "SET" : "GET", pid,
            QString::fromLatin1(device->uid().toHex(':')));
    Dialogs::get().critical(tr("Request Not Sent - %1").arg(deviceLabel()),
                            tr("Custom RDM request not sent. PID: 0x%1\nThe same request may still be waiting for its "
                               "answer, or the responder cannot be reached.")
                                .arg(hexPid(pid)));
}

// The ID and the PID must both match. Since a match is erased, a second signal for the same
// request finds nothing and is dropped.
bool CustomPID::takePending(int sendID, quint16 pid)
{
    const auto found = std::find_if(pending.begin(), pending.end(), [sendID, pid](const PendingRequest& request) {
        return request.sendID == sendID && request.pid == pid;
    });
    if (found == pending.end())
        return false;
    pending.erase(found);
    return true;
}

void CustomPID::GetResponse(int sendID, ushort pid, bool ack, QByteArray data)
{
    if (!takePending(sendID, pid))
        return;
    KM_DEBUG(kChannel, "CUSTOM GET RESPONSE {0}", pid);
    showResponse(pid, false, ack, data);
}

void CustomPID::SetResponse(int sendID, ushort pid, bool ack, QByteArray data)
{
    if (!takePending(sendID, pid))
        return;
    KM_DEBUG(kChannel, "CUSTOM SET RESPONSE {0}", pid);
    showResponse(pid, true, ack, data);
}

void CustomPID::showResponse(ushort pid, bool isSet, bool ack, const QByteArray& data)
{
    // No pointer is kept: the window has no parent and frees itself when closed.
    auto* response = new CustomRDMResponse(device, pid, isSet, ack, data);
    response->show();
}

void CustomPID::MessageTimeout(int sendID, ushort pid)
{
    // Off the list before the box: its event loop may deliver more.
    if (!takePending(sendID, pid))
        return;
    KM_DEBUG(kChannel, "CUSTOM Message Timeout {0}", pid);
    Dialogs::get().critical(tr("Message Timeout - %1").arg(deviceLabel()),
                            tr("Custom RDM message timeout. PID: 0x%1\nPlease try again.").arg(hexPid(pid)));
}

// Looked up anew on each call, so later boxes show the record's current label while the window
// title keeps the one from construction.
QString CustomPID::deviceLabel() const
{
    return RDM::DecodedText(*device->config(), QStringLiteral("Device Label"));
}

} // namespace KeltoManager::UI

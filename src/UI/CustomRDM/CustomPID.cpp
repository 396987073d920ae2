#include "UI/CustomRDM/CustomPID.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/RDMProcessor.h"
#include "UI/CustomRDM/CustomRDMResponse.h"
#include "UI/HexEdit/HexEdit.h"
#include "UI/MessageBoxes/MessageBoxes.h"
#include "Wire/ByteReader.h"
#include "Wire/ByteWriter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace KeltoManager::UI {
namespace {

const char* const kChannel = "RDM";

QString hexPid(quint16 pid) { return QString::number(pid, 16); }

} // namespace

CustomPID::CustomPID(ArtNet::ArtRdmDevice* device, RDM::RDMProcessor& rdm)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowCloseButtonHint),
      rdm(rdm), device(device)
{
    setObjectName(QStringLiteral("CustomPID"));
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
    pidEdit->setMaxLength(6);
    pidRow->addWidget(pidLabel);
    pidRow->addWidget(pidEdit);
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
    tabWidget->addTab(buildValueTab(byteEdit, "tab_2", "byteEdit", 4), QStringLiteral("  1 Byte  "));
    tabWidget->addTab(buildValueTab(byteEditDouble, "tab_3", "byteEditDouble", 6), QStringLiteral("  2 Bytes  "));
    tabWidget->addTab(buildValueTab(byteEditQuad, "tab_4", "byteEditQuad", 10), QStringLiteral("  4 Bytes  "));
    tabWidget->addTab(buildRawTab(), QStringLiteral("  Raw  "));
    tabWidget->setCurrentIndex(3);
    grid->addWidget(tabWidget, 1, 0, 1, 3);

    setWindowTitle(tr("Custom PID - %1").arg(deviceLabel()));

    connect(getButton, &QPushButton::clicked, this, [this] { send(false); });
    connect(setButton, &QPushButton::clicked, this, [this] { send(true); });
    connect(&rdm, &RDM::RDMProcessor::CustomMessageGetResponse, this, &CustomPID::GetResponse);
    connect(&rdm, &RDM::RDMProcessor::CustomMessageSetResponse, this, &CustomPID::SetResponse);
    connect(&rdm, &RDM::RDMProcessor::CustomMessageTimeout, this, &CustomPID::MessageTimeout);
}

QWidget* CustomPID::buildValueTab(QLineEdit*& edit, const char* tabName, const char* objectName, int maxLength)
{
    auto* tab = new QWidget();
    tab->setObjectName(QLatin1String(tabName));
    auto* layout = new QVBoxLayout(tab);
    edit = new QLineEdit(tab);
    edit->setObjectName(QLatin1String(objectName));
    edit->setMaxLength(maxLength);
    layout->addWidget(edit);
    layout->addStretch();
    return tab;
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

    connect(byteAmount, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int size) {
        // Bytes typed so far stay; new ones are zero.
        rawData = rawData.left(size) + QByteArray(std::max(0, size - rawData.size()), '\0');
        hexEdit->setData(rawData);
    });
    connect(hexEdit, &HexEdit::dataChanged, this, [this] { rawData = hexEdit->data(); });
    return tab;
}

QByteArray CustomPID::ParseNumber(const QString& text)
{
    bool ok = false;
    quint32 number = 0;
    if (text.size() > 1 && text.startsWith(QLatin1String("0x")))
        number = text.midRef(2).toUInt(&ok, 16);
    else
        number = text.toUInt(&ok, 10);
    QByteArray bytes(4, '\0');
    Wire::ByteWriter(bytes).u32be(0, ok ? number : 0);
    return bytes;
}

QByteArray CustomPID::CurrentData() const
{
    const QWidget* tab = tabWidget->currentWidget();
    if (tab == byteEdit->parentWidget())
        return ParseNumber(byteEdit->text()).right(1);
    if (tab == byteEditDouble->parentWidget())
        return ParseNumber(byteEditDouble->text()).right(2);
    if (tab == byteEditQuad->parentWidget())
        return ParseNumber(byteEditQuad->text());
    return rawData;
}

void CustomPID::send(bool isSet)
{
    const quint16 pid = Wire::ByteReader(ParseNumber(pidEdit->text())).u16be(2);
    const QByteArray data = CurrentData();
    const int sendID = isSet ? rdm.SendCustomSet(device, pid, data) : rdm.SendCustomGet(device, pid, data);
    if (sendID >= 0) {
        pending.append({ pid, sendID });
        return;
    }
    // No answer and no timeout will come for it, so nothing waits for one.
    KM_WARN(kChannel, "Custom {0} of PID {1:#06x} to {2} was not sent", isSet ? "SET" : "GET", pid,
            QString::fromLatin1(device->uid().toHex(':')));
    MessageBoxes::critical(tr("Request Not Sent - %1").arg(deviceLabel()),
                           tr("Custom RDM request not sent. PID: 0x%1\nThe same request may still be waiting for its "
                              "answer, or the responder cannot be reached.")
                               .arg(hexPid(pid)));
}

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
    auto* response = new CustomRDMResponse(device, pid, isSet, ack, data);
    response->show();
}

void CustomPID::MessageTimeout(int sendID, ushort pid)
{
    // Off the list before the box: its event loop may deliver more.
    if (!takePending(sendID, pid))
        return;
    KM_DEBUG(kChannel, "CUSTOM Message Timeout {0}", pid);
    MessageBoxes::critical(tr("Message Timeout - %1").arg(deviceLabel()),
                           tr("Custom RDM message timeout. PID: 0x%1\nPlease try again.").arg(hexPid(pid)));
}

QString CustomPID::deviceLabel() const
{
    return RDM::DecodedText(*device->config(), QStringLiteral("Device Label"));
}

} // namespace KeltoManager::UI

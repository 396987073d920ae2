#pragma once

#include <QByteArray>
#include <QDialog>
#include <QVector>

class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
}

namespace KeltoManager::RDM {
class RDMProcessor;
}

namespace KeltoManager::UI {

class HexEdit;

// Sends any parameter to one responder as a raw GET or SET through the RDM engine and shows
// each answer in a response window of its own. Several may be open at once: each reacts only
// to the answers of the requests it sent. Deletes itself when closed.
class CustomPID : public QDialog {
    Q_OBJECT
public:
    // The responder's record lives for the whole run.
    CustomPID(ArtNet::ArtRdmDevice* device, RDM::RDMProcessor& rdm);

    // "0x" and hex digits, or decimal digits, as an unsigned 32-bit number, high byte first;
    // anything else gives 0.
    static QByteArray ParseNumber(const QString& text);

public Q_SLOTS:
    void GetResponse(int sendID, ushort pid, bool ack, QByteArray data);
    void SetResponse(int sendID, ushort pid, bool ack, QByteArray data);
    void MessageTimeout(int sendID, ushort pid);

private:
    struct PendingRequest {
        quint16 pid;
        int sendID;
    };

    QWidget* buildValueTab(QLineEdit*& edit, const char* tabName, const char* objectName, int maxLength);
    QWidget* buildRawTab();
    // The parameter data the current tab holds.
    QByteArray CurrentData() const;
    void send(bool isSet);
    // Takes the request off the list; false when this dialog did not send it.
    bool takePending(int sendID, quint16 pid);
    void showResponse(ushort pid, bool isSet, bool ack, const QByteArray& data);
    QString deviceLabel() const;

    RDM::RDMProcessor& rdm;
    ArtNet::ArtRdmDevice* device;
    QByteArray rawData;
    QVector<PendingRequest> pending;

    QLineEdit* pidEdit;
    QTabWidget* tabWidget;
    QLineEdit* byteEdit = nullptr;
    QLineEdit* byteEditDouble = nullptr;
    QLineEdit* byteEditQuad = nullptr;
    QSpinBox* byteAmount = nullptr;
    HexEdit* hexEdit = nullptr;
};

} // namespace KeltoManager::UI

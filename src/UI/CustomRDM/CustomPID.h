#pragma once

#include <QByteArray>
#include <QDialog>
#include <QVector>

#include <array>
#include <optional>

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

class FieldMessage;
class HexEdit;

// Sends any parameter to one responder as a raw GET or SET through the RDM engine and shows
// each answer in a response window of its own. Several may be open at once: each reacts only
// to the answers of the requests it sent. Deletes itself when closed.
class CustomPID : public QDialog {
    Q_OBJECT
public:
    // The responder's record lives for the whole run.
    CustomPID(ArtNet::ArtRdmDevice* device, RDM::RDMProcessor& rdm);

    // Decimal digits, or "0x" and hex digits, up to `maximum`; anything else is no number.
    static std::optional<quint32> ParseNumber(const QString& text, quint32 maximum);

public Q_SLOTS:
    void GetResponse(int sendID, ushort pid, bool ack, QByteArray data);
    void SetResponse(int sendID, ushort pid, bool ack, QByteArray data);
    void MessageTimeout(int sendID, ushort pid);

private:
    struct PendingRequest {
        quint16 pid;
        int sendID;
    };

    // A tab of one number of `width` bytes, sent high byte first.
    struct ValueField {
        int width = 1;
        QLineEdit* edit = nullptr;
        FieldMessage* message = nullptr;
    };

    QWidget* buildValueTab(ValueField& field, int width, const char* tabName, const char* objectName, int maxLength);
    QWidget* buildRawTab();
    // The note beside an edit, named after it, saying why its text was refused.
    FieldMessage* noteFor(QLineEdit* edit, QWidget* parent);
    // The PID typed; none, with a note beside the field, when the text is not one.
    std::optional<quint16> typedPid();
    // The parameter data the current tab holds; none, with a note beside the field, when its
    // text is not a number of the tab's size.
    std::optional<QByteArray> CurrentData();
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
    FieldMessage* pidMessage;
    QTabWidget* tabWidget;
    std::array<ValueField, 3> valueFields;
    QSpinBox* byteAmount = nullptr;
    HexEdit* hexEdit = nullptr;
};

} // namespace KeltoManager::UI

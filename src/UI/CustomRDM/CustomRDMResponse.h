#pragma once

#include <QByteArray>
#include <QDialog>

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
}

namespace KeltoManager::UI {

// One answer to a custom PID request, shown byte for byte. Independent of the dialog that
// asked: it stays open after that one is closed, and deletes itself when closed.
class CustomRDMResponse : public QDialog {
    Q_OBJECT
public:
    CustomRDMResponse(ArtNet::ArtRdmDevice* device, ushort pid, bool isSet, bool ack, const QByteArray& data);
};

} // namespace KeltoManager::UI

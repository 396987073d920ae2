#pragma once

#include "sim/ZenthraSimNode.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QPair>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

class QUdpSocket;

namespace KeltoTest {

// Many simulated Zenthra nodes behind one UDP socket on port 6554. open() binds the socket in
// the calling thread's network namespace, so call it inside NetLab::PeerScope to put the nodes
// on the peer side; afterwards the farm runs on its thread's event loop.
class ZenthraNodeFarm : public QObject {
    Q_OBJECT
public:
    explicit ZenthraNodeFarm(QObject* parent = nullptr);
    ~ZenthraNodeFarm() override;

    bool open();
    ZenthraSimNode* addNode(const ZenthraSimNode::Options& options);
    ZenthraSimNode* node(int index) const { return nodes.at(size_t(index)).get(); }

    // Polls that arrived through that peer-side device (e.g. "kmP1").
    int pollsOn(const QString& device) const { return pollsByDevice.value(device); }
    int repliesSent() const { return sent; }
    // Replies that could not be written (not those that waited for room in the send buffer).
    int sendFailures() const { return failures; }

private:
    void readPending();
    void queueReply(const ZenthraSimNode& node, const QNetworkDatagram& poll);
    void flush();

    std::unique_ptr<QUdpSocket> socket;
    std::vector<std::unique_ptr<ZenthraSimNode>> nodes;
    QHash<int, QString> deviceByIndex;
    std::map<quint32, std::unique_ptr<QUdpSocket>> sendSockets; // by IPv4 address
    QHash<QString, int> pollsByDevice;
    QList<QPair<QUdpSocket*, QNetworkDatagram>> outgoing;
    QTimer retryTimer;
    int sent = 0;
    int failures = 0;
};

} // namespace KeltoTest

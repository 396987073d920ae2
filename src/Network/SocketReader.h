#pragma once

#include "Network/DatagramReadLoop.h"
#include "Network/NetworkPlatform.h"

#include <QNetworkDatagram>
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;
class QUdpSocket;

namespace KeltoManager::Network {

class DatagramBatch;

// Reads the datagrams of one bound socket. On Linux it reads in batches (recvmmsg) from a
// descriptor of its own with its own read notification, and never reads through the
// QUdpSocket (which switches its own notification off once it is not read). Elsewhere, and
// in the portable build, it reads through the QUdpSocket: on readyRead, and on a queued call
// while datagrams may remain. A child of the socket.
class SocketReader : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QNetworkDatagram&)>;

    // `readable` runs on the event loop whenever datagrams wait; it calls read().
    SocketReader(QUdpSocket* socket, std::function<void()> readable);
    ~SocketReader() override;

    // Hands at most `limit` waiting datagrams to `handle`. A call made from inside `handle`
    // (a nested event loop) reads nothing: the outer call is still using the buffers.
    ReadStop read(int limit, const Handler& handle);
    // Why the last read failed.
    QString errorString() const;

private:
    ReadStop readNow(int limit, const Handler& handle);
    // Through the QUdpSocket: reads again on the next pass of the event loop.
    void readLater();

    QUdpSocket* const socket;
    const std::function<void()> readable;
    QSocketNotifier* notifier = nullptr; // null while reading through the QUdpSocket
    bool reading = false;
    bool readQueued = false; // through the QUdpSocket only
#if KELTO_LINUX_NETWORK
    std::unique_ptr<DatagramBatch> batch;
    int descriptor = -1;
    int readError = 0; // errno of the last failed batch
#endif
};

} // namespace KeltoManager::Network

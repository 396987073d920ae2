#include "Network/SocketReader.h"

#include "Network/DatagramBatch.h"

#include <QSocketNotifier>
#include <QUdpSocket>

#if KELTO_LINUX_NETWORK
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace KeltoManager::Network {

SocketReader::SocketReader(QUdpSocket* socket, std::function<void()> readable)
    : QObject(socket), socket(socket), readable(std::move(readable))
{
#if KELTO_LINUX_NETWORK
    // A descriptor of its own: two read notifiers on one descriptor clash in some event loops.
    descriptor = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (descriptor >= 0) {
        batch = std::make_unique<DatagramBatch>(descriptor, socket->localPort());
        notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, this->readable);
        return;
    }
#endif
    // While a read is queued it comes first; answering readyRead as well would read two
    // turns' worth in one pass of the event loop.
    connect(socket, &QUdpSocket::readyRead, this, [this] {
        if (!readQueued)
            this->readable();
    });
}

SocketReader::~SocketReader()
{
    delete notifier;
#if KELTO_LINUX_NETWORK
    batch.reset();
    if (descriptor >= 0)
        ::close(descriptor);
#endif
}

ReadStop SocketReader::read(int limit, const Handler& handle)
{
    if (reading) {
        // Level-triggered: it would fire on every pass of the nested loop. The outer call
        // switches it on again.
        if (notifier)
            notifier->setEnabled(false);
        return ReadStop::LimitReached;
    }
    reading = true;
    const ReadStop stop = readNow(limit, handle);
    reading = false;
    if (notifier) {
        if (!notifier->isEnabled())
            notifier->setEnabled(true);
    } else if (stop == ReadStop::LimitReached) {
        // The QUdpSocket signals no readyRead inside one it is emitting, and none at all once
        // one went unanswered, until it is read again: after a listener's nested event loop
        // it may stay quiet with datagrams waiting. What remains is read on a queued call.
        readLater();
    }
    return stop;
}

void SocketReader::readLater()
{
    if (readQueued)
        return;
    readQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            readQueued = false;
            readable();
        },
        Qt::QueuedConnection);
}

ReadStop SocketReader::readNow(int limit, const Handler& handle)
{
#if KELTO_LINUX_NETWORK
    if (batch) {
        const ReadStop stop = readPendingBatches(*batch, limit, handle);
        if (stop == ReadStop::ReadFailed)
            readError = errno;
        return stop;
    }
#endif
    return readPendingDatagrams(*socket, limit, handle);
}

QString SocketReader::errorString() const
{
#if KELTO_LINUX_NETWORK
    if (batch)
        return qt_error_string(readError);
#endif
    return socket->errorString();
}

} // namespace KeltoManager::Network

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

SocketReader::SocketReader(QUdpSocket* socket, std::function<void()> readable) : QObject(socket), socket(socket)
{
#if KELTO_LINUX_NETWORK
    // A descriptor of its own: two read notifiers on one descriptor clash in some event loops.
    descriptor = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (descriptor >= 0) {
        batch = std::make_unique<DatagramBatch>(descriptor, socket->localPort());
        notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, std::move(readable));
        return;
    }
#endif
    connect(socket, &QUdpSocket::readyRead, this, std::move(readable));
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
    if (notifier && !notifier->isEnabled())
        notifier->setEnabled(true);
    return stop;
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

/*
 * Drives the network lab through the ip tool and /proc, with the lab's names and addresses taken
 * from environment variables. Link changes go through one helper that logs the tool's output and
 * gives false on failure. A removed link's hardware address waits in a process-wide table until
 * restoreLink takes it, so a link must be removed here before it can be restored. PeerScope moves
 * only the calling thread into the peer namespace and back, while runInPeer starts a separate
 * process there.
 */
#include "common/NetLab.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QNetworkInterface>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>
#include <QTextStream>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace KeltoTest {
namespace {

QString env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// Hardware addresses of links removed by removeLink, so restoreLink brings back the same adapter.
QHash<int, QString>& removedLinks()
{
    static QHash<int, QString> macs;
    return macs;
}

bool ip(const QStringList& arguments)
{
    QString output;
    if (NetLab::run(QStringLiteral("ip"), arguments, &output) == 0)
        return true;
    qWarning("ip %s: %s", qPrintable(arguments.join(QLatin1Char(' '))), qPrintable(output.trimmed()));
    return false;
}

// Equal inode numbers mean the same namespace; 0 stands for a path that could not be read.
ino_t namespaceInode(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 ? st.st_ino : 0;
}

} // namespace

bool NetLab::active()
{
    if (appNamespace().isEmpty() || peerNamespace().isEmpty())
        return false;
    // Refuse the machine's own namespace whatever the environment says.
    const ino_t own = namespaceInode("/proc/self/ns/net");
    // Process 1 stands for the machine's own namespace, to be compared with the one this process
    // is in.
    const ino_t host = namespaceInode("/proc/1/ns/net");
    return own != 0 && own != host;
}

QString NetLab::appNamespace() { return env("KELTO_LAB_APP_NS"); }
QString NetLab::peerNamespace() { return env("KELTO_LAB_PEER_NS"); }
// Unset or non-numeric text converts to 0, so the result is raised to at least one link.
int NetLab::links() { return qMax(1, env("KELTO_LAB_LINKS").toInt()); }

QList<QHostAddress> NetLab::peerAddresses()
{
    QList<QHostAddress> addresses;
    for (const QString& text : env("KELTO_LAB_PEER_IPS").split(QLatin1Char(' '), Qt::SkipEmptyParts))
        addresses.append(QHostAddress(text));
    return addresses;
}

static int runProcess(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    // Error text joins the normal output, so the reason for a failed command reaches the warning
    // that ip() prints.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // This is also false when the program cannot be started, so -1 covers a failed start, a run
    // longer than 30 seconds and, further down, a crash.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int NetLab::run(const QString& program, const QStringList& arguments, QString* output)
{
    return runProcess(program, arguments, output);
}

int NetLab::runInPeer(const QString& program, const QStringList& arguments, QString* output)
{
    return runProcess(QStringLiteral("ip"), QStringList{ QStringLiteral("netns"), QStringLiteral("exec"), peerNamespace(), program } + arguments,
                      output);
}

QStringList NetLab::igmpGroups(const QString& device)
{
    QFile file(QStringLiteral("/proc/net/igmp"));
    QStringList groups;
    // An unreadable file gives the same empty list as a device without groups.
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    // A device line begins with its index, and the indented group lines after it belong to that
    // device until the next device line. The heading matches neither pattern.
    static const QRegularExpression deviceLine(QStringLiteral("^\\d+\\s+(\\S+)\\s*:"));
    static const QRegularExpression groupLine(QStringLiteral("^\\s+([0-9A-Fa-f]{8})\\s"));
    QString current;
    for (const QString& line : lines) {
        const auto deviceMatch = deviceLine.match(line);
        if (deviceMatch.hasMatch()) {
            current = deviceMatch.captured(1);
            continue;
        }
        const auto groupMatch = groupLine.match(line);
        if (groupMatch.hasMatch() && current == device) {
            // Network-order bytes printed as a host-order (little-endian) number.
            const quint32 value = groupMatch.captured(1).toUInt(nullptr, 16);
            // The lowest byte comes first: FB0000E0 gives E0, 00, 00, FB, which is 224.0.0.251.
            groups.append(QStringLiteral("%1.%2.%3.%4")
                              .arg(value & 0xFF)
                              .arg((value >> 8) & 0xFF)
                              .arg((value >> 16) & 0xFF)
                              .arg((value >> 24) & 0xFF));
        }
    }
    return groups;
}

bool NetLab::setLinkUp(int link, bool up)
{
    if (!ip({ "link", "set", appDevice(link), up ? "up" : "down" }))
        return false;
    // Taking a link down returns at once; only bringing it up waits.
    return !up || NetLab::waitUntilRunning(appDevice(link));
}

bool NetLab::addAppAddress(int link, const QString& addressWithPrefix)
{
    return ip({ "addr", "add", addressWithPrefix, "brd", "+", "dev", appDevice(link) });
}

bool NetLab::removeAppAddress(int link, const QString& addressWithPrefix)
{
    return ip({ "addr", "del", addressWithPrefix, "dev", appDevice(link) });
}

bool NetLab::removeLink(int link)
{
    // Read before the deletion, because the address cannot be looked up once the device is gone.
    const QString mac = QNetworkInterface::interfaceFromName(appDevice(link)).hardwareAddress();
    if (!ip({ "link", "del", appDevice(link) }))
        return false;
    removedLinks().insert(link, mac);
    return true;
}

bool NetLab::restoreLink(int link)
{
    if (!removedLinks().contains(link))
        return false;
    const QString app = appDevice(link);
    const QString peer = peerDevice(link);
    const QString peerNs = peerNamespace();
    // Deleting one veth end removed the other too, so the pair is made anew, with the peer end
    // placed straight into its namespace. The chain stops at the first command that fails. take()
    // has emptied the table entry by then, so another call for this link returns false at the
    // check above.
    bool ok = ip({ "link", "add", app, "address", removedLinks().take(link), "type", "veth", "peer", "name", peer, "netns", peerNs })
        && ip({ "addr", "add", appAddress(link).toString() + "/24", "brd", "+", "dev", app })
        && ip({ "-n", peerNs, "addr", "add", peerAddress(link).toString() + "/24", "brd", "+", "dev", peer });
    // The closing dot matters: "198.18.1." does not match an address in 198.18.10.x. The link's
    // main peer address is skipped in the loop because it was added above.
    const QString sameSubnet = QStringLiteral("198.18.%1.").arg(link);
    for (const QHostAddress& extra : peerAddresses()) {
        if (ok && extra != peerAddress(link) && extra.toString().startsWith(sameSubnet))
            ok = ip({ "-n", peerNs, "addr", "add", extra.toString() + "/24", "brd", "+", "dev", peer });
    }
    // Both ends come up before the routes are added, since the kernel refuses a route over a
    // device that is down.
    ok = ok && ip({ "link", "set", app, "up" }) && ip({ "-n", peerNs, "link", "set", peer, "up" });
    if (ok && link == 0) {
        // The lab's routes leave over link 0 and went with it.
        ok = ip({ "route", "add", "default", "dev", app }) && ip({ "route", "add", "224.0.0.0/4", "dev", app })
            && ip({ "-n", peerNs, "route", "add", "default", "dev", peer })
            && ip({ "-n", peerNs, "route", "add", "224.0.0.0/4", "dev", peer });
    }
    return ok && NetLab::waitUntilRunning(app);
}

int NetLab::appInterfaceIndex(int link) { return QNetworkInterface::interfaceIndexFromName(appDevice(link)); }

NetLab::PeerScope::PeerScope()
{
    // setns changes a single thread, so the way back is taken from thread-self; /proc/self would
    // show the main thread's namespace.
    ownNamespace = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const QByteArray peerPath = QByteArray("/run/netns/") + peerNamespace().toLocal8Bit();
    const int peer = ::open(peerPath.constData(), O_RDONLY | O_CLOEXEC);
    if (ownNamespace < 0 || peer < 0 || ::setns(peer, CLONE_NEWNET) != 0) {
        // The destructor does not run when a constructor throws, so whichever descriptors were
        // opened are closed here.
        if (peer >= 0)
            ::close(peer);
        if (ownNamespace >= 0)
            ::close(ownNamespace);
        throw std::runtime_error("cannot enter the peer namespace");
    }
    ::close(peer);
}

NetLab::PeerScope::~PeerScope()
{
    if (ownNamespace >= 0) {
        if (::setns(ownNamespace, CLONE_NEWNET) != 0)
            std::terminate(); // a test thread left in the wrong namespace would mislead every later check
        ::close(ownNamespace);
    }
}

// Checks every 20 ms. A device that does not exist has no flags set, so it is waited for in the
// same way and ends in false.
bool NetLab::waitUntilRunning(const QString& device)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        if (QNetworkInterface::interfaceFromName(device).flags().testFlag(QNetworkInterface::IsRunning))
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace KeltoTest

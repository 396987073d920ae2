#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <utility>

namespace KeltoTest {

// The network lab a test runs in (tests/netns/netlab-run): the test process lives on the
// app side; simulated devices are made on the peer side.
class NetLab {
public:
    // True inside a lab and outside the machine's own network namespace.
    static bool active();
    static QString appNamespace();
    static QString peerNamespace();
    static int links();
    static QHostAddress appAddress(int link) { return QHostAddress(QStringLiteral("198.18.%1.1").arg(link)); }
    static QHostAddress peerAddress(int link) { return QHostAddress(QStringLiteral("198.18.%1.2").arg(link)); }
    static QString appDevice(int link) { return QStringLiteral("kmA%1").arg(link); }
    static QString peerDevice(int link) { return QStringLiteral("kmP%1").arg(link); }
    // The peer side's extra addresses (--peer-ips) and its link addresses.
    static QList<QHostAddress> peerAddresses();

    // Runs a program on the app side (or the peer side); returns its exit code.
    static int run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    static int runInPeer(const QString& program, const QStringList& arguments, QString* output = nullptr);

    // The IPv4 groups joined on an app-side device, read from /proc/net/igmp.
    static QStringList igmpGroups(const QString& device);

    // Changes to the app side of a link as a technician makes them: a cable pulled and
    // plugged back, an address changed, an adapter unplugged and plugged in again. Each returns
    // true when it worked; those that bring a link up wait until it reports running.
    static bool setLinkUp(int link, bool up);
    static bool addAppAddress(int link, const QString& addressWithPrefix); // e.g. "198.18.0.50/24"
    static bool removeAppAddress(int link, const QString& addressWithPrefix);
    // Deletes the link, both ends, as an unplugged USB adapter vanishes.
    static bool removeLink(int link);
    // Makes a removed link again with its former hardware address, addresses and routes. The
    // interface indices are new: make peer sockets after this.
    static bool restoreLink(int link);
    static int appInterfaceIndex(int link);
    // Waits (at most 5 s) until an app-side device reports running, as a veth pair does a
    // moment after both ends are up.
    static bool waitUntilRunning(const QString& device);

    // Runs fn with the calling thread in the peer namespace; sockets bound inside stay there.
    template <class Fn>
    static auto inPeer(Fn&& fn)
    {
        PeerScope scope;
        return std::forward<Fn>(fn)();
    }

    class PeerScope {
    public:
        PeerScope();
        ~PeerScope();
        PeerScope(const PeerScope&) = delete;
        PeerScope& operator=(const PeerScope&) = delete;

    private:
        int ownNamespace = -1;
    };
};

} // namespace KeltoTest

// For the initTestCase of every lab test: never run outside the lab.
#define KELTO_REQUIRE_LAB()                                                                          \
    do {                                                                                             \
        if (!::KeltoTest::NetLab::active())                                                          \
            QSKIP("not inside the network lab; run through tests/netns/netlab-run (ctest -L netns)"); \
    } while (0)

/*
 * Checks how the system's report of a received IPv4 message becomes a QNetworkDatagram. On Linux,
 * DatagramBatch::headerOf turns a msghdr into a plain Header; ReusedDatagram::fill then combines a
 * Header with the payload in an object that is refilled for the next message. The tests look at
 * each half alone: headers made by hand go into fill, and a msghdr built in memory goes into
 * headerOf, so no socket is opened. Because the object is reused, the main concerns are fields
 * left over from the previous message and copies that change after the next fill.
 */
#include "Network/DatagramBatch.h"
#include "Network/ReusedDatagram.h"

#include <QtTest>

#if KELTO_LINUX_NETWORK
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#endif

using namespace KeltoManager::Network;

namespace {

using Header = ReusedDatagram::Header;

Header header(const char* sender, quint16 senderPort, const char* destination, int interfaceIndex = 3, int hopLimit = 64)
{
    Header h;
    h.sender = QHostAddress(QString::fromLatin1(sender)).toIPv4Address();
    h.senderPort = senderPort;
    h.hasDestination = destination != nullptr;
    h.destination = destination ? QHostAddress(QString::fromLatin1(destination)).toIPv4Address() : 0;
    h.interfaceIndex = interfaceIndex;
    h.hopLimit = hopLimit;
    return h;
}

// Puts every field a refill could leave stale into one line, so a single comparison covers them
// all and a failure shows which one is wrong. A null destination prints as "none".
QString describe(const QNetworkDatagram& d)
{
    return QStringLiteral("%1 %2:%3 -> %4:%5 if%6 hop%7")
        .arg(QString::fromLatin1(d.data()), d.senderAddress().toString())
        .arg(d.senderPort())
        .arg(d.destinationAddress().isNull() ? QStringLiteral("none") : d.destinationAddress().toString())
        .arg(d.destinationPort())
        .arg(d.interfaceIndex())
        .arg(d.hopLimit());
}

} // namespace

// Lets QVariant carry a Header, which addColumn and QFETCH need for their columns. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ReusedDatagram::Header)

// How a received datagram is described to the listeners: one object refilled per datagram,
// from the system's report of the message.
class TestReceivedDatagram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two datagrams in a row: the second must show its own fields, whatever the first held.
    void refillShowsEachDatagram_data()
    {
        QTest::addColumn<Header>("first");
        QTest::addColumn<Header>("second");
        QTest::addColumn<QString>("expected");
        // The headers are equal and just the payload changes from "one" to "two". A Header has no
        // destination port: the 5568 in the expected text is the port given to the ReusedDatagram
        // constructor.
        QTest::newRow("same addresses") << header("198.18.0.2", 6454, "198.18.0.1") << header("198.18.0.2", 6454, "198.18.0.1")
                                        << "two 198.18.0.2:6454 -> 198.18.0.1:5568 if3 hop64";
        QTest::newRow("another sender") << header("198.18.0.2", 6454, "198.18.0.1") << header("198.18.0.10", 7000, "198.18.0.1")
                                        << "two 198.18.0.10:7000 -> 198.18.0.1:5568 if3 hop64";
        QTest::newRow("a group") << header("198.18.0.2", 5568, "198.18.0.1")
                                 << header("198.18.0.2", 5568, "239.255.250.214", 4, 1)
                                 << "two 198.18.0.2:5568 -> 239.255.250.214:5568 if4 hop1";
        // The first message had a destination and the second has none, so the old address must go
        // and the port with it: a datagram without a destination shows port -1, not 5568.
        QTest::newRow("no packet information") << header("198.18.0.2", 5568, "198.18.0.1") << header("198.18.0.2", 5568, nullptr, 0, -1)
                                               << "two 198.18.0.2:5568 -> none:-1 if0 hop-1";
        QTest::newRow("packet information again, 0.0.0.0") << header("198.18.0.2", 5568, nullptr, 0, -1)
                                                           << header("198.18.0.2", 5568, "0.0.0.0")
                                                           << "two 198.18.0.2:5568 -> 0.0.0.0:5568 if3 hop64";
        QTest::newRow("sender 0.0.0.0 first") << header("0.0.0.0", 1, "198.18.0.1") << header("198.18.0.2", 2, "198.18.0.1")
                                              << "two 198.18.0.2:2 -> 198.18.0.1:5568 if3 hop64";
    }
    void refillShowsEachDatagram()
    {
        QFETCH(Header, first);
        QFETCH(Header, second);
        QFETCH(QString, expected);
        ReusedDatagram reused(5568);
        reused.fill("one", 3, first);
        // The result is a reference to the refilled object, so it has to be looked at before any
        // further fill.
        const QNetworkDatagram& datagram = reused.fill("two", 3, second);
        QCOMPARE(describe(datagram), expected);
        QVERIFY(datagram.isValid());
    }

    // A listener keeps a datagram, its bytes or its sender; the next datagram must not change
    // what it kept.
    void keptCopiesOutliveTheRefill()
    {
        ReusedDatagram reused(6454);
        const QNetworkDatagram& first = reused.fill("first", 5, header("198.18.0.2", 6454, "198.18.0.1"));
        // This makes a copy, whereas first is merely a reference that the fills below write
        // through. The bytes and addresses are kept separately too, since a listener may hold on
        // to just one of them.
        const QNetworkDatagram kept = first;
        const QByteArray keptBytes = first.data();
        const QHostAddress keptSender = first.senderAddress();
        const QHostAddress keptDestination = first.destinationAddress();

        // The two refills differ on purpose: this one keeps both addresses and brings longer data,
        // the next has the length of "first" again but other addresses. Bytes overwritten in place
        // or a shared address would show up in the kept values.
        reused.fill("second!", 7, header("198.18.0.2", 6454, "198.18.0.1", 5));
        reused.fill("third", 5, header("198.18.0.77", 1, "239.255.0.1", 6));

        QCOMPARE(describe(kept), QStringLiteral("first 198.18.0.2:6454 -> 198.18.0.1:6454 if3 hop64"));
        QCOMPARE(keptBytes, QByteArray("first"));
        QCOMPARE(keptSender, QHostAddress("198.18.0.2"));
        QCOMPARE(keptDestination, QHostAddress("198.18.0.1"));
    }

    void emptyDatagramIsStillADatagram()
    {
        ReusedDatagram reused(6554);
        // A UDP datagram may carry no payload. With length 0 it must still be valid and keep its
        // destination, so that emptiness is not mistaken for a failed read.
        const QNetworkDatagram& datagram = reused.fill("", 0, header("198.18.0.2", 6554, "255.255.255.255"));
        QVERIFY(datagram.isValid());
        QVERIFY(datagram.data().isEmpty());
        QCOMPARE(datagram.destinationAddress(), QHostAddress(QHostAddress::Broadcast));
    }

#if KELTO_LINUX_NETWORK
    // The system's report of one message: the sender in the name, the destination and the
    // interface in IP_PKTINFO, the hop limit in IP_TTL, possibly among other messages or cut.
    void headerFromTheSystemsReport_data()
    {
        QTest::addColumn<bool>("withPacketInfo");
        QTest::addColumn<bool>("withTtl");
        QTest::addColumn<bool>("foreignFirst");
        QTest::addColumn<int>("cutControlTo"); // bytes of control data the system wrote; -1: all
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << true << true << false << -1 << int(AF_INET) << "198.18.0.2:6454 -> 239.255.0.9 if7 hop3";
        QTest::newRow("another level first") << true << true << true << -1 << int(AF_INET) << "198.18.0.2:6454 -> 239.255.0.9 if7 hop3";
        QTest::newRow("no packet information") << false << true << false << -1 << int(AF_INET) << "198.18.0.2:6454 -> none if0 hop3";
        QTest::newRow("no hop limit") << true << false << false << -1 << int(AF_INET) << "198.18.0.2:6454 -> 239.255.0.9 if7 hop-1";
        QTest::newRow("no control data") << true << true << false << 0 << int(AF_INET) << "198.18.0.2:6454 -> none if0 hop-1";
        // The data ends after the first 4 bytes of in_pktinfo, which are the interface index,
        // while the message's own length still claims the whole structure. Neither index nor
        // address may be used then: the result is "none" and if0, not if7.
        QTest::newRow("packet information cut short") << true << false << false << int(CMSG_LEN(4)) << int(AF_INET)
                                                      << "198.18.0.2:6454 -> none if0 hop-1";
        // With another family the name is not read as an IPv4 address, so sender and port stay 0
        // although the bytes are filled in. The control data does not depend on it and is still
        // used.
        QTest::newRow("not IPv4") << true << true << false << -1 << int(AF_UNSPEC) << "0.0.0.0:0 -> 239.255.0.9 if7 hop3";
    }
    void headerFromTheSystemsReport()
    {
        QFETCH(bool, withPacketInfo);
        QFETCH(bool, withTtl);
        QFETCH(bool, foreignFirst);
        QFETCH(int, cutControlTo);
        QFETCH(int, family);
        QFETCH(QString, expected);

        sockaddr_in from {};
        from.sin_family = sa_family_t(family);
        from.sin_port = htons(6454);
        from.sin_addr.s_addr = htonl(QHostAddress("198.18.0.2").toIPv4Address());
        // The buffer is written through cmsghdr pointers and therefore needs that type's
        // alignment. 256 bytes are ample: on 64-bit Linux the three messages take 32 + 32 + 24 =
        // 88.
        alignas(cmsghdr) char control[256] = {};
        msghdr message {};
        message.msg_name = &from;
        message.msg_namelen = sizeof(from);
        message.msg_control = control;

        // Laid out as the system writes them: each message aligned, one after the other.
        size_t used = 0;
        // Appends one control message. Its cmsg_len counts header and data without the padding
        // behind them, while used moves on by CMSG_SPACE, which includes it, so the next header is
        // aligned. For the 4-byte hop limit on 64-bit Linux that is 20 against 24.
        auto add = [&](int level, int type, const void* data, size_t size) {
            auto* next = reinterpret_cast<cmsghdr*>(control + used);
            next->cmsg_level = level;
            next->cmsg_type = type;
            next->cmsg_len = CMSG_LEN(size);
            memcpy(CMSG_DATA(next), data, size);
            used += CMSG_SPACE(size);
        };
        if (foreignFirst) {
            const qint64 stamp[2] = { 1, 2 };
            add(SOL_SOCKET, SO_TIMESTAMP, stamp, sizeof(stamp));
        }
        if (withPacketInfo) {
            in_pktinfo info {};
            info.ipi_ifindex = 7;
            info.ipi_addr.s_addr = htonl(QHostAddress("239.255.0.9").toIPv4Address());
            info.ipi_spec_dst.s_addr = htonl(QHostAddress("198.18.0.1").toIPv4Address());
            add(IPPROTO_IP, IP_PKTINFO, &info, sizeof(info));
        }
        if (withTtl) {
            const int ttl = 3;
            add(IPPROTO_IP, IP_TTL, &ttl, sizeof(ttl));
        }
        // Set last, since it depends on what was added. A cut leaves the messages in the buffer
        // but declares fewer bytes, so a parser that runs past this length would still find them
        // and fail the row.
        message.msg_controllen = cutControlTo >= 0 ? size_t(cutControlTo) : used;

        const Header h = DatagramBatch::headerOf(message);
        const QString seen = QStringLiteral("%1:%2 -> %3 if%4 hop%5")
                                 .arg(QHostAddress(h.sender).toString())
                                 .arg(h.senderPort)
                                 .arg(h.hasDestination ? QHostAddress(h.destination).toString() : QStringLiteral("none"))
                                 .arg(h.interfaceIndex)
                                 .arg(h.hopLimit);
        QCOMPARE(seen, expected);
    }
#endif
};

QTEST_GUILESS_MAIN(TestReceivedDatagram)
#include "tst_ReceivedDatagram.moc"

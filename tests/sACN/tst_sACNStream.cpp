/*
 * Checks how sACN data streams are made, ticked, changed and ended, judged by the bytes of the
 * packets that leave. Each test gets a new controller built on a fake network that keeps the sent
 * datagrams in a list, so no receiver is needed. Most tests call a stream's timerSlot() by hand
 * and send one packet per call, which makes sequence numbers exact; a few start the real timer and
 * wait on the event loop. Packets are read either at fixed byte offsets or through a separate
 * reader and source, so the expected layout does not depend on the code under test.
 */
#include "Logging/Logging.h"
#include "common/FakeNetworkAccess.h"
#include "common/LogCapture.h"
#include "sACN/sACN.h"
#include "sACN/sACNStream.h"
#include "sim/sACNSink.h"
#include "sim/sACNSource.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using KeltoManager::sACN::I_sACNStream;
using KeltoManager::sACN::sACN;
using KeltoManager::sACN::sACNStream;

namespace {

// Reads two bytes in network order, high byte first: 0x72 then 0x6E gives 0x726E. The quint8 casts
// matter because char may be signed, and a byte such as 0xF9 would otherwise sign-extend and spoil
// the result. Both offset and offset + 1 must lie inside the packet.
quint16 be16(const QByteArray& packet, int offset) { return quint16((quint8(packet[offset]) << 8) | quint8(packet[offset + 1])); }

// Joins two be16() halves, the first one high. The widening to quint32 comes before the shift, so
// the upper half is not shifted out of a 16-bit value.
quint32 be32(const QByteArray& packet, int offset) { return (quint32(be16(packet, offset)) << 16) | be16(packet, offset + 2); }

// A stream of another kind, which may hold any address.
class BareStream : public I_sACNStream {
public:
    // Held without any check, unlike the address of an sACNStream, which refuses some. This lets a
    // test hand sendDataPacket() a destination that a real stream would not accept.
    QHostAddress destination;
    QByteArray levels = QByteArray(512, '\0');

    QHostAddress address() const override { return destination; }
    ushort port() const override { return 0; }
    // Fixed at 1, so a packet that carries another universe shows that the number was taken from
    // the destination address.
    ushort universe() const override { return 1; }
    ushort interval() const override { return 33; }
    QByteArray& data() override { return levels; }
    const QByteArray& data() const override { return levels; }
    QUuid CID() const override { return QUuid(); }
    uchar sequence() const override { return 0; }
    quint8 options() const override { return 0; }
    void setAddress(const QHostAddress& address) override { destination = address; }
    void setPort(ushort) override {}
    void setUniverse(ushort) override {}
    void setInterval(ushort) override {}
    void stop() override {}
    void start() override {}
    void setData(const QByteArray& data) override { levels = data; }
};

// Builds test levels in which neighbouring slots differ: 5, 18, 31 and so on. As 13 is odd, the
// values repeat only after 256 slots, so a shifted, cut or reordered payload shows up in a
// comparison. A shorter pattern is the beginning of a longer one, which the size tests rely on.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + 5) & 0xFF);
    return bytes;
}

// The packets sent, read from the published layout: "<sequence>" for data, "<sequence>T" for
// Stream_Terminated, "?" for any other options and "!" for a broken layout.
QStringList described(const QList<QNetworkDatagram>& sent)
{
    QStringList out;
    for (const QNetworkDatagram& datagram : sent) {
        const KeltoTest::sACNSink::Packet packet = KeltoTest::sACNSink::read(datagram.data());
        const char* mark = packet.terminated() ? "T" : "";
        // The later marks replace the earlier ones: a packet with the terminated bit and another
        // option bit becomes "?", and a layout fault wins over both. A packet numbered 255 with
        // only the terminated bit reads "255T".
        if (packet.options & ~KeltoTest::E131Layout::kOptionStreamTerminated)
            mark = "?";
        if (!packet.fault.isEmpty())
            mark = "!";
        out.append(QString::number(packet.sequence) + mark);
    }
    return out;
}

// How a running stream is ended.
enum class Ending { Stop, Removal, StopFromItsSignal, RemovalFromItsSignal };

} // namespace

// Lets Ending travel through QVariant, which addColumn and QFETCH need. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Ending)

class TestsACNStream : public QObject {
    Q_OBJECT

    std::unique_ptr<KeltoTest::FakeNetworkAccess> network;
    // Built on a reference to the fake network, so it must be destroyed first. Being declared
    // after network gives that order on destruction, and cleanup() keeps it explicitly.
    std::unique_ptr<sACN> controller;

    // Makes a stream through the controller and casts it to the concrete class, whose timerSlot()
    // the tests call directly. A refused stream comes back null, and the cast passes the null on.
    // The stream is not the caller's to delete; tests end it through removeStream() or leave it to
    // the controller.
    sACNStream* create(const QString& address, ushort universe, const QByteArray& data = pattern(512))
    {
        return qobject_cast<sACNStream*>(controller->createStream(QHostAddress(address), universe, 33, data));
    }

    // Gives an empty array when nothing was sent, so a size comparison fails cleanly, whereas
    // indexing into the result needs a packet to be there.
    QByteArray lastPacket() const { return network->sent.isEmpty() ? QByteArray() : network->sent.last().data(); }

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    // Runs before each test function and before each data row, so the sent list starts empty and
    // sequences start at 0 for every row.
    void init()
    {
        network = std::make_unique<KeltoTest::FakeNetworkAccess>();
        controller = std::make_unique<sACN>(*network, QUuid::createUuid());
    }

    void cleanup()
    {
        controller.reset();
        network.reset();
    }

    void createdStopped()
    {
        sACNStream* stream = create(QStringLiteral("239.255.1.2"), 258);
        QVERIFY(stream);
        QCOMPARE(stream->address(), QHostAddress(QStringLiteral("239.255.1.2")));
        QCOMPARE(stream->port(), ushort(0));
        QCOMPARE(stream->universe(), ushort(258));
        QCOMPARE(stream->interval(), ushort(33));
        QCOMPARE(stream->data(), pattern(512));
        QCOMPARE(stream->sequence(), uchar(0));
        QCOMPARE(stream->CID().version(), QUuid::Random);
        // The timer is reached as a child object of the stream, since there is no accessor for it
        // used here. Code that gives the timer another parent would break these lookups.
        auto* timer = stream->findChild<QTimer*>();
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
        QCoreApplication::processEvents();
        QVERIFY(network->sent.isEmpty());
    }

    // Pins each field of one full packet to its offset. The total is 126 bytes ahead of the levels
    // plus 512 levels, which makes 638.
    void goldenPacket()
    {
        sACNStream* stream = create(QStringLiteral("239.255.1.2"), 258);
        stream->timerSlot();
        QCOMPARE(network->sent.size(), 1);
        const QNetworkDatagram& datagram = network->sent.first();
        QCOMPARE(datagram.destinationAddress(), QHostAddress(QStringLiteral("239.255.1.2")));
        QCOMPARE(datagram.destinationPort(), 5568);

        const QByteArray p = datagram.data();
        QCOMPARE(p.size(), 638);
        QCOMPARE(be16(p, 0), quint16(0x0010)); // preamble size
        QCOMPARE(be16(p, 2), quint16(0x0000)); // post-amble size
        // The length is given because the identifier ends in zero bytes; without it the array
        // would stop at the first of them.
        QCOMPARE(p.mid(4, 12), QByteArray("ASC-E1.17\0\0\0", 12));
        // The high nibble 7 holds the flags and the low 12 bits the length, counted from this
        // field to the end of the packet: 638 - 16 = 622 = 0x26E. The framing length is 638 - 38 =
        // 600 = 0x258, and the DMP length 638 - 115 = 523 = 0x20B.
        QCOMPARE(p.mid(16, 2), QByteArray::fromHex("726e")); // root flags and length
        QCOMPARE(be32(p, 18), quint32(4)); // root vector
        QCOMPARE(p.mid(22, 16), stream->CID().toRfc4122());
        QCOMPARE(p.mid(38, 2), QByteArray::fromHex("7258")); // framing flags and length
        QCOMPARE(be32(p, 40), quint32(2)); // framing vector
        QCOMPARE(p.mid(44, 64), QByteArray("Veranto KeltoManager 2").leftJustified(64, '\0'));
        QCOMPARE(quint8(p[108]), quint8(100)); // priority
        QCOMPARE(be16(p, 109), quint16(0)); // synchronization address
        QCOMPARE(quint8(p[111]), quint8(0)); // sequence
        QCOMPARE(quint8(p[112]), quint8(0)); // options
        QCOMPARE(p.mid(113, 2), QByteArray::fromHex("0102")); // universe
        QCOMPARE(p.mid(115, 2), QByteArray::fromHex("720b")); // DMP flags and length
        QCOMPARE(quint8(p[117]), quint8(0x02)); // DMP vector
        QCOMPARE(quint8(p[118]), quint8(0xA1)); // address and data type
        QCOMPARE(be16(p, 119), quint16(0)); // first property address
        QCOMPARE(be16(p, 121), quint16(1)); // address increment
        // 0x0201 is 513: the 512 levels and the start code, which counts as a property value.
        QCOMPARE(p.mid(123, 2), QByteArray::fromHex("0201")); // property value count
        QCOMPARE(quint8(p[125]), quint8(0)); // start code
        QCOMPARE(p.mid(126), pattern(512));
    }

    // The same packet as a source built from the published layout sends.
    void matchesAnIndependentSource()
    {
        sACNStream* stream = create(QStringLiteral("239.255.1.2"), 258);
        for (int i = 0; i < 3; ++i)
            stream->timerSlot();
        KeltoTest::sACNSource source(stream->CID().toRfc4122(), "Veranto KeltoManager 2");
        // Three ticks send sequences 0, 1 and 2, so the independent source is set to 2 to match
        // the last packet byte for byte.
        source.sequence = 2;
        QCOMPARE(lastPacket(), source.dataPacket(258, pattern(512)));
    }

    // Creation brings the levels to exactly 512 slots, by cutting or by padding with zeros.
    // Setting them later only cuts, so a shorter array makes a shorter packet: 126 + 24 = 150
    // bytes.
    void dataSizes_data()
    {
        QTest::addColumn<QByteArray>("created");
        QTest::addColumn<QByteArray>("replacedBy");
        QTest::addColumn<int>("packetSize");
        QTest::addColumn<QByteArray>("sentSlots");

        QTest::newRow("600 bytes are cut to 512") << pattern(600) << QByteArray() << 638 << pattern(512);
        QTest::newRow("10 bytes are padded to 512")
            << pattern(10) << QByteArray() << 638 << pattern(10) + QByteArray(502, '\0');
        QTest::newRow("nothing given: 512 zeros") << QByteArray() << QByteArray() << 638 << QByteArray(512, '\0');
        QTest::newRow("24 bytes set later") << pattern(512) << pattern(24) << 150 << pattern(24);
        QTest::newRow("600 bytes set later are sent as 512") << pattern(512) << pattern(600) << 638 << pattern(512);
    }

    void dataSizes()
    {
        QFETCH(QByteArray, created);
        QFETCH(QByteArray, replacedBy);
        QFETCH(int, packetSize);
        QFETCH(QByteArray, sentSlots);

        sACNStream* stream = create(QStringLiteral("239.255.0.9"), 9, created);
        QCOMPARE(stream->data().size(), 512);
        // A null array in the row means that the levels given at creation stay; only rows with a
        // replacement call setData().
        if (!replacedBy.isNull())
            stream->setData(replacedBy);
        stream->timerSlot();
        const QByteArray p = lastPacket();
        const int n = sentSlots.size();
        QCOMPARE(p.size(), packetSize);
        // Each length depends on the slot count n. For n = 24 the root layer holds 134 bytes, the
        // framing layer 112 and the DMP layer 35, and the property count is 25 with the start
        // code.
        QCOMPARE(be16(p, 16), quint16(0x7000 + n + 110));
        QCOMPARE(be16(p, 38), quint16(0x7000 + n + 88));
        QCOMPARE(be16(p, 115), quint16(0x7000 + n + 11));
        QCOMPARE(be16(p, 123), quint16(n + 1));
        QCOMPARE(p.mid(126), sentSlots);
    }

    // data() hands out a reference to the stream's own levels, so a write through it is in the
    // next packet without a call to setData(). Slot 511 exists although nothing was given at
    // creation, because the levels were padded to 512. Slots 0 and 511 land at offsets 126 and
    // 637.
    void callersWriteIntoTheData()
    {
        sACNStream* stream = create(QStringLiteral("239.255.0.9"), 9, QByteArray());
        stream->data()[0] = char(0xFF);
        stream->data()[511] = char(0x80);
        stream->timerSlot();
        QCOMPARE(quint8(lastPacket()[126]), quint8(0xFF));
        QCOMPARE(quint8(lastPacket()[637]), quint8(0x80));
    }

    void sequenceWrapsAndIsReportedBeforeItAdvances()
    {
        sACNStream* stream = create(QStringLiteral("239.255.0.1"), 1);
        QList<int> reported;
        // The signal arrives during timerSlot(), and at that moment sequence() still is the number
        // of the packet just sent. A receiver can therefore match the signal to the packet.
        connect(stream, &I_sACNStream::send, this, [&reported, stream](const I_sACNStream& sent) {
            QCOMPARE(&sent, static_cast<const I_sACNStream*>(stream));
            reported.append(sent.sequence());
        });
        for (int i = 0; i < 258; ++i)
            stream->timerSlot();
        QCOMPARE(network->sent.size(), 258);
        for (int i = 0; i < 258; ++i) {
            QCOMPARE(int(quint8(network->sent[i].data()[111])), i % 256);
            QCOMPARE(reported[i], i % 256);
        }
        // After 258 packets the counter has passed 255 once and stands at 258 - 256 = 2, the
        // number of the next packet.
        QCOMPARE(stream->sequence(), uchar(2));
    }

    void universeComesFromTheAddress()
    {
        sACNStream* stream = create(QStringLiteral("239.255.1.2"), 258);
        // The stream takes this number, but the packet goes on carrying 258 from the address. Only
        // setAddress() changes the universe on the wire.
        stream->setUniverse(9);
        stream->timerSlot();
        QCOMPARE(lastPacket().mid(113, 2), QByteArray::fromHex("0102"));
        stream->setAddress(QHostAddress(QStringLiteral("239.255.0.7")));
        stream->timerSlot();
        QCOMPARE(lastPacket().mid(113, 2), QByteArray::fromHex("0007"));
        QCOMPARE(network->sent.last().destinationAddress(), QHostAddress(QStringLiteral("239.255.0.7")));
        stream->setPort(6454); // kept, not used
        stream->timerSlot();
        QCOMPARE(network->sent.last().destinationPort(), 5568);
    }

    // Receivers tell sources apart by CID: a stream made again (the generator closed and
    // opened) is the same source, and so are two streams at once; another run is another.
    void everyStreamOfARunSendsItsCid()
    {
        const QUuid cid = QUuid::createUuid();
        sACN run(*network, cid);
        QPointer<I_sACNStream> first = run.createStream(QHostAddress(QStringLiteral("239.255.0.1")), 1, 33, {});
        first->start();
        run.removeStream(first);
        // removeStream() leaves the deletion to a posted event. No event loop runs in this test,
        // so the event is delivered by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        auto* second = qobject_cast<sACNStream*>(run.createStream(QHostAddress(QStringLiteral("239.255.0.1")), 1, 33, {}));
        auto* third = qobject_cast<sACNStream*>(run.createStream(QHostAddress(QStringLiteral("239.255.0.2")), 2, 33, {}));
        QCOMPARE(second->CID(), cid);
        QCOMPARE(third->CID(), cid);
        second->timerSlot();
        third->timerSlot();
        // Ending the first stream gives three terminated packets, and the two manual ticks give
        // one each. The first stream's own 33 ms timer adds none, as no timer events are processed
        // here.
        QCOMPARE(network->sent.size(), 5); // the first stream's end, then one packet each
        for (const QNetworkDatagram& datagram : qAsConst(network->sent))
            QCOMPARE(datagram.data().mid(22, 16), cid.toRfc4122());

        QVERIFY(create(QStringLiteral("239.255.0.1"), 1)->CID() != cid);
    }

    // A running stream that is stopped or removed sends three packets marked Stream_Terminated,
    // numbered on from its last packet, with its last levels, and nothing after them; however
    // it ends, even from a receiver of its own tick.
    void endingRunningStreamTerminates_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("stop") << Ending::Stop;
        QTest::newRow("removal") << Ending::Removal;
        QTest::newRow("stop from its own signal") << Ending::StopFromItsSignal;
        QTest::newRow("removal from its own signal") << Ending::RemovalFromItsSignal;
    }
    void endingRunningStreamTerminates()
    {
        QFETCH(Ending, ending);
        sACNStream* stream = create(QStringLiteral("239.255.1.2"), 258);
        QPointer<sACNStream> watch(stream);
        auto* timer = stream->findChild<QTimer*>();
        // Must come before start(), because a running timer keeps its old interval. One minute is
        // long enough that only the manual ticks send, yet the stream counts as running, which its
        // end packets require.
        stream->setInterval(60000); // running, ticked by hand
        stream->start();
        // Sends 0 to 253, so the next number is 254 and the end packets cross the wrap from 255 to
        // 0.
        for (int i = 0; i < 254; ++i)
            stream->timerSlot();
        network->sent.clear();
        const bool fromSignal = ending == Ending::StopFromItsSignal || ending == Ending::RemovalFromItsSignal;
        const bool removal = ending == Ending::Removal || ending == Ending::RemovalFromItsSignal;
        // Takes no argument although the signal has one; Qt allows a receiver with fewer
        // parameters, so the same lambda serves the direct call and the connection.
        auto end = [this, stream, removal] {
            if (removal)
                controller->removeStream(stream);
            else
                stream->stop();
        };
        if (fromSignal) {
            connect(stream, &I_sACNStream::send, controller.get(), end);
            stream->timerSlot();
        } else {
            end();
        }

        // Ended from its signal, the stream has already sent data packet 254 but not yet advanced
        // its counter. The end packets must still start at 255 and not repeat 254.
        const QStringList expected = fromSignal ? QStringList{ "254", "255T", "0T", "1T" } : QStringList{ "254T", "255T", "0T" };
        QCOMPARE(described(network->sent), expected);
        for (const QNetworkDatagram& datagram : qAsConst(network->sent)) {
            QCOMPARE(KeltoTest::sACNSink::read(datagram.data()).levels, pattern(512));
            QCOMPARE(datagram.destinationAddress(), QHostAddress(QStringLiteral("239.255.1.2")));
        }
        // After a removal, stream and timer can still be used here, because the deletion waits for
        // the posted event delivered further down.
        QVERIFY(!timer->isActive());
        stream->stop(); // already ended: nothing more
        QCOMPARE(network->sent.size(), expected.size());
        if (removal) {
            controller->removeStream(stream); // no longer held: ignored
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(watch.isNull());
            QCOMPARE(network->sent.size(), expected.size());
        }
    }

    // A stream that is not running has nothing to end.
    void stoppedStreamSendsNothingWhenEnded_data()
    {
        QTest::addColumn<bool>("everStarted");
        QTest::newRow("never started") << false;
        QTest::newRow("started and stopped") << true;
    }
    void stoppedStreamSendsNothingWhenEnded()
    {
        QFETCH(bool, everStarted);
        sACNStream* stream = create(QStringLiteral("239.255.0.1"), 1);
        stream->setInterval(60000);
        if (everStarted) {
            stream->start();
            stream->stop();
        }
        // Taken as a baseline because the started row has already sent its three end packets,
        // while the other row has sent none.
        const int sent = network->sent.size();
        stream->stop();
        controller->removeStream(stream);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(network->sent.size(), sent);
    }

    // Started again after its end, a stream sends data packets again, numbered on.
    void restartAfterStopResumes()
    {
        sACNStream* stream = create(QStringLiteral("239.255.0.1"), 1);
        stream->setInterval(5);
        stream->start();
        QTRY_VERIFY(!network->sent.isEmpty());
        stream->stop();
        const QStringList ended = described(network->sent);
        // The number of data packets depends on timing, so it is derived: with one data packet
        // four were sent, first is 1, the end is 1T, 2T, 3T, and the restart must begin at 4.
        const int first = ended.size() - 3;
        QCOMPARE(ended.mid(first), (QStringList{ QString::number(first) + "T", QString::number(first + 1) + "T",
                                                 QString::number(first + 2) + "T" }));
        network->sent.clear();
        stream->start();
        QTRY_VERIFY(network->sent.size() >= 2);
        stream->stop();
        const QStringList resumed = described(network->sent);
        QCOMPARE(resumed.first(), QString::number(first + 3));
        // Leaves out the first packet, checked above, and the three end packets. Waiting for at
        // least two data packets ensures that something remains to be checked in between.
        QCOMPARE(resumed.mid(1, resumed.size() - 4).filter("T"), QStringList());
    }

    void reservedUniversesMakeNoStream_data()
    {
        QTest::addColumn<int>("universe");
        QTest::newRow("0") << 0;
        QTest::newRow("64000") << 64000;
        QTest::newRow("64214") << 64214;
    }

    void reservedUniversesMakeNoStream()
    {
        QFETCH(int, universe);
        KeltoTest::LogCapture log("sACN");
        // The address belongs to universe 1 and would be accepted, so only the universe argument
        // can cause the refusal. The capture has to exist before this call to receive its warning.
        QVERIFY(!controller->createStream(QHostAddress(QStringLiteral("239.255.0.1")), ushort(universe), 33, pattern(512)));
        QCOMPARE(controller->findChildren<I_sACNStream*>().size(), 0);
        QCOMPARE(log.messages(spdlog::level::warn).filter(QStringLiteral("No stream made for universe %1").arg(universe)).size(), 1);
    }

    // The last two IPv4 octets decide: 250 * 256 + 214 = 64214 and 250 * 256 + 0 = 64000. The rule
    // covers unicast addresses as well, since the universe is read from them in the same way.
    void refusedDestinations_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("discovery group") << "239.255.250.214";
        QTest::newRow("group of universe 0") << "239.255.0.0";
        QTest::newRow("group of universe 64000") << "239.255.250.0";
        QTest::newRow("unicast ending in universe 0") << "10.1.0.0";
        QTest::newRow("unicast ending in 64214") << "10.1.250.214";
        QTest::newRow("IPv6 group") << "ff18::8000:1";
        QTest::newRow("null") << "";
    }

    // No data packet may carry a reserved universe or go into the discovery group: such an
    // address makes no stream, a stream refuses it, and no packet is sent to it.
    void refusedDestinations()
    {
        QFETCH(QString, address);
        const QHostAddress refused(address);
        KeltoTest::LogCapture log("sACN");
        // Universe 7 is valid, so the address alone is refused here. The three entry points,
        // creation, setAddress() and sendDataPacket(), each log their own wording, which lets one
        // capture tell them apart.
        QVERIFY(!controller->createStream(refused, 7, 33, pattern(512)));
        QCOMPARE(log.messages(spdlog::level::warn).filter(QStringLiteral("No stream made to %1:").arg(refused.toString())).size(), 1);

        sACNStream* stream = create(QStringLiteral("239.255.0.7"), 7);
        stream->setAddress(refused);
        QCOMPARE(stream->address(), QHostAddress(QStringLiteral("239.255.0.7")));
        QCOMPARE(log.messages(spdlog::level::warn).filter(QStringLiteral("Address %1 refused, the stream keeps 239.255.0.7").arg(refused.toString())).size(), 1);
        stream->timerSlot();
        QCOMPARE(network->sent.size(), 1);
        QCOMPARE(lastPacket().mid(113, 2), QByteArray::fromHex("0007"));

        // A stream of another kind holding such an address: nothing leaves, and a running
        // stream's ticks write one line, not one each.
        BareStream bare;
        bare.destination = refused;
        for (int i = 0; i < 50; ++i)
            controller->sendDataPacket(bare);
        // The one packet is the tick to the address the stream kept; the fifty calls with the bare
        // stream add none.
        QCOMPARE(network->sent.size(), 1);
        QCOMPARE(log.messages(spdlog::level::warn).filter(QStringLiteral("No data packet sent to")).size(), 1);
    }

    void acceptedDestinations_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("universe");
        QTest::newRow("group of universe 1") << "239.255.0.1" << QByteArray::fromHex("0001");
        // 249 * 256 + 255 = 63999 = 0xF9FF, the highest universe below the reserved 64000.
        QTest::newRow("group of universe 63999") << "239.255.249.255" << QByteArray::fromHex("f9ff");
        QTest::newRow("unicast") << "198.18.0.2" << QByteArray::fromHex("0002");
        QTest::newRow("IPv4-mapped group") << "::ffff:239.255.1.2" << QByteArray::fromHex("0102");
    }

    void acceptedDestinations()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, universe);
        BareStream bare;
        bare.destination = QHostAddress(address);
        controller->sendDataPacket(bare);
        QCOMPARE(network->sent.size(), 1);
        QCOMPARE(lastPacket().mid(113, 2), universe);

        sACNStream* stream = create(QStringLiteral("239.255.0.9"), 9);
        stream->setAddress(QHostAddress(address));
        QCOMPARE(stream->address(), QHostAddress(address));
        // The universe argument 9 need not agree with the address; creation only asks that each be
        // acceptable by itself.
        QVERIFY(controller->createStream(QHostAddress(address), 9, 33, {}));
    }

    // The running timer keeps its interval; the new one counts from the next start.
    void intervalChangeWaitsForTheNextStart()
    {
        sACNStream* stream = create(QStringLiteral("239.255.0.1"), 1);
        auto* timer = stream->findChild<QTimer*>();
        QVERIFY(timer);
        stream->start();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 33);

        stream->setInterval(250);
        QCOMPARE(stream->interval(), ushort(250));
        QVERIFY(timer->isActive());
        // The stream reports 250 at once while its timer still runs at 33, so the two values may
        // differ until the next start().
        QCOMPARE(timer->interval(), 33);

        stream->stop();
        QVERIFY(!timer->isActive());
        stream->start();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 250);
    }

    void runsAtItsInterval()
    {
        sACNStream* stream = create(QStringLiteral("239.255.0.1"), 1);
        stream->setInterval(5);
        QCOMPARE(network->sent.size(), 0);
        stream->start();
        QTRY_VERIFY(network->sent.size() >= 3);
        stream->stop();
        const int sent = network->sent.size();
        auto* timer = stream->findChild<QTimer*>();
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
        QCoreApplication::processEvents();
        QCOMPARE(network->sent.size(), sent);
        // Holds because each packet, end packets included, advances the counter by one from 0. It
        // would fail after 255 packets, when the counter wraps, but the wait stops soon after
        // three.
        QCOMPARE(int(stream->sequence()), sent);
    }

    // Removes the stream while its own timerSlot() is still on the call stack, this time from a
    // real timer tick. Deleting it at once would destroy an object whose method is still running,
    // so the deletion has to wait for the event loop, which the wait below turns.
    void removeStreamFromItsOwnSignal()
    {
        sACNStream* stream = create(QStringLiteral("239.255.0.1"), 1);
        QPointer<sACNStream> watch(stream);
        connect(stream, &I_sACNStream::send, controller.get(),
                [this](const I_sACNStream& sent) { controller->removeStream(const_cast<I_sACNStream*>(&sent)); });
        stream->setInterval(1);
        stream->start();
        QTRY_VERIFY(watch.isNull());
        // Stopped at removal: no second data packet, only the stream's end.
        QCOMPARE(described(network->sent), (QStringList{ "0", "1T", "2T", "3T" }));
        QCOMPARE(controller->findChildren<I_sACNStream*>().size(), 0);
    }

    void removeStreamLeavesOthersAlone()
    {
        // Declared before the controller that uses it, so it is destroyed after it.
        KeltoTest::FakeNetworkAccess otherNetwork;
        sACN otherController(otherNetwork, QUuid::createUuid());
        QPointer<I_sACNStream> foreign = otherController.createStream(QHostAddress(QStringLiteral("239.255.0.2")), 2, 33, {});
        QPointer<I_sACNStream> own = create(QStringLiteral("239.255.0.1"), 1);

        // A controller removes only streams it holds itself; one from another controller and a
        // null pointer are both ignored. Events are then delivered so that a wrongly scheduled
        // deletion would show.
        controller->removeStream(foreign);
        controller->removeStream(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!foreign.isNull());
        QVERIFY(!own.isNull());

        controller->removeStream(own);
        controller->removeStream(own); // a second removal of the same stream is ignored
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(own.isNull());
    }
};

// A core application without a GUI is enough, as timers and posted events need only its event
// loop.
QTEST_GUILESS_MAIN(TestsACNStream)
#include "tst_sACNStream.moc"

/*
 * Checks how ArtNet streams turn a level buffer into ArtDmx datagrams, using a bench whose network
 * records what is sent. Each test creates a stream through the bench's controller, then sends by
 * hand with ArtSendSlot() or lets the stream's own timer tick. Tests by hand can count datagrams
 * straight after the call, while timer tests need QTRY_VERIFY to run the event loop. A stream
 * belongs to its controller, so the tests never delete one themselves.
 */
#include "ArtNet/ArtNet.h"
#include "ArtNet/Stream/I_ArtNetStream.h"
#include "Logging/Logging.h"
#include "common/ArtNetBench.h"
#include "common/LogCapture.h"

#include <QtTest>

using namespace KeltoManager::ArtNet;

namespace {

QHostAddress ip(const char* text) { return QHostAddress(QString::fromLatin1(text)); }

// Neighbouring bytes differ by 3 and the values repeat only after 256 bytes, so a shifted or cut
// buffer shows up in a comparison. The value wraps at a byte: index 85 gives 256, stored as 0.
QByteArray pattern(int size)
{
    QByteArray levels(size, '\0');
    for (int i = 0; i < size; ++i)
        levels[i] = char(i * 3 + 1);
    return levels;
}

struct Bench : KeltoTest::ArtNetBench {
    I_ArtNetStream* stream(ushort universe = 0x0203, ushort intervalMs = 25, const QByteArray& levels = pattern(512),
                           ushort port = 6454)
    {
        return controller.createStream(ip("192.168.1.50"), port, universe, intervalMs, levels);
    }
    // Output of the streams only, not the control traffic of the send queue.
    int sent() const { return network.sent.size(); }
};

} // namespace

class TestArtNetStream : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    void sendsOneArtDmxAtOnce()
    {
        Bench bench;
        I_ArtNetStream* stream = bench.stream();
        bench.controller.ArtSendSlot(stream);
        QCOMPARE(bench.sent(), 1); // outside the send queue
        const QNetworkDatagram& datagram = bench.network.sent.first();
        QCOMPARE(datagram.destinationAddress(), ip("192.168.1.50"));
        QCOMPARE(datagram.destinationPort(), 6454);
        const QByteArray data = datagram.data();
        QCOMPARE(data.size(), 530);
        // Universe 0x0203 goes out low byte first as 03 02, but the length 512 goes high byte
        // first as 02 00. These 18 header bytes plus 512 levels make the 530 checked above.
        QCOMPARE(data.left(18).toHex(), QByteArray("4172742d4e6574000050000e000003020200"));
        QCOMPARE(data.mid(18), pattern(512));
    }

    void levelsArePaddedOrCut_data()
    {
        QTest::addColumn<int>("given");
        QTest::newRow("short") << 3;
        QTest::newRow("none") << 0;
        QTest::newRow("long") << 700;
    }
    void levelsArePaddedOrCut()
    {
        QFETCH(int, given);
        Bench bench;
        // For 3 given levels this is 3 bytes and 509 zeros; for 700 it is the first 512 bytes and
        // no padding.
        const QByteArray expected = pattern(qMin(given, 512)) + QByteArray(512 - qMin(given, 512), '\0');
        I_ArtNetStream* stream = bench.stream(1, 25, pattern(given));
        QCOMPARE(stream->data(), expected);
        // Puts a different first level in place, so the next setData() has to replace it. With no
        // levels given, the 0x7f must go back to zero.
        stream->setData(QByteArray(1, '\x7f'));
        stream->setData(pattern(given));
        QCOMPARE(stream->data(), expected);
    }

    void callersWriteIntoTheLevels()
    {
        Bench bench;
        I_ArtNetStream* stream = bench.stream(1, 25, QByteArray());
        // data() gives access to the stream's own buffer, already 512 long though created from an
        // empty array. Levels 0 and 511 land at datagram offsets 18 and 529, behind the header.
        stream->data()[0] = char(0xFF);
        stream->data()[511] = char(0x80);
        bench.controller.ArtSendSlot(stream);
        const QByteArray sent = bench.network.sent.first().data();
        QCOMPARE(quint8(sent[18]), quint8(0xFF));
        QCOMPARE(quint8(sent[529]), quint8(0x80));
    }

    void runningStreamTakesANewUniverseAtTheNextTick()
    {
        Bench bench;
        I_ArtNetStream* stream = bench.stream(0x0203, 5);
        stream->start();
        QTRY_VERIFY(bench.sent() >= 2);
        stream->setUniverse(0x7F01);
        // Counted after the change with no events run in between, so the next datagram must
        // already carry the new universe.
        const int before = bench.sent();
        QTRY_VERIFY(bench.sent() > before);
        const QByteArray last = bench.network.sent.last().data();
        QCOMPARE(last.mid(14, 2).toHex(), QByteArray("017f"));
        stream->stop();
    }

    // A changed interval must not restart a running stream's timer; the next start uses it.
    void intervalTakesEffectAtTheNextStart()
    {
        Bench bench;
        I_ArtNetStream* stream = bench.stream(1, 5);
        stream->start();
        stream->setInterval(60000);
        QCOMPARE(stream->interval(), ushort(60000));
        // With 60000 ms applied at once, a third datagram would not come before QTRY_VERIFY times
        // out.
        QTRY_VERIFY(bench.sent() >= 3);
        stream->stop();
        stream->start();
        // Taken after start(), so the check below holds whether or not start() itself sends.
        const int before = bench.sent();
        auto* timer = stream->findChild<QTimer*>();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 60000);
        QCoreApplication::processEvents();
        QCOMPARE(bench.sent(), before);
        stream->stop();
    }

    void zeroIntervalIsOneMillisecond()
    {
        Bench bench;
        QCOMPARE(bench.stream(1, 0)->interval(), ushort(1));
        I_ArtNetStream* stream = bench.stream(1, 10);
        stream->setInterval(0);
        QCOMPARE(stream->interval(), ushort(1));
    }

    void removedStreamSendsNoMore()
    {
        Bench bench;
        I_ArtNetStream* stream = bench.stream(1, 5);
        stream->start();
        QTRY_VERIFY(bench.sent() >= 1);
        // QPointer turns null when the object is destroyed. A deferred delete would leave it set
        // at the check, which comes before events are processed.
        const QPointer<QObject> watch(stream);
        bench.controller.removeStream(stream);
        const int after = bench.sent();
        // Gone at once, and its ticks with it.
        QVERIFY(watch.isNull());
        QCoreApplication::processEvents();
        QCOMPARE(bench.sent(), after);
    }

    void removeStreamLeavesOtherStreamsAlone()
    {
        Bench bench;
        Bench other;
        I_ArtNetStream* foreign = other.stream();
        // The foreign stream must stay alive and usable by its own controller, which the read and
        // the send below rely on.
        bench.controller.removeStream(foreign);
        QCOMPARE(foreign->universe(), ushort(0x0203));
        other.controller.ArtSendSlot(foreign);
        QCOMPARE(other.sent(), 1);
    }

    void portWithoutSocketSendsNothingAndWarnsOnce()
    {
        Bench bench;
        KeltoTest::LogCapture log("ARTNET");
        // The bench has no socket for port 6455. Two failed sends give one warning, and the same
        // stream works again once its port is 6454.
        I_ArtNetStream* stream = bench.stream(1, 25, pattern(512), 6455);
        bench.controller.ArtSendSlot(stream);
        bench.controller.ArtSendSlot(stream);
        QCOMPARE(bench.sent(), 0);
        QCOMPARE(log.messages(spdlog::level::warn).size(), 1);
        stream->setPort(6454);
        bench.controller.ArtSendSlot(stream);
        QCOMPARE(bench.sent(), 1);
    }
};

QTEST_GUILESS_MAIN(TestArtNetStream)
#include "tst_ArtNetStream.moc"

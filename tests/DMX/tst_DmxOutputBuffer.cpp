/*
 * Checks a buffer that always hands out a whole DMX frame of 512 slots, whatever length was
 * written. One test writes arrays that are empty, short, exact and too long; the other writes and
 * reads from two threads at once.
 */
#include "DMX/DmxOutputBuffer.h"

#include <QtTest>

#include <atomic>
#include <thread>

using KeltoManager::DMX::DmxOutputBuffer;

class tst_DmxOutputBuffer : public QObject {
    Q_OBJECT
private slots:
    void writeFitsTo512_data();
    void writeFitsTo512();
    void readerNeverSeesHalfAFrame();
};

void tst_DmxOutputBuffer::writeFitsTo512_data()
{
    QTest::addColumn<QByteArray>("levels");
    QTest::addColumn<int>("lastNonZero");
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("short") << QByteArray(3, char(7)) << 2;
    QTest::newRow("exact") << QByteArray(512, char(9)) << 511;
    QTest::newRow("long") << QByteArray(600, char(5)) << 511;
}

void tst_DmxOutputBuffer::writeFitsTo512()
{
    QFETCH(QByteArray, levels);
    QFETCH(int, lastNonZero);
    DmxOutputBuffer buffer;
    QCOMPARE(buffer.read(), DmxOutputBuffer::Frame{});
    // Fills all slots first, so a level left behind by a shorter write would show as 255 instead
    // of 0.
    buffer.write(QByteArray(512, char(0xFF)));
    buffer.write(levels);
    const DmxOutputBuffer::Frame frame = buffer.read();
    for (int slot = 0; slot < DmxOutputBuffer::kSlots; ++slot) {
        // The comparison also keeps at() within the array: with -1 for the empty row it is never
        // called.
        const quint8 expected = slot <= lastNonZero ? quint8(levels.at(slot)) : 0;
        QCOMPARE(frame[slot], expected);
    }
}

// Each write fills the frame with one value; a reader must never get a mix of two.
void tst_DmxOutputBuffer::readerNeverSeesHalfAFrame()
{
    DmxOutputBuffer buffer;
    std::atomic<bool> stop{ false };
    std::atomic<int> torn{ 0 };
    std::thread reader([&] {
        while (!stop) {
            const DmxOutputBuffer::Frame frame = buffer.read();
            for (quint8 value : frame)
                if (value != frame[0]) {
                    // Only counted here; the check waits until the thread is joined.
                    ++torn;
                    break;
                }
        }
    });
    for (int round = 0; round < 20000; ++round)
        buffer.write(QByteArray(512, char(round & 0xFF)));
    // Must come before join, or the reader would loop forever.
    stop = true;
    reader.join();
    QCOMPARE(torn.load(), 0);
}

QTEST_APPLESS_MAIN(tst_DmxOutputBuffer)
#include "tst_DmxOutputBuffer.moc"

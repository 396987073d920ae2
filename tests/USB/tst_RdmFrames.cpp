/*
 * Checks how RDM requests are built and how responses, discovery answers and branch bounds are
 * decoded, purely on byte arrays. Expected requests and valid input come from the simulators, and
 * the tests then cut or alter single bytes to see them refused. A refusal is an empty optional
 * throughout, which the tests check before they read a result.
 */
#include "USB/RdmFrames.h"
#include "sim/RdmSimResponder.h"
#include "sim/UsbLineSim.h"

#include <QtEndian>
#include <QtTest>

using namespace KeltoManager::USB;
using KeltoTest::RdmSimResponder;
using KeltoTest::UsbLineSim;

namespace {

const QByteArray kResponder = QByteArray::fromHex("7a7000000051");
const QByteArray kController = QByteArray::fromHex("7ff04b4d0001");

// A response as the line carries it: the responder's break, the START code, the message.
QByteArray response(quint8 type, quint8 commandClass, quint16 pid, const QByteArray& data, quint8 tn = 4)
{
    // The break takes index 0 and the START code index 1, so the sub-START code is at 2, the
    // parameter data begins at 25 and the two checksum bytes come last. The offsets used in
    // responseRead_data rely on this.
    return QByteArray(1, '\0') + char(0xCC)
           + RdmSimResponder::responseMessage(kController, kResponder, tn, type, 0, commandClass, pid, data);
}

} // namespace

class TestRdmFrames : public QObject {
    Q_OBJECT

private slots:
    // Requests leave as the published layout has them.
    void request_data()
    {
        QTest::addColumn<QByteArray>("uid");
        QTest::addColumn<quint8>("commandClass");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QByteArray>("data");
        // The rows cast their numbers because QtTest requires each value to have exactly its
        // column's type, and a plain literal would be an int.
        QTest::addColumn<quint8>("tn");
        QTest::newRow("GET without data") << QByteArray::fromHex("010203040506") << quint8(0x20) << quint16(0x0060)
                                          << QByteArray() << quint8(7);
        QTest::newRow("GET with data in the caller's order")
            << kResponder << quint8(0x20) << quint16(0x00E1) << QByteArray::fromHex("1234") << quint8(1);
        QTest::newRow("SET") << kResponder << quint8(0x30) << quint16(0x00F0) << QByteArray::fromHex("1234")
                             << quint8(200);
        QTest::newRow("DISC_UNIQUE_BRANCH") << QByteArray(6, char(0xFF)) << quint8(0x10) << quint16(0x0001)
                                            << QByteArray::fromHex("000000000000feffffffffff") << quint8(0);
        // The length byte counts 24 bytes besides the data, so 231 bytes give 255, the largest
        // value it can hold.
        QTest::newRow("231 bytes, the most one message holds")
            << kResponder << quint8(0x30) << quint16(0x8000) << QByteArray(231, 'x') << quint8(9);
    }
    void request()
    {
        QFETCH(QByteArray, uid);
        QFETCH(quint8, commandClass);
        QFETCH(quint16, pid);
        QFETCH(QByteArray, data);
        QFETCH(quint8, tn);
        const std::optional<QByteArray> frame = RdmFrames::buildRequest(uid, commandClass, pid, data, tn);
        QVERIFY(frame);
        QCOMPARE(*frame, UsbLineSim::requestFrame(uid, commandClass, pid, data, tn));
        // With the two data bytes 1234 the frame has 28 bytes and its length byte says 26, as the
        // checksum is not counted. There is no break byte in front, so the length is at index 2.
        QCOMPARE(frame->size(), 26 + data.size());
        QCOMPARE(quint8(frame->at(2)), quint8(24 + data.size()));
    }

    // One byte more than fits: 24 + 232 = 256 would wrap to 0 in the length byte, so no frame is
    // built.
    void requestTooLong() { QVERIFY(!RdmFrames::buildRequest(kResponder, 0x30, 0x8000, QByteArray(232, 'x'), 1)); }

    void responseRead_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<bool>("valid");
        const QByteArray ack = response(0, 0x21, 0x0082, "Bar 3");
        QTest::newRow("behind its break") << ack << true;
        // mid(1) drops the break, leaving the START code behind two other bytes. The parser has to
        // look for it instead of expecting a fixed position.
        QTest::newRow("two junk bytes first") << QByteArray::fromHex("55aa") + ack.mid(1) << true;
        QTest::newRow("START code first") << ack.mid(1) << true;
        QTest::newRow("trailing bytes") << ack + QByteArray::fromHex("0000") << true;
        QTest::newRow("no data") << response(0, 0x31, 0x00F0, QByteArray()) << true;
        QByteArray wrongSum = ack;
        wrongSum[wrongSum.size() - 1] = char(wrongSum.at(wrongSum.size() - 1) ^ 1);
        QTest::newRow("wrong checksum") << wrongSum << false;
        QByteArray wrongData = ack;
        // Index 26 is the "a" of "Bar 3". The checksum stays as it was and no longer matches.
        wrongData[26] = 'X';
        QTest::newRow("data changed") << wrongData << false;
        QTest::newRow("checksum cut off") << ack.left(ack.size() - 1) << false;
        // Keeps 25 header bytes and "Bar", while the header still announces five data bytes.
        QTest::newRow("data cut off") << ack.left(28) << false;
        QTest::newRow("header only") << ack.left(25) << false;
        QTest::newRow("START code without sub-START code") << QByteArray::fromHex("00cc02") + ack.mid(3) << false;
        QTest::newRow("START code alone") << QByteArray::fromHex("cc") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void responseRead()
    {
        QFETCH(QByteArray, read);
        QFETCH(bool, valid);
        const auto reply = RdmFrames::parseResponse(read);
        QCOMPARE(bool(reply), valid);
        if (!valid)
            return;
        QCOMPARE(reply->sourceUid, kResponder);
        QCOMPARE(reply->transactionNumber, quint8(4));
    }

    void responseFields()
    {
        const auto reply = RdmFrames::parseResponse(response(2, 0x31, 0x00F0, QByteArray::fromHex("0006"), 9));
        QVERIFY(reply);
        QCOMPARE(reply->responseType, quint8(2));
        QCOMPARE(reply->commandClass, quint8(0x31));
        // The wire's two bytes read low byte first.
        QCOMPARE(reply->swappedPid, qbswap(quint16(0x00F0)));
        QCOMPARE(reply->parameterData, QByteArray::fromHex("0006"));
        QCOMPARE(reply->transactionNumber, quint8(9));
    }

    void dubAnswer_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("uid");
        const QByteArray full = UsbLineSim::dubAnswer(kResponder);
        QTest::newRow("seven preamble bytes") << full << kResponder;
        QTest::newRow("no preamble") << UsbLineSim::dubAnswer(kResponder, 0) << kResponder;
        QTest::newRow("0xFF preamble") << QByteArray(7, char(0xFF)) + full.mid(7) << kResponder;
        // Up to eight preamble bytes may precede the separator; the row after this shows that a
        // ninth makes the answer unreadable.
        QTest::newRow("eight preamble bytes") << QByteArray(1, char(0xFE)) + full << kResponder;
        QTest::newRow("nine preamble bytes") << QByteArray(2, char(0xFE)) + full << QByteArray();
        QTest::newRow("no separator") << full.left(7) + char(0x00) + full.mid(8) << QByteArray();
        QTest::newRow("junk first") << QByteArray(1, '\0') + full.mid(1) << QByteArray();
        QByteArray wrongSum = full;
        // Index 21 carries half of the checksum's high byte, which then decodes to 0xAA. Twelve
        // bytes sum to at most 3060, or 0x0BF4, so that can never be right.
        wrongSum[21] = char(0xAA); // a checksum byte loses its bits
        QTest::newRow("wrong checksum") << wrongSum << QByteArray();
        QTest::newRow("cut short") << full.left(23) << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // Decoded, the overlap reads 7f0100000003, whose checksum would be 0x067D. The checksums
        // 0x05FC and 0x067B combine to 0x07FF instead, so the collision is noticed.
        QTest::newRow("one answer over another")
            << orOf(UsbLineSim::dubAnswer(QByteArray::fromHex("000100000001")),
                    UsbLineSim::dubAnswer(QByteArray::fromHex("7f0000000002")))
            << QByteArray();
    }
    void dubAnswer()
    {
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, uid);
        // A refused answer becomes an empty array, which is what the rows give as the UID when
        // none may be decoded.
        QCOMPARE(RdmFrames::decodeDubAnswer(read).value_or(QByteArray()), uid);
    }

    void branchBounds()
    {
        const QByteArray whole = RdmFrames::encodeBranchBounds(RdmFrames::kLowestUid, RdmFrames::kHighestUid);
        QCOMPARE(whole, QByteArray::fromHex("000000000000feffffffffff"));
        const auto bounds = RdmFrames::decodeBranchBounds(RdmFrames::encodeBranchBounds(0x7F8000000000, 0xFEFFFFFFFFFF));
        QVERIFY(bounds);
        QCOMPARE(bounds->first, quint64(0x7F8000000000));
        QCOMPARE(bounds->second, quint64(0xFEFFFFFFFFFF));
        QVERIFY(!RdmFrames::decodeBranchBounds(whole.left(11)));
        QCOMPARE(RdmFrames::uidFromNumber(RdmFrames::uidToNumber(kResponder)), kResponder);
        // The round trip above would hold for either byte order. This line fixes it: the UID's
        // first byte is the most significant.
        QCOMPARE(RdmFrames::uidToNumber(QByteArray::fromHex("7f0000000002")), quint64(0x7F0000000002));
    }

private:
    // Overlays two answers as if both were on the line at once. b must be at least as long as a,
    // since the loop runs over a's length.
    static QByteArray orOf(QByteArray a, const QByteArray& b)
    {
        for (int i = 0; i < a.size(); ++i)
            a[i] = char(quint8(a[i]) | quint8(b.at(i)));
        return a;
    }
};

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestRdmFrames)
#include "tst_RdmFrames.moc"

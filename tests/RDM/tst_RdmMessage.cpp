/*
 * Checks how RDM messages are built and parsed, using the simulated responder as a second encoder
 * for the expected bytes. Qt Test calls each _data slot first and then its partner once per row.
 * Messages here begin at the sub-START code; the START code in front is added only for the rows
 * that need an offset.
 */
#include "RDM/RdmMessage.h"
#include "sim/RdmSimResponder.h"

#include <QtEndian>
#include <QtTest>

using namespace KeltoManager::RDM;
using KeltoTest::RdmSimResponder;

namespace {

const QByteArray kResponder = QByteArray::fromHex("7a7000000051");
// built() passes this as the sender of the expected request, while buildRdmMessage takes no
// sender, so the bytes agree only while this equals the UID the builder fills in.
const QByteArray kController = QByteArray::fromHex("7ff04b4d0001");

// A response from its sub-START code to its checksum, as the published layout has it.
QByteArray response(quint8 type, quint8 count, quint8 commandClass, quint16 pid, const QByteArray& data, quint8 tn)
{
    return RdmSimResponder::responseMessage(kController, kResponder, tn, type, count, commandClass, pid, data);
}

} // namespace

class TestRdmMessage : public QObject {
    Q_OBJECT

private slots:
    void sourceUidIsInThePrototypeRange()
    {
        const QByteArray uid = rdmSourceUid();
        QCOMPARE(uid.size(), 6);
        // Where char is signed, an uncast 0xF0 would widen to 0xFFFFFFF0 and overwrite the high
        // byte; with the casts, 0x7F and 0xF0 give 0x7FF0.
        const int manufacturer = (quint8(uid[0]) << 8) | quint8(uid[1]);
        QVERIFY(manufacturer >= 0x7FF0 && manufacturer <= 0x7FFF);
    }

    // Built messages match the published layout, checksum included; parameter data that the
    // length byte cannot count is refused.
    void built_data()
    {
        QTest::addColumn<quint8>("commandClass");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("fits");
        QTest::newRow("GET without data") << CommandClass::Get << Pid::DeviceInfo << QByteArray() << true;
        QTest::newRow("SET with data") << CommandClass::Set << Pid::DmxStartAddress << QByteArray::fromHex("01ff")
                                       << true;
        // The length byte counts from the START code to the end of the data: 24 bytes come before
        // the data, and 24 + 231 = 255, the largest value it can hold.
        QTest::newRow("231 bytes, the most one message holds")
            << CommandClass::Set << quint16(0x8000) << QByteArray(231, '\xfe') << true;
        QTest::newRow("232 bytes") << CommandClass::Set << quint16(0x8000) << QByteArray(232, 'x') << false;
    }
    void built()
    {
        QFETCH(quint8, commandClass);
        QFETCH(quint16, pid);
        QFETCH(QByteArray, data);
        QFETCH(bool, fits);
        const std::optional<QByteArray> message = buildRdmMessage(kResponder, commandClass, pid, data, 9);
        QCOMPARE(bool(message), fits);
        // A refused message leaves the optional empty, so it may be dereferenced only for rows
        // that fit.
        if (fits)
            QCOMPARE(message->toHex(),
                     RdmSimResponder::requestMessage(kResponder, kController, 9, commandClass, pid, data).toHex());
    }

    // Whatever the bytes, parsing reads only what is there: a cut message, a wrong checksum or
    // an offset outside the bytes gives none.
    void parsed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("checksummed");
        QTest::addColumn<bool>("valid");
        // parsed() expects transaction number 4 and kResponder as the source, so a valid row has
        // to be made with both.
        const QByteArray ack = response(ResponseType::Ack, 0, CommandClass::GetResponse, Pid::DeviceLabel, "Bar 3", 4);
        const QByteArray framed = QByteArray(1, char(kStartCode)) + ack;
        QTest::newRow("checksummed, behind its START code") << framed << 1 << true << true;
        QTest::newRow("further in") << QByteArray(7, '\x55') + framed << 8 << true << true;
        QTest::newRow("no data") << response(ResponseType::Ack, 0, CommandClass::SetResponse, Pid::DmxStartAddress, {}, 4)
                                 << 0 << true << true;
        QByteArray wrongSum = ack;
        // Flipping one bit is sure to change the checksum and leaves the length alone, so nothing
        // else can cause the refusal.
        wrongSum[wrongSum.size() - 1] = char(wrongSum.at(wrongSum.size() - 1) ^ 1);
        QTest::newRow("wrong checksum") << wrongSum << 0 << true << false;
        QTest::newRow("wrong checksum, not checked") << wrongSum << 0 << false << true;
        QTest::newRow("checksum cut off") << ack.left(ack.size() - 2) << 0 << true << false;
        QTest::newRow("checksum cut off, not checked") << ack.left(ack.size() - 2) << 0 << false << true;
        // Cuts the two checksum bytes and the last character of "Bar 3", so the length promises
        // more data than is there, which is refused even without the checksum test.
        QTest::newRow("data cut off") << ack.left(ack.size() - 3) << 0 << false << false;
        // The fields before the data take 23 bytes from the sub-START code on, so 22 bytes lack
        // the data length.
        QTest::newRow("header cut off") << ack.left(22) << 0 << false << false;
        QTest::newRow("negative offset") << ack << -1 << false << false;
        // The size itself is the first index outside the bytes.
        QTest::newRow("offset past the end") << ack << ack.size() << false << false;
        QTest::newRow("empty") << QByteArray() << 0 << false << false;
    }
    void parsed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, at);
        QFETCH(bool, checksummed);
        QFETCH(bool, valid);
        const std::optional<RdmReply> reply = parseRdmMessage(bytes, at, checksummed);
        QCOMPARE(bool(reply), valid);
        if (!valid)
            return;
        QCOMPARE(reply->sourceUid, kResponder);
        QCOMPARE(reply->transactionNumber, quint8(4));
    }

    void parsedFields()
    {
        const std::optional<RdmReply> reply = parseRdmMessage(
            response(ResponseType::AckOverflow, 3, CommandClass::GetResponse, Pid::SupportedParameters,
                     QByteArray::fromHex("00e000e1"), 200),
            0, true);
        QVERIFY(reply);
        QCOMPARE(reply->responseType, ResponseType::AckOverflow);
        QCOMPARE(reply->messageCount, quint8(3));
        QCOMPARE(reply->commandClass, CommandClass::GetResponse);
        QVERIFY(reply->isGet());
        // The wire's two bytes read low byte first.
        QCOMPARE(reply->swappedPid, qbswap(Pid::SupportedParameters));
        QCOMPARE(reply->parameterData, QByteArray::fromHex("00e000e1"));
        // A value above 127 would turn negative if the byte were read as signed.
        QCOMPARE(reply->transactionNumber, quint8(200));
    }
};

QTEST_APPLESS_MAIN(TestRdmMessage)
#include "tst_RdmMessage.moc"

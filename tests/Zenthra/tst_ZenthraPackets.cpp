/*
 * Pins the byte layout of the Zenthra datagrams, both those the PC builds and the poll replies it
 * parses. Expected datagrams are written as hex text grouped by header part, so a changed field
 * order, width or byte order shows up as differing bytes. Further tests cover which reply headers
 * are refused and at which offset a config block starts, which depends on the address the datagram
 * was sent to.
 */
#include "Zenthra/Protocol/ZenthraPackets.h"

#include <QtTest>

using namespace KeltoManager::Zenthra;

namespace {

// The spaces only group the bytes for the reader and are dropped before decoding.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// A poll reply header: magic, opcode, version, source MAC, target, body length, type.
QByteArray replyHeaderBytes(const char* magic = "5a656e7468726100", const char* opcode = "1030", const char* version = "0400")
{
    // Adds up to 8 + 2 + 2 + 6 + 6 + 2 + 2 = 28 bytes, which puts the type at offset 26. The tests
    // that cut the header to 27 bytes or overwrite byte 26 rely on this.
    return hex(magic) + hex(opcode) + hex(version) + hex("801f12345678 ffffffffffff 0000 0600");
}

} // namespace

class TestZenthraPackets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void datagramsSentByThePc_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray mac = hex("801f12345678");
        QTest::newRow("poll") << buildPoll() << hex("5a656e7468726100 0030 0400 000000000000 ffffffffffff 0a00 0000");
        QTest::newRow("identify")
            << buildIdentify(mac)
            << hex("5a656e7468726100 0030 0400 000000000000 ffffffffffff 0a00 801f12345678 000000000000");
        // A short MAC is filled up with zeros to six bytes, so whatever follows it keeps its
        // offset.
        QTest::newRow("identify, short MAC")
            << buildIdentify(hex("80")) << hex("5a656e7468726100 0030 0400 000000000000 ffffffffffff 0a00 800000000000 000000000000");
        // The three numbers follow the length as 16-bit values, low byte first: 6, 4, 0 become
        // 0600 0400 0000. The length of 4 covers the two after the type.
        QTest::newRow("command reset")
            << buildCommand(mac, 6, 4, 0) << hex("5a656e7468726100 0140 0400 000000000000 801f12345678 0400 0600 0400 0000");
        // Values with two different bytes prove the byte order: 0x1234 goes out as 34 12.
        QTest::newRow("command for no listed node")
            << buildCommand(mac, 0, 0x1234, 0xBEEF)
            << hex("5a656e7468726100 0140 0400 000000000000 801f12345678 0400 0000 3412 efbe");
    }

    void datagramsSentByThePc()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        // Compared as spaced hex so that a failure prints readable bytes.
        QCOMPARE(built.toHex(' '), expected.toHex(' '));
    }

    void setConfigCarriesTheFirst512Bytes()
    {
        QByteArray block(1024, '\0');
        // Neighbouring bytes differ by 7 and the pattern repeats only after 256, so a copy shifted
        // by a few bytes would not match.
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 7 + 3);
        const QByteArray datagram = buildSetConfig(hex("801f12345678"), 11, block);
        // 28 bytes of header and 512 of body; the second half of the 1024-byte block is not sent.
        QCOMPARE(datagram.size(), 540);
        QCOMPARE(datagram.left(28).toHex(' '),
                 hex("5a656e7468726100 0130 0400 000000000000 801f12345678 0002 0b00").toHex(' '));
        QCOMPARE(datagram.mid(28), block.left(512));

        // 300 is 0x012C, sent as 2c 01, so the type takes both of its bytes. The body keeps its
        // fixed 512: two bytes given, then 510 zeros.
        const QByteArray shortBody = buildSetConfig(hex("801f12345678"), 300, hex("0102"));
        QCOMPARE(shortBody.size(), 540);
        QCOMPARE(shortBody.mid(26, 4), hex("2c01 0102"));
        QCOMPARE(shortBody.mid(30), QByteArray(510, '\0'));
    }

    void replyHeader_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("version");
        QTest::newRow("first magic") << replyHeaderBytes() << true << 4;
        QTest::newRow("second magic") << replyHeaderBytes("5a656e7468723200") << true << 4;
        QTest::newRow("version 5") << replyHeaderBytes("5a656e7468726100", "1030", "0500") << true << 5;
        // Versions 4 and 5 pass, 3 does not. The version 0 in refused rows is never compared,
        // because the test returns once there is no header.
        QTest::newRow("version 3") << replyHeaderBytes("5a656e7468726100", "1030", "0300") << false << 0;
        QTest::newRow("first four bytes differ") << replyHeaderBytes("5a656e7568726100") << false << 0;
        QTest::newRow("last bytes of neither magic") << replyHeaderBytes("5a656e7468723300") << false << 0;
        QTest::newRow("magic without its zero") << replyHeaderBytes("5a656e7468726141") << false << 0;
        QTest::newRow("poll, not a reply") << replyHeaderBytes("5a656e7468726100", "0030") << false << 0;
        QTest::newRow("one byte short") << replyHeaderBytes().left(27) << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
    }

    void replyHeader()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        QFETCH(int, version);
        const auto header = parseReplyHeader(datagram);
        QCOMPARE(header.has_value(), accepted);
        if (!header)
            return;
        QCOMPARE(int(header->protocolVersion), version);
        QCOMPARE(header->mac, hex("801f12345678"));
        QCOMPARE(int(header->deviceTypeCode), 6);
    }

    void deviceTypeByteIsSigned()
    {
        QByteArray datagram = replyHeaderBytes();
        // Byte 26 is the low byte of the type. 0xF0 must come out as -16, not 240, which is the
        // form deviceTypeFromCode takes.
        datagram[26] = char(0xF0);
        QCOMPARE(int(parseReplyHeader(datagram)->deviceTypeCode), -16);
    }

    void blockStart_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("start");
        // Any destination tried under 239.255 moves the start 16 bytes past the 28-byte header, to
        // 44, whatever its last two numbers; 239.254 already falls back to 28.
        QTest::newRow("group 239.255.1.2") << "239.255.1.2" << 44;
        QTest::newRow("group 239.255.0.0") << "239.255.0.0" << 44;
        QTest::newRow("other group") << "239.254.1.2" << 28;
        QTest::newRow("own address") << "198.18.0.1" << 28;
        QTest::newRow("broadcast") << "255.255.255.255" << 28;
        QTest::newRow("unknown") << "" << 28;
    }

    void blockStart()
    {
        QFETCH(QString, destination);
        QFETCH(int, start);
        QCOMPARE(configBlockStart(QHostAddress(destination)), start);
    }
};

QTEST_GUILESS_MAIN(TestZenthraPackets)
#include "tst_ZenthraPackets.moc"

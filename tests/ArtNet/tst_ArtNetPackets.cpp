/*
 * Checks the byte layout of Art-Net and RDM datagrams in both directions: built ones are compared
 * with written-out bytes, and received ones are parsed and compared field by field. The input for
 * parsing comes from small fixture functions, which take a simulator's datagram or a plain byte
 * pattern and overwrite chosen offsets, so that counts, lengths and checksums can contradict the
 * content. Data-driven tests then cut or alter these fixtures around each parser's minimum size.
 * The last test feeds each cut both to its parser and to a real controller on a fake network.
 */
#include "ArtNet/Packets/ArtNetPackets.h"
#include "ArtNet/ArtNet.h"
#include "Logging/Logging.h"
#include "common/ArtNetHeader.h"
#include "common/DescribeConfig.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakeZenthra.h"
#include "sim/ArtNetNodeSim.h"

#include <QtTest>

using namespace KeltoManager::ArtNet;
namespace RDM = KeltoManager::RDM;

using KeltoTest::describe;

namespace {

using KeltoTest::ArtNetNodeSim;
using KeltoTest::ArtNetRdmPorts;
using KeltoTest::RdmSimResponder;

// Overwrites bytes in place. The value has to fit between the offset and the end, otherwise the
// array grows and a fixture loses its exact size.
void put(QByteArray& bytes, int offset, const QByteArray& value) { bytes.replace(offset, value.size(), value); }

// Every byte holds its own offset, so each field reads a value no other field has; the
// text fields hold text instead (LongName fills its whole width, with no zero byte).
QByteArray pollReplyFixture()
{
    // 239 stays below 256, so no two offsets share a byte value. The loop has to come first, since
    // the patches below replace parts of its pattern.
    QByteArray reply(239, '\0');
    for (int i = 0; i < reply.size(); ++i)
        reply[i] = char(i);
    put(reply, 0, KeltoTest::artNetHeader(Packets::OpCode::PollReply, 12).left(10)); // no ProtVer: bytes 10-13 are the address
    // The zero at offset 31 ends the text, while the bytes after it keep their non-zero pattern. A
    // parser that read the field's full width would therefore return more than "Short".
    put(reply, 26, QByteArray("Short\0", 6));
    put(reply, 44, QByteArray(64, 'L'));
    put(reply, 108, QByteArray("#0001 [0042] ready\0", 19));
    return reply;
}

// The step of 7 makes neighbouring slots differ (1, 8, 15, ...), and the pattern repeats after 256
// slots. A shifted or wrongly cut copy of the levels thus shows up in the comparison.
QByteArray dmxFixture()
{
    QByteArray levels(512, '\0');
    for (int i = 0; i < levels.size(); ++i)
        levels[i] = char(i * 7 + 1);
    return ArtNetNodeSim::dmx(0x0123, levels, 0x42);
}

// A block of port 3 of Port-Address 0x0105 whose UidCount says `uidCount` and which carries
// `uidsCarried` UIDs, whatever the count says; UidTotal is `uidTotal`, or the count.
QByteArray todDataFixture(int uidCount, int uidsCarried, int uidTotal = -1)
{
    QVector<QByteArray> uids;
    for (int i = 1; i <= uidsCarried; ++i)
        uids.append(RdmSimResponder::numberedUid(quint32(i)));
    // The builder writes counts that match the UIDs it was given. The lines below replace them,
    // which is how a block can announce 200 UIDs and carry 2.
    QByteArray tod = ArtNetRdmPorts::todData(3, 0x0105, uids).first();
    const int total = uidTotal < 0 ? uidCount : uidTotal;
    tod[24] = char(total >> 8); // UidTotal, high byte first
    tod[25] = char(total & 0xFF);
    // UidCount is a single byte, unlike the two-byte total, so a count above 255 would be cut to
    // its low eight bits here.
    tod[27] = char(uidCount); // UidCount
    return tod;
}

// A GET response (0x21) for parameter 0x0060 from UID 123456789abc, with transaction number 9 and
// message count 2. The parsing test expects these same values, so change both together.
QByteArray rdmReplyFixture(const QByteArray& parameterData, quint8 responseType = 0)
{
    QByteArray reply = ArtNetRdmPorts::artRdm(
        0x0005, RdmSimResponder::responseMessage(QByteArray::fromHex("7ff04b4d0001"), QByteArray::fromHex("123456789abc"), 9,
                                                 responseType, 2, 0x21, 0x0060, parameterData));
    put(reply, reply.size() - 2, "\x12\x34"); // a wrong checksum: not checked on receipt
    return reply;
}

} // namespace

// Qt Test runs each private slot as a test, and one with a partner of the same name plus "_data"
// once per row of that partner. The name and type in each QFETCH must match the column added
// there.
class TestArtNetPackets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    void builtDatagrams_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");

        // The two byte orders are visible here: the opcode 0x2000 goes out low byte first as 00
        // 20, the version 14 high byte first as 00 0e.
        QTest::newRow("ArtPoll") << Packets::buildPoll() << QByteArray::fromHex("4172742d4e6574000020000e0000");
        QTest::newRow("ArtTodRequest 0x0105")
            << Packets::buildTodRequest(0x01, { 0x05 })
            << QByteArray::fromHex("4172742d4e6574000080000e000000000000000000010001050000000000000000000000000000000000"
                                   "0000000000000000000000000000");
        // Port-Address 0x0207 is split into net 02 and address 07, with the flush command 01
        // between them. An ArtTodRequest has 00 in the command's place, followed by a count and
        // the address list.
        QTest::newRow("ArtTodControl flush 0x0207")
            << Packets::buildTodControlFlush(0x02, 0x07)
            << QByteArray::fromHex("4172742d4e6574000082000e000000000000000000020107000000000000000000000000000000000000"
                                   "0000000000000000000000000000");
        // The checksum 05dd is the sum of the message bytes plus the RDM start code 0xCC, which is
        // counted although the datagram leaves it out: the message begins directly with 01 18.
        // Here that is 204 + 1297 = 1501 = 0x05dd. The result can be dereferenced because the
        // parameter data is within the 231-byte limit.
        QTest::newRow("ArtRdm GET DEVICE_INFO, PDL 0")
            << *Packets::buildRdm(0x0102, QByteArray::fromHex("123456789abc"), RDM::CommandClass::Get, 0x0060, {}, 5)
            << QByteArray::fromHex("4172742d4e6574000083000e0100000000000000000100020118123456789abc7ff04b4d00010501000000"
                                   "2000600005dd00");
        // Three bytes of parameter data raise the message length from 0x18 to 0x1b, and the PDL
        // reads 03. The transaction number 0xFE and the data byte 0xff also show that high bytes
        // enter the checksum as unsigned values.
        QTest::newRow("ArtRdm SET, PDL 3")
            << *Packets::buildRdm(0x7F05, QByteArray::fromHex("7ff000000042"), RDM::CommandClass::Set, 0x00F0,
                                  QByteArray::fromHex("0102ff"), 0xFE)
            << QByteArray::fromHex("4172742d4e6574000083000e0100000000000000007f0005011b7ff0000000427ff04b4d0001fe01000000"
                                   "3000f0030102ff07c500");
    }
    void builtDatagrams()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QCOMPARE(built.toHex(), expected.toHex());
    }

    void artDmxLayout()
    {
        QByteArray levels(512, '\0');
        for (int i = 0; i < levels.size(); ++i)
            levels[i] = char(255 - i);
        // The 18-byte header ends with the Port-Address low byte first (23 01) and the length high
        // byte first (02 00 = 512), so the whole datagram is 18 + 512 = 530 bytes.
        const QByteArray dmx = Packets::buildDmx(0x0123, levels);
        QCOMPARE(dmx.size(), 530);
        QCOMPARE(dmx.left(18).toHex(), QByteArray("4172742d4e6574000050000e000023010200"));
        QCOMPARE(dmx.mid(18), levels);
        // Short input: the missing slots go out as zero; long input is cut at 512.
        QCOMPARE(Packets::buildDmx(1, QByteArray(3, '\x7f')).mid(18), QByteArray(3, '\x7f') + QByteArray(509, '\0'));
        QCOMPARE(Packets::buildDmx(1, QByteArray(600, '\x01')).size(), 530);
    }

    void todRequestTakesAtMost32Addresses()
    {
        QVector<quint8> addresses;
        for (int i = 1; i <= 33; ++i)
            addresses.append(quint8(i));
        // The request has a fixed size of 24 + 32 = 56 bytes. Of the 33 addresses the first 32 are
        // kept: the count at byte 23 says 32, and the last place, byte 55, holds address 32, so 33
        // was dropped.
        const QByteArray request = Packets::buildTodRequest(0, addresses);
        QCOMPARE(request.size(), 56);
        QCOMPARE(int(request[23]), 32);
        QCOMPARE(quint8(request[55]), quint8(32));
    }

    void rdmParameterDataLimit()
    {
        const QByteArray uid = QByteArray::fromHex("123456789abc");
        // The message length is one byte and counts 24 bytes besides the parameter data, so 255 -
        // 24 = 231 is the most that fits. One byte more has to give no message at all, both from
        // the packet builder and from the RDM function itself.
        const std::optional<QByteArray> longest = Packets::buildRdm(0, uid, RDM::CommandClass::Set, 0x8000, QByteArray(231, 'x'), 1);
        QVERIFY(longest);
        QCOMPARE(longest->size(), 50 + 231);
        QCOMPARE(quint8(longest->at(25)), quint8(255)); // message length
        QCOMPARE(quint8(longest->at(46)), quint8(231)); // PDL
        QVERIFY(!Packets::buildRdm(0, uid, RDM::CommandClass::Set, 0x8000, QByteArray(232, 'x'), 1));
        QVERIFY(!RDM::buildRdmMessage(uid, RDM::CommandClass::Set, 0x8000, QByteArray(232, 'x'), 1));
    }

    void validityCheck_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("valid");
        const QByteArray poll = Packets::buildPoll();
        QTest::newRow("ArtPoll") << poll << true;
        QTest::newRow("13 bytes") << poll.left(13) << false;
        QTest::newRow("8 bytes") << poll.left(8) << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The ID and the size are right in this row; what makes the reply invalid is its address
        // of zero.
        QByteArray zeroAddress = pollReplyFixture();
        put(zeroAddress, 10, QByteArray(4, '\0'));
        QTest::newRow("reply from 0.0.0.0") << zeroAddress << false;
        QByteArray wrongId = poll;
        wrongId[7] = '!';
        QTest::newRow("ID without its zero byte") << wrongId << false;
        // These 14 bytes equal the ArtPoll above except for the letter case, so the row fails on
        // the ID and not on its size or opcode.
        QTest::newRow("Art-Net in lower case") << QByteArray("art-net\0\0\x20\0\x0e\0\0", 14) << false;
    }
    void validityCheck()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, valid);
        QCOMPARE(Packets::isValidArtNetPacket(datagram), valid);
    }

    void pollReplyFields()
    {
        const std::optional<Packets::PollReply> reply = Packets::parsePollReply(pollReplyFixture());
        QVERIFY(reply);
        QCOMPARE(reply->bodyAddress, QHostAddress(QStringLiteral("10.11.12.13")));
        QCOMPARE(reply->mac, QByteArray::fromHex("c9cacbcccdce"));
        QCOMPARE(reply->style, quint8(200));
        // Since each byte holds its offset, a number shows where it was read and in which order:
        // Port 0x0F0E is bytes 14 and 15 low byte first, OEMCode 0x1415 is bytes 20 and 21 high
        // byte first. The middle figure is 0 for text, 1 for numbers and 2 for raw bytes. BindIP
        // has its top bit set, so it is expected as a negative 32-bit value.
        const QStringList expected{
            QStringLiteral("Port|1|%1").arg(0x0F0E),
            QStringLiteral("ArtNetVersion|1|%1").arg(0x1011),
            QStringLiteral("NetSwitch|1|18"),
            QStringLiteral("SubSwitch|1|19"),
            QStringLiteral("OEMCode|1|%1").arg(0x1415),
            QStringLiteral("UBEAVersion|1|22"),
            QStringLiteral("Status1|1|23"),
            QStringLiteral("ESTACode|1|%1").arg(0x1918),
            QStringLiteral("ShortName|0|Short"),
            QStringLiteral("LongName|0|") + QString(64, QLatin1Char('L')),
            QStringLiteral("NodeReport|0|#0001 [0042] ready"),
            QStringLiteral("NumPorts|1|%1").arg(0xACAD),
            QStringLiteral("PortTypes|2|ae af b0 b1"),
            QStringLiteral("InputPortStatus|2|b2 b3 b4 b5"),
            QStringLiteral("OutputPortStatus|2|b6 b7 b8 b9"),
            QStringLiteral("SwIn|2|ba bb bc bd"),
            QStringLiteral("SwOut|2|be bf c0 c1"),
            QStringLiteral("BindIP|1|%1").arg(qint32(0xD2D1D0CFu)),
            QStringLiteral("BindIndex|1|211"),
            QStringLiteral("Status2|1|212"),
            QStringLiteral("DeviceCategory|1|200"),
            QStringLiteral("MAC|2|c9 ca cb cc cd ce"),
            QStringLiteral("IPAddress|1|%1").arg(0x0A0B0C0D),
        };
        QCOMPARE(describe(reply->fields), expected);
    }

    // A reply that ends with the MAC is taken; the fields after it read as zero.
    void pollReplyEndingWithTheMac()
    {
        // The MAC takes bytes 201 to 206, so 207 bytes are the shortest reply that holds it whole;
        // at 206 bytes its last byte is missing and the reply is refused.
        const std::optional<Packets::PollReply> reply = Packets::parsePollReply(pollReplyFixture().left(207));
        QVERIFY(reply);
        KeltoManager::Config::DynamicConfig fields = reply->fields;
        QCOMPARE(fields.getField(QStringLiteral("BindIP"))->getValueInt(), 0);
        QCOMPARE(fields.getField(QStringLiteral("Status2"))->getValueInt(), 0);
        QCOMPARE(fields.getField(QStringLiteral("MAC"))->getValue(), QByteArray::fromHex("c9cacbcccdce"));
        QVERIFY(!Packets::parsePollReply(pollReplyFixture().left(206)));
    }

    void receivedDmx_data()
    {
        QTest::addColumn<int>("cutAt");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expectedSlots");
        QTest::newRow("whole") << 530 << 512 << 512;
        QTest::newRow("Length 2") << 530 << 2 << 2;
        QTest::newRow("Length beyond 512") << 530 << 0xFFFF << 512;
        // The slots taken are the smallest of Length, the bytes present and 512. A cut at 118
        // leaves 118 - 18 = 100 slots although Length says 512.
        QTest::newRow("datagram shorter than Length") << 118 << 512 << 100;
        QTest::newRow("header only") << 18 << 512 << 0;
    }
    void receivedDmx()
    {
        QFETCH(int, cutAt);
        QFETCH(int, length);
        QFETCH(int, expectedSlots);
        QByteArray datagram = dmxFixture();
        datagram[16] = char(length >> 8);
        datagram[17] = char(length & 0xFF);
        // Taken before the cut, so the expected levels come from the full datagram. The parser has
        // to return 512 levels in each case, with zeros in the slots that did not arrive.
        const QByteArray sent = datagram.mid(18);
        datagram.truncate(cutAt);
        const std::optional<Packets::Dmx> dmx = Packets::parseDmx(datagram);
        QVERIFY(dmx);
        QCOMPARE(dmx->sequence, quint8(0x42));
        QCOMPARE(dmx->portAddress, quint16(0x0123));
        QCOMPARE(dmx->levels.size(), 512);
        QCOMPARE(dmx->levels, sent.left(expectedSlots) + QByteArray(512 - expectedSlots, '\0'));
    }

    void todData_data()
    {
        QTest::addColumn<int>("uidCount");
        QTest::addColumn<int>("carried");
        QTest::addColumn<int>("uidTotal");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("portCount");
        QTest::newRow("three of three") << 3 << 3 << 3 << 3 << 3;
        // The UIDs returned are the smaller of the announced and the carried number, here 2. The
        // port's responder count follows UidTotal instead and stays 200, since one block may hold
        // just a part of the table.
        QTest::newRow("count beyond the datagram") << 200 << 2 << 200 << 2 << 200;
        QTest::newRow("none") << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("fewer announced than carried") << 1 << 3 << 1 << 1 << 1;
        // The blocks of a table of more than 200.
        QTest::newRow("first block of 255") << 200 << 200 << 255 << 200 << 255;
        QTest::newRow("last block of 255, padded to a full block") << 55 << 200 << 255 << 55 << 255;
        QTest::newRow("last block of 255, cut short") << 55 << 30 << 255 << 30 << 255;
        QTest::newRow("block of a table of 65535") << 200 << 200 << 65535 << 200 << 65535;
        // With a UidTotal of 0 the responder count falls back to what the block itself holds, here
        // 3.
        QTest::newRow("UidTotal left at 0") << 3 << 3 << 0 << 3 << 3;
    }
    void todData()
    {
        QFETCH(int, uidCount);
        QFETCH(int, carried);
        QFETCH(int, uidTotal);
        QFETCH(int, expected);
        QFETCH(int, portCount);
        QByteArray datagram = todDataFixture(uidCount, carried, uidTotal);
        // This matters where more UIDs are announced than carried: the parser still wants another
        // one, but a single byte of the six is left.
        datagram.append(char(0xEE)); // a partial UID is never taken
        const std::optional<Packets::TodData> tod = Packets::parseTodData(datagram);
        QVERIFY(tod);
        QCOMPARE(tod->port, quint8(3));
        QCOMPARE(tod->net, quint8(1));
        QCOMPARE(tod->address, quint8(5));
        QCOMPARE(tod->uidTotal, quint16(uidTotal));
        QCOMPARE(tod->uids.size(), expected);
        QCOMPARE(tod->portResponderCount(), portCount);
        for (int i = 0; i < expected; ++i)
            QCOMPARE(tod->uids[i], RdmSimResponder::numberedUid(quint32(i + 1)));
    }

    void rdmReply()
    {
        const std::optional<RDM::RdmReply> reply = Packets::parseRdm(rdmReplyFixture(QByteArray::fromHex("0102"), 3));
        QVERIFY(reply);
        QCOMPARE(reply->sourceUid, QByteArray::fromHex("123456789abc"));
        QCOMPARE(reply->transactionNumber, quint8(9));
        QCOMPARE(reply->responseType, quint8(3));
        QCOMPARE(reply->messageCount, quint8(2));
        QVERIFY(reply->isGet());
        // The parameter ID is kept with its bytes swapped, so 0x0060 on the wire compares as
        // 0x6000.
        QCOMPARE(reply->swappedPid, quint16(0x6000));
        QCOMPARE(reply->parameterData, QByteArray::fromHex("0102"));

        // The announced parameter data must be there, checksum or not.
        QVERIFY(Packets::parseRdm(rdmReplyFixture(QByteArray::fromHex("0102")).left(49)));
        QVERIFY(!Packets::parseRdm(rdmReplyFixture(QByteArray::fromHex("0102")).left(48)));
        QVERIFY(!Packets::parseRdm(rdmReplyFixture({}).left(46)));
    }

    // Every received layout cut at every length: parsers take what their minimum allows and
    // never read beyond the datagram (the sanitizer build checks the reads), and the
    // controller's receive path survives each cut.
    void truncationSweep_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("minimum");
        QTest::newRow("ArtPollReply") << pollReplyFixture() << 207;
        QTest::newRow("ArtDmx") << dmxFixture() << 18;
        // The minimum ends with UidCount at byte 27. Cuts inside the UID list still parse, with
        // fewer UIDs, whereas an ArtRdm needs all 20 bytes of its announced data.
        QTest::newRow("ArtTodData") << todDataFixture(4, 4) << 28;
        QTest::newRow("ArtRdm") << rdmReplyFixture(QByteArray(20, '\x55')) << 47 + 20;
    }
    void truncationSweep()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, minimum);
        KeltoTest::FakeNetworkAccess network;
        KeltoTest::FakeZenthra zenthra;
        zenthra.addNode(QHostAddress(QStringLiteral("10.0.0.9")));
        // The controller is given the two fakes by reference and pointer, so they are declared
        // first and outlive it. It serves all the cuts of a row, so whatever one cut leaves behind
        // is there for the next.
        ArtNet controller(network, &zenthra);
        for (int length = 0; length <= datagram.size(); ++length) {
            // A detached copy of exactly `length` bytes, so a read past it is a heap overflow.
            const QByteArray cut(datagram.constData(), length);
            bool parsed = false;
            // The opcode is read from the uncut datagram, because a short cut may not contain it.
            // A new row with another opcode needs its own case, or `parsed` stays false and the
            // comparison fails once the minimum is reached.
            switch (Packets::opCode(datagram)) {
            case Packets::OpCode::PollReply:
                parsed = bool(Packets::parsePollReply(cut));
                break;
            case Packets::OpCode::Dmx:
                parsed = bool(Packets::parseDmx(cut));
                break;
            case Packets::OpCode::TodData:
                parsed = bool(Packets::parseTodData(cut));
                break;
            case Packets::OpCode::Rdm:
                parsed = bool(Packets::parseRdm(cut));
                break;
            }
            // Checks both sides of the limit: each shorter cut must be refused and each cut from
            // the minimum up must be taken.
            QCOMPARE(parsed, length >= minimum);
            // Addressed to the Art-Net port, since the controller ignores datagrams for other
            // ports and the cut would not reach its parsing. The sender is the node added to the
            // fake above.
            QNetworkDatagram received(cut, QHostAddress(QStringLiteral("10.0.0.1")), Packets::kPort);
            received.setSender(QHostAddress(QStringLiteral("10.0.0.9")), Packets::kPort);
            controller.art_receive_packet(received);
        }
    }
};

// Runs the tests with a core application and no GUI. The moc file is included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestArtNetPackets)
#include "tst_ArtNetPackets.moc"

// netlab: --links 1 --peer-ips 1
#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "common/NetLab.h"
#include "sim/RdmLabRig.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

using namespace KeltoManager::ArtNet;
using KeltoTest::RdmLabRig;
namespace E120 = KeltoTest::E120;

namespace {

constexpr int kResponders = 255;

} // namespace

// A node with 255 responders on one port, on real sockets: it lists them in two ArtTodData
// blocks of 200 and 55, the second padded to the length of a full block, as a widely used
// node software sends it. Every responder is listed and reachable.
class TestArtNetTodBlocksLab : public QObject {
    Q_OBJECT

    RdmLabRig rig;

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Network::InterfaceController::Init();
        QVERIFY(rig.open(kResponders));
        rig.sim->rdm(0).setPaddedBlocks(true);
    }

    void everyBlockIsListed()
    {
        QVector<QByteArray> uids;
        for (int n = 1; n <= kResponders; ++n)
            uids.append(RdmLabRig::uid(n));
        const QList<QByteArray> blocks = KeltoTest::ArtNetRdmPorts::todData(1, RdmLabRig::kUniverse, uids, true);
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(quint8(blocks.last()[27]), quint8(55)); // UidCount
        QCOMPARE(blocks.last().size(), 28 + 200 * 6);

        QSignalSpy added(rig.controller.get(), &I_ArtNet::ArtRDMDeviceAdded);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.zenthra->devices()->isEmpty(), 5000);
        rig.controller->sendArtPoll();
        QTRY_COMPARE_WITH_TIMEOUT(added.size(), kResponders, 10000);
        for (int n = 1; n <= kResponders; ++n) {
            ArtRdmDevice* record = rig.responder(n);
            QVERIFY2(record, qPrintable(QString::number(n)));
            QCOMPARE(record->portAddress, RdmLabRig::kUniverse);
            QCOMPARE(record->parentDevice, rig.controller->devices().first());
        }
        // Only what the padded block counts: no responder made of its zeros.
        QCOMPARE(rig.controller->rdmDevices().size(), kResponders);
        // The Zenthra node's port counts the whole table, whichever block came last.
        const QByteArray counts
            = rig.zenthra->devices()->first()->config()->getField(QStringLiteral("RDM_Device_Count"))->getValue();
        QCOMPARE(qFromLittleEndian<qint32>(counts.constData()), kResponders);
    }

    // A responder of each block answers.
    void respondersOfBothBlocksAnswer()
    {
        QSignalSpy replies(rig.controller.get(), &I_ArtNet::RDM_REQUEST_REPLY);
        for (const int n : { 1, 200, 201, kResponders })
            rig.controller->rdmGet(RdmLabRig::uid(n), E120::DeviceInfo, QByteArray(), nullptr, uchar(n));
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 4, 5000);
        QList<ArtRdmDevice*> answered;
        for (const QList<QVariant>& reply : qAsConst(replies)) {
            QVERIFY(reply[3].toBool());
            answered.append(reply[0].value<ArtRdmDevice*>());
        }
        for (const int n : { 1, 200, 201, kResponders })
            QVERIFY2(answered.contains(rig.responder(n)), qPrintable(QString::number(n)));
    }
};

QTEST_GUILESS_MAIN(TestArtNetTodBlocksLab)
#include "nstst_ArtNetTodBlocks.moc"

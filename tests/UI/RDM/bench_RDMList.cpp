#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/RDM/RDMList.h"
#include "common/CpuMeter.h"
#include "common/Percentile.h"
#include "common/FakeRdmLine.h"
#include "common/GuiTestMain.h"
#include "common/RdmListFixture.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <vector>

using KeltoManager::ArtNet::ArtRdmDevice;

using KeltoTest::percentile;

namespace {

constexpr int kResponders = 5000;
constexpr int kWatchSeconds = 20;
constexpr int kIdentifying = 10;
// The Art-Net controller's pace: one datagram every 16 ms, a sighting of every listed
// responder about once a second, an ageing tick every 100 ms.
constexpr int kSendIntervalMs = 16;
constexpr int kSightingMs = 1000;
constexpr int kAgeingMs = 100;
constexpr int kTodBlock = 200;

// What the Art-Net controller does around the RDM engine, on real timers: requests leave one
// per 16 ms and online responders answer them; online responders are reported at every
// sighting, offline ones at every ageing tick.
class Controller : public QObject {
public:
    Controller(KeltoTest::FakeRdmLine& line, const QVector<ArtRdmDevice*>& responders)
        : line(line), responders(responders)
    {
        for (ArtRdmDevice* record : responders)
            byUid.insert(record->uid(), record);
        connect(&sendQueue, &QTimer::timeout, this, [this] { sendOne(); });
        connect(&sightings, &QTimer::timeout, this, [this] {
            for (ArtRdmDevice* record : qAsConst(this->responders)) {
                if (record->online)
                    Q_EMIT this->line.artnet.ArtRDMDeviceOnline(record, nullptr);
            }
        });
        connect(&ageing, &QTimer::timeout, this, [this] {
            for (ArtRdmDevice* record : qAsConst(this->responders)) {
                if (!record->online)
                    Q_EMIT this->line.artnet.ArtRDMDeviceOffline(record, nullptr);
            }
        });
    }
    void start()
    {
        sendQueue.start(kSendIntervalMs);
        sightings.start(kSightingMs);
        ageing.start(kAgeingMs);
    }

private:
    void sendOne()
    {
        while (line.next < line.artnet.requests.size()) {
            const KeltoTest::FakeArtNet::Request request = line.artnet.requests[line.next++];
            if (request.sendID < 0 || line.artnet.cancelled.contains(request.sendID))
                continue;
            ArtRdmDevice* record = byUid.value(request.uid);
            line.sent(request);
            if (!record->online)
                return;
            const auto response = line.exchange(record, request.isGet ? KeltoTest::E120::GetCommand : KeltoTest::E120::SetCommand,
                                                 request.pid, request.data, request.tn);
            if (response)
                line.answer(record, *response);
            return;
        }
    }

    KeltoTest::FakeRdmLine& line;
    const QVector<ArtRdmDevice*> responders;
    QHash<QByteArray, ArtRdmDevice*> byUid;
    QTimer sendQueue;
    QTimer sightings;
    QTimer ageing;
};

} // namespace

// 5,000 responders behind the fake controller, half of them offline, on real timers for 20 s:
// the CPU the GUI thread spends per second and the event loop's lateness (a 10 ms precise
// timer against the clock), with the RDM list on two lists shown offscreen (the device list
// sorted, as the main window has it; ten rows identifying, one selected), against the RDM
// engine alone.
class BenchRDMList : public QObject {
    Q_OBJECT

    struct Figures {
        double cpuMsPerSecond = 0;
        double p50 = 0;
        double p99 = 0;
        double max = 0;
    };

    static Figures watch(int seconds)
    {
        QElapsedTimer clock;
        std::vector<double> lateness;
        clock.start();
        QEventLoop loop;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setSingleShot(true);
        qint64 due = 0;
        connect(&probe, &QTimer::timeout, &loop, [&] {
            lateness.push_back(double(clock.nsecsElapsed() - due) / 1e6);
            due = clock.nsecsElapsed() + 10'000'000;
            probe.start(10);
        });
        due = clock.nsecsElapsed() + 10'000'000;
        probe.start(10);
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        KeltoTest::CpuMeter cpu;
        loop.exec();
        Figures figures;
        figures.cpuMsPerSecond = 1000.0 * cpu.cpuSecondsUsed() / cpu.wallSeconds();
        figures.p50 = percentile(lateness, 0.5);
        figures.p99 = percentile(lateness, 0.99);
        figures.max = lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end());
        return figures;
    }

    static void report(const char* what, const Figures& figures)
    {
        qInfo("%-22s CPU %.1f ms/s, event-loop lateness p50 %.2f ms, p99 %.2f ms, max %.2f ms", what,
              figures.cpuMsPerSecond, figures.p50, figures.p99, figures.max);
    }

    // Responders added and fetched, then half of them taken offline.
    static QVector<ArtRdmDevice*> populate(KeltoTest::FakeRdmLine& line, KeltoManager::RDM::RDMProcessor& engine)
    {
        QVector<ArtRdmDevice*> responders;
        for (int n = 1; n <= kResponders; ++n) {
            responders.append(line.add(quint32(n)));
            // A node lists up to 200 responders in one table-of-devices datagram.
            if (n % kTodBlock == 0)
                QCoreApplication::processEvents();
        }
        // The engine hands the polling's requests over a few hundred at a time, on its tick.
        do {
            line.run();
            engine.ProcessTimeout();
        } while (line.next < line.artnet.requests.size());
        for (int n = 0; n < kResponders; n += 2) {
            responders[n]->online = false;
            Q_EMIT line.artnet.ArtRDMDeviceOffline(responders[n], nullptr);
        }
        return responders;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        spdlog::set_level(spdlog::level::warn);
    }

    void engineAlone()
    {
        KeltoTest::FakeRdmRig line;
        KeltoManager::RDM::BuildParameterTables();
        KeltoManager::RDM::RDMProcessor engine(line.artnet);
        Controller controller(line, populate(line, engine));
        controller.start();
        report("engine alone", watch(kWatchSeconds));
    }

    void withTheList()
    {
        KeltoTest::FakeRdmRig line;
        KeltoTest::RdmListFixture fixture(line.artnet);
        fixture.devices->tree()->setSortingEnabled(true);
        QElapsedTimer listing;
        listing.start();
        const QVector<ArtRdmDevice*> responders = populate(line, *fixture.list->engine());
        QCOMPARE(fixture.list->deviceListHeader()->childCount(), kResponders);
        qInfo("listing %d responders and their answers took %lld ms", kResponders, listing.elapsed());

        fixture.press(responders[1]);
        for (int n = 1; n < 2 * kIdentifying; n += 2)
            KeltoTest::RdmListFixture::pressButton(*fixture.devices, fixture.rowOf(responders[n]),
                                                   KeltoTest::RdmColumn::Identify);
        Controller controller(line, responders);
        controller.start();
        report("with the RDM list", watch(kWatchSeconds));
    }
};

KELTO_GUI_TEST_MAIN(BenchRDMList)
#include "bench_RDMList.moc"

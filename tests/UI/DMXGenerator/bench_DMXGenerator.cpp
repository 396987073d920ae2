/*
 * Measures how much CPU the generator window uses while it runs on its own timers, once for each
 * of two network protocols. Both slots go through one routine that builds the window on a fake
 * network, starts it, lets it settle, then meters a fixed span with the event loop turning. The
 * result is a printed line; no limit is set on the figure, so a slow run still passes.
 */
#include "ArtNet/ArtNet.h"
#include "DMX/DmxOutputBuffer.h"
#include "DMX/GeneratorStreams.h"
#include "Logging/Logging.h"
#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "common/CpuMeter.h"
#include "common/FakeNetworkAccess.h"
#include "sACN/sACN.h"

#include <QTabWidget>
#include <QtTest>

#include <cstdio>

using KeltoManager::UI::DMXGeneratorWindow;

// The generator's CPU on its own timers: a sine moving over all 512 channels, every cell
// repainted on every tick, the output stream sending into a network layer without sockets.
class BenchDMXGenerator : public QObject {
    Q_OBJECT

    static constexpr int kSeconds = 10;

    void run(int protocol, const char* what)
    {
        KeltoTest::FakeNetworkAccess network;
        KeltoManager::ArtNet::ArtNet artNet(network, nullptr);
        KeltoManager::sACN::sACN sacn(network, QUuid::createUuid());
        KeltoManager::DMX::DmxOutputBuffer buffer;
        KeltoManager::DMX::GeneratorStreams published;
        DMXGeneratorWindow window({ &artNet, &sacn, nullptr, &buffer, &published });
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        window.protChanged(protocol);
        window.startGen();
        // Start-up and the first painting happen in this second, before the meter exists, and stay
        // out of the figure.
        QTest::qWait(1000);

        // The packets of the settling second are dropped, so that the count covers the metered
        // span alone.
        network.sent.clear();
        KeltoTest::CpuMeter meter;
        QTest::qWait(kSeconds * 1000);
        // The measured time is the divisor, as the wait can overrun: 500 ms of CPU in 10 s prints
        // as 50.0 ms per second.
        const double seconds = meter.wallSeconds();
        std::printf("generator, sine on 512 channels, %s: %.1f %% of one core (%.1f ms CPU per second), %d packets sent\n", what,
                    meter.percentOfOneCore(), 1000 * meter.cpuSecondsUsed() / seconds, int(network.sent.size()));
        std::fflush(stdout);
        window.stopGen();
    }

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        for (const char* channel : { "ARTNET", "sACN" })
            KeltoManager::Logging::getLogger(channel)->set_level(spdlog::level::warn);
    }

    void sineOverArtNet() { run(DMXGeneratorWindow::ArtNetProtocol, "Art-Net running"); }
    void sineOverSacn() { run(DMXGeneratorWindow::SacnProtocol, "sACN running"); }
};

QTEST_MAIN(BenchDMXGenerator)
#include "bench_DMXGenerator.moc"

/*
 * Replaces Art-Net output with streams held in memory. The controller creates them, keeps them in
 * a public list for tests to inspect, and deletes them on removal or when it is destroyed itself.
 * A stream stores its settings and a running flag, and no timer drives it: a packet is reported
 * when the test calls tick().
 */
#pragma once

#include "ArtNet/Stream/I_ArtNetStream.h"
#include "common/FakeArtNet.h"

#include <QList>

namespace KeltoTest {

// An Art-Net output stream that sends nothing: it notes whether it runs, and tick() reports
// a packet as the real stream's timer would.
class FakeArtNetStream : public KeltoManager::ArtNet::I_ArtNetStream {
public:
    FakeArtNetStream(const QHostAddress& address, quint16 port, quint16 universe, quint16 intervalMs, const QByteArray& levels)
        : destination(address), destinationPort(port), portAddress(universe), periodMs(intervalMs), values(levels)
    {
    }

    QHostAddress address() const override { return destination; }
    ushort port() const override { return destinationPort; }
    ushort universe() const override { return portAddress; }
    ushort interval() const override { return periodMs; }
    QByteArray& data() override { return values; }
    const QByteArray& data() const override { return values; }

    void start() override { running = true; }
    void stop() override { running = false; }
    void setAddress(const QHostAddress& address) override { destination = address; }
    void setUniverse(ushort universe) override { portAddress = universe; }
    void setPort(ushort port) override { destinationPort = port; }
    void setInterval(ushort intervalMs) override { periodMs = intervalMs; }
    void setData(const QByteArray& data) override { values = data; }

    // Emits whether or not the stream is running, so a test that cares about that checks `running`
    // itself.
    void tick() { emit send(this); }

    bool running = false;

private:
    QHostAddress destination;
    ushort destinationPort;
    ushort portAddress;
    ushort periodMs;
    QByteArray values;
};

// The fake Art-Net controller with output streams it owns.
class FakeStreamingArtNet : public FakeArtNet {
public:
    KeltoManager::ArtNet::I_ArtNetStream* createStream(const QHostAddress& address, quint16 port, quint16 universe,
                                                       quint16 intervalMs, const QByteArray& levels) override
    {
        // The levels are zero-padded or cut to exactly 512 bytes: 3 bytes gain 509 zeros, 600
        // bytes lose the last 88.
        auto* stream = new FakeArtNetStream(address, port, universe, intervalMs, levels.leftJustified(512, '\0', true));
        streams.append(stream);
        return stream;
    }
    void removeStream(KeltoManager::ArtNet::I_ArtNetStream* stream) override
    {
        // Deletes only what the list held, so a null pointer or a stream removed earlier is left
        // alone.
        if (streams.removeOne(static_cast<FakeArtNetStream*>(stream)))
            delete stream;
    }
    ~FakeStreamingArtNet() override { qDeleteAll(streams); }

    QList<FakeArtNetStream*> streams;
};

} // namespace KeltoTest

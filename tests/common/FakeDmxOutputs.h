/*
 * Gives DMX output tests in-memory replacements for its three routes: Art-Net, sACN and USB. Both
 * controllers create streams with 512 levels, list them publicly and own them until removal or
 * their own destruction. Starting or stopping a stream only flips its flag; the test calls tick()
 * to signal a packet to whatever is connected. The USB fake has no streams and just counts starts
 * and stops.
 */
#pragma once

#include "ArtNet/Stream/I_ArtNetStream.h"
#include "DMX/I_UsbOutputControl.h"
#include "common/FakeArtNet.h"
#include "sACN/I_sACN.h"
#include "sACN/I_sACNStream.h"

#include <QList>
#include <QUuid>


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
    // Hands out the stored bytes themselves, so a caller can change levels in place without going
    // through setData().
    QByteArray& data() override { return values; }
    const QByteArray& data() const override { return values; }

    void start() override { running = true; }
    void stop() override { running = false; }
    void setAddress(const QHostAddress& address) override { destination = address; }
    void setUniverse(ushort universe) override { portAddress = universe; }
    void setPort(ushort port) override { destinationPort = port; }
    void setInterval(ushort intervalMs) override { periodMs = intervalMs; }
    // Stores the bytes at the length given; the fitting to 512 happens in createStream(), not
    // here.
    void setData(const QByteArray& data) override { values = data; }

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
        // Fits the levels to one full universe before the stream sees them: short data is filled
        // with zeros, and bytes past the 512th are dropped.
        auto* stream = new FakeArtNetStream(address, port, universe, intervalMs, levels.leftJustified(512, '\0', true));
        streams.append(stream);
        return stream;
    }
    void removeStream(KeltoManager::ArtNet::I_ArtNetStream* stream) override
    {
        // Taking the pointer off the list first means the destructor cannot delete the same stream
        // again.
        if (streams.removeOne(static_cast<FakeArtNetStream*>(stream)))
            delete stream;
    }
    // Runs before the base destructor, so the streams are gone before the nodes and responders
    // are.
    ~FakeStreamingArtNet() override { qDeleteAll(streams); }

    QList<FakeArtNetStream*> streams;
};

// An sACN output stream that sends nothing; tick() reports a packet and advances the sequence.
class FakesACNStream : public KeltoManager::sACN::I_sACNStream {
public:
    FakesACNStream(const QHostAddress& address, ushort universe, ushort intervalMs, const QByteArray& data)
        : destination(address), universeNumber(universe), periodMs(intervalMs), values(data), cid(QUuid::createUuid())
    {
    }

    QHostAddress address() const override { return destination; }
    // Fixed at 0, and setPort() ignores its argument: this stream keeps no port.
    ushort port() const override { return 0; }
    ushort universe() const override { return universeNumber; }
    ushort interval() const override { return periodMs; }
    QByteArray& data() override { return values; }
    const QByteArray& data() const override { return values; }
    QUuid CID() const override { return cid; }
    uchar sequence() const override { return nextSequence; }

    void setAddress(const QHostAddress& address) override { destination = address; }
    void setPort(ushort) override {}
    void setUniverse(ushort universe) override { universeNumber = universe; }
    void setInterval(ushort intervalMs) override { periodMs = intervalMs; }
    void stop() override { running = false; }
    void start() override { running = true; }
    void setData(const QByteArray& data) override { values = data; }

    void tick()
    {
        // The signal goes out before the increment, so a directly connected slot reads the number
        // belonging to this packet. The first tick reports 0, the second 1, and after 255 the
        // uchar wraps back to 0.
        emit send(*this);
        ++nextSequence;
    }

    bool running = false;

private:
    QHostAddress destination;
    ushort universeNumber;
    ushort periodMs;
    QByteArray values;
    // Drawn at random for each stream and constant for its lifetime, so two streams can be told
    // apart by it but tests cannot expect a set value.
    const QUuid cid;
    uchar nextSequence = 0;
};

// An sACN controller without sockets: owns its streams, notes the universes asked for, and
// hands on what a test feeds it as received data.
class FakesACN : public KeltoManager::sACN::I_sACN {
public:
    // Keeps every request in call order, repeats included, so asking for universe 1 twice leaves
    // two entries.
    void setReceiveUniverse(ushort universe) override { receiveRequests.append(universe); }
    KeltoManager::sACN::I_sACNStream* createStream(const QHostAddress& address, ushort universe, ushort intervalMs,
                                                   const QByteArray& data) override
    {
        // Same 512-byte rule as the Art-Net streams: an empty array becomes 512 zeros.
        auto* stream = new FakesACNStream(address, universe, intervalMs, data.leftJustified(512, '\0', true));
        streams.append(stream);
        return stream;
    }
    void removeStream(KeltoManager::sACN::I_sACNStream* stream) override
    {
        // A stream not in the list is not deleted, which makes a second removal harmless.
        if (streams.removeOne(static_cast<FakesACNStream*>(stream)))
            delete stream;
    }
    void sendDataPacket(const KeltoManager::sACN::I_sACNStream&) override {}
    ~FakesACN() override { qDeleteAll(streams); }

    QList<FakesACNStream*> streams;
    QList<ushort> receiveRequests;
};

// The USB interfaces' DMX output as the generator drives it.
class FakeUsbOutput : public KeltoManager::DMX::I_UsbOutputControl {
public:
    void startDmxOutputOnOpenInterfaces() override
    {
        // Counts calls, not changes of state: two starts in a row give 2 while `running` simply
        // stays true.
        ++starts;
        running = true;
    }
    void stopAllDmxOutput() override
    {
        ++stops;
        running = false;
    }

    int starts = 0;
    int stops = 0;
    bool running = false;
};

} // namespace KeltoTest

/*
 * Replaces sACN sending and receiving with objects a test can inspect. Streams come from
 * createStream(), hold their settings and values in memory, and emit send only when the test calls
 * tick(), since no timer runs. The controller notes universe requests and releases in call order
 * and owns its streams until removeStream() or its own destruction.
 */
#pragma once

#include "sACN/I_sACN.h"
#include "sACN/I_sACNStream.h"

#include <QList>
#include <QUuid>

namespace KeltoTest {

// An sACN output stream that sends nothing; tick() reports a packet and advances the sequence.
class FakesACNStream : public KeltoManager::sACN::I_sACNStream {
public:
    FakesACNStream(const QUuid& cid, const QHostAddress& address, ushort universe, ushort intervalMs, const QByteArray& data)
        : destination(address), universeNumber(universe), periodMs(intervalMs), values(data), cid(cid)
    {
    }

    QHostAddress address() const override { return destination; }
    ushort port() const override { return 0; }
    ushort universe() const override { return universeNumber; }
    ushort interval() const override { return periodMs; }
    QByteArray& data() override { return values; }
    const QByteArray& data() const override { return values; }
    QUuid CID() const override { return cid; }
    uchar sequence() const override { return nextSequence; }
    quint8 options() const override { return 0; }

    void setAddress(const QHostAddress& address) override { destination = address; }
    void setPort(ushort) override {}
    void setUniverse(ushort universe) override { universeNumber = universe; }
    void setInterval(ushort intervalMs) override { periodMs = intervalMs; }
    void stop() override { running = false; }
    void start() override { running = true; }
    void setData(const QByteArray& data) override { values = data; }

    void tick()
    {
        // The signal goes out before the increment, so a direct receiver reads this packet's own
        // sequence number. The counter is 8 bits wide: after 255 comes 0. Whether the stream is
        // running is not checked.
        emit send(*this);
        ++nextSequence;
    }

    bool running = false;

private:
    QHostAddress destination;
    ushort universeNumber;
    ushort periodMs;
    QByteArray values;
    const QUuid cid;
    uchar nextSequence = 0;
};

// An sACN controller without sockets: owns its streams (all with its one CID), notes the
// universes asked for, and hands on what a test feeds it as received data.
class FakesACN : public KeltoManager::sACN::I_sACN {
public:
    void setReceiveUniverse(const QObject*, ushort universe) override { receiveRequests.append(universe); }
    void releaseReceiveUniverse(const QObject* requester) override { releases.append(requester); }
    KeltoManager::sACN::I_sACNStream* createStream(const QHostAddress& address, ushort universe, ushort intervalMs,
                                                   const QByteArray& data) override
    {
        // Forces the data to 512 slots: 3 bytes gain 509 zeros, and 600 bytes are cut to the first
        // 512. Later setData() calls store their bytes at whatever length they have. The new
        // stream is not started.
        auto* stream = new FakesACNStream(cid, address, universe, intervalMs, data.leftJustified(512, '\0', true));
        streams.append(stream);
        return stream;
    }
    void removeStream(KeltoManager::sACN::I_sACNStream* stream) override
    {
        // Deletes only a stream found in the list, so a repeated removal or a pointer from
        // elsewhere does nothing.
        if (streams.removeOne(static_cast<FakesACNStream*>(stream)))
            delete stream;
    }
    void sendDataPacket(const KeltoManager::sACN::I_sACNStream&) override {}
    ~FakesACN() override { qDeleteAll(streams); }

    const QUuid cid = QUuid::createUuid();
    QList<FakesACNStream*> streams;
    QList<ushort> receiveRequests;
    // Kept to compare identities only; a requester may be gone by the time a test looks, so these
    // must not be dereferenced.
    QList<const QObject*> releases;
};

} // namespace KeltoTest

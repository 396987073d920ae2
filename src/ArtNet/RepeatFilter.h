#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>

#include <deque>

namespace KeltoManager::ArtNet {

// Drops the second copy of a datagram that arrives twice within a short time (a broadcast is
// sent once per interface, so a node may hear it, and answer it, more than once). A node's
// unchanged reply to the next poll is not a copy.
class RepeatFilter {
public:
    static constexpr qint64 kWindowMs = 200;
    // Bounds the memory a flood of distinct datagrams can take.
    static constexpr int kMaxRemembered = 8192;

    // False when a datagram with the same bytes from the same sender was accepted less than
    // kWindowMs before nowMs; otherwise the datagram is remembered as accepted at nowMs.
    bool accept(const QHostAddress& sender, quint16 senderPort, const QByteArray& datagram, qint64 nowMs);

private:
    struct Key {
        QHostAddress sender;
        quint16 port;
        QByteArray bytes;
        bool operator==(const Key& other) const
        {
            return port == other.port && sender == other.sender && bytes == other.bytes;
        }
    };
    friend uint qHash(const Key& key, uint seed) { return qHash(key.bytes, seed) ^ qHash(key.sender, seed) ^ key.port; }

    void forget(const Key& key, qint64 acceptedAt);

    QHash<Key, qint64> acceptedAt;
    std::deque<std::pair<Key, qint64>> byAge; // oldest first
};

} // namespace KeltoManager::ArtNet

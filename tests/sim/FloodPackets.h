#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <optional>
#include <random>

namespace KeltoTest {

// The datagrams a flood sends to one UDP port, made by the simulators from the published
// layouts. No I/O: FloodSender carries them.
//
// `Random`: half are random bytes of random length, half are valid Art-Net (port 6454), E1.31
// (5568) or Zenthra (6554, 5668) packets with random fields, sent as they are, with their body
// randomised, with a few bytes flipped, cut short or lengthened; so the parsers' deeper paths
// run, not only their header checks. The senders those packets name (MACs, CIDs, RDM UIDs)
// come from a pool of `identities`, so a flood exercises the program's lists without merely
// filling them to their bounds. Other ports get random bytes only.
// The fixed kinds are one valid stream each, for throughput runs: ArtDmx and E1.31 data (512
// slots whose levels change from frame to frame, the sequence advancing), and the poll reply
// of one Zenthra node.
class FloodPackets {
public:
    enum class Kind { Random, ArtDmx, Sacn, ZenthraReply };

    // Above this a datagram no longer fits one Ethernet frame.
    static constexpr int kMaxPayload = 1472;
    static constexpr int kDefaultIdentities = 16;

    // "random", "artdmx", "sacn", "zenthra-reply".
    static std::optional<Kind> kindNamed(const QString& name);
    static QString nameOf(Kind kind);
    // Where a kind goes when no port is chosen.
    static QList<quint16> defaultPorts(Kind kind);

    // `universe` is the ArtDmx Port-Address or the E1.31 universe of the fixed kinds.
    FloodPackets(Kind kind, quint16 port, quint64 seed, int identities = kDefaultIdentities, quint16 universe = 1);

    QByteArray next();
    // The size every datagram has; 0 when sizes vary.
    int uniformSize() const;

private:
    // A valid packet with random fields, and where in it the sender's identity lies.
    struct Template {
        QByteArray bytes;
        int headerSize = 0; // the protocol's fixed head: identifier and, where it has one, opcode
        QVector<QPair<int, int>> identitySlots; // offset, width
    };

    QByteArray randomBytes(int size);
    int below(int bound);
    Template artNetTemplate();
    Template e131Template();
    Template zenthraTemplate();
    QByteArray mutated(Template packet);

    QByteArray macOfIdentity(quint8 prefix);
    QByteArray cidOfIdentity();
    QByteArray uidOfIdentity();

    const quint16 port;
    const int identities;
    std::mt19937_64 rng;
    QVector<QByteArray> cycle; // the fixed kinds' frames, sent in turn
    int nextInCycle = 0;
    QVector<QByteArray> zenthraReplies; // one per layout kind, and one of a type without layout
};

} // namespace KeltoTest

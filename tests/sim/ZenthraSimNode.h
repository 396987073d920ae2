#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

namespace KeltoTest {

// One simulated Zenthra node: its identity, its configuration-and-status block, how it
// answers, and what it was sent. No I/O: ZenthraNodeFarm carries its datagrams, and unit
// tests take its replies straight.
class ZenthraSimNode {
public:
    struct Options {
        QByteArray mac;           // 6 bytes
        int typeCode = 3;         // byte 26 of its replies
        int layoutKind = 0;       // the block it reports; -1 for a type without layout
        quint16 version = 4;
        QHostAddress address;     // its address in the block, and its source address when set
        QString link;             // the peer-side device it sits behind; empty: every link
    };

    // Malformed replies a node can be set to send.
    enum class Fault {
        None,
        TruncatedBlock, // the block lacks its last byte
        HeaderOnly,     // the 28-byte header and nothing else
        ShortHeader,    // 27 bytes
        WrongMagic,
        OldVersion,     // version 3
        WrongOpcode,
    };

    explicit ZenthraSimNode(const Options& options);

    // A MAC of its own for the n-th simulated node (n below 65536).
    static QByteArray macOf(int n);

    const Options& options() const { return opts; }
    QByteArray mac() const { return opts.mac; }

    // The block as the node holds it; fields are written by name.
    const QByteArray& block() const { return data; }
    void setField(const QString& name, const QByteArray& raw);
    void setNumber(const QString& name, quint32 value);
    void setText(const QString& name, const QByteArray& text);
    QByteArray field(const QString& name) const;
    // Back to the node's factory block (also what command 4, 0 does).
    void resetToDefaults();

    void setFault(Fault fault) { replyFault = fault; }
    void setReplyViaGroup(bool viaGroup) { groupReplies = viaGroup; }
    bool repliesViaGroup() const { return groupReplies; }
    // A silent node answers nothing until it speaks again.
    void setSilent(bool silent) { quiet = silent; }

    // The poll reply the node sends now.
    QByteArray reply() const;

    // Takes a datagram sent by the PC; true when the node answers it with a reply.
    bool handle(const QByteArray& datagram);

    int polls = 0;
    int identifies = 0;
    int resets = 0;
    int appliedConfigs = 0;
    QList<QByteArray> setConfigs; // every set-config addressed to this node, as received
    QList<QPair<quint16, quint16>> commands;

private:
    QByteArray checkValue() const;
    int configPartEnd() const;

    Options opts;
    QByteArray data;
    Fault replyFault = Fault::None;
    bool groupReplies = false;
    bool quiet = false;
};

} // namespace KeltoTest

#pragma once

#include "sim/RdmSimResponder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVector>

#include <memory>
#include <optional>

namespace KeltoTest {

// The RDM side of one simulated Art-Net node, from the public Art-Net 4 layout: its RDM
// ports, each with a table of devices (the UIDs it lists) and the simulated responders on its
// line. It answers ArtTodRequest with ArtTodData and ArtRdm with the responder's answer. No
// I/O: ArtNetNodeSim carries its datagrams, unit tests and benchmarks take them straight.
class ArtNetRdmPorts {
public:
    static constexpr int kUidsPerTodData = 200;

    struct Port {
        quint16 portAddress; // Net << 8 | Sub-Net and Universe
        quint8 number;       // the physical port, 1 based, reported in ArtTodData
        QVector<QByteArray> uids;
    };

    // What an ArtTodRequest names: one Net and up to 32 low bytes of Port-Addresses in it.
    struct TodRequest {
        quint8 net = 0;
        QByteArray addresses;
    };

    // A responder on that port (made on first use, numbered by the order ports are made),
    // listed in its table of devices.
    RdmSimResponder* addResponder(quint16 portAddress, const QByteArray& uid,
                                  const RdmSimResponder::Model& model = RdmSimResponder::Model());
    // The responder stays on the line but is no longer listed, as one that was unplugged
    // between two discoveries; it no longer answers.
    void unlist(quint16 portAddress, const QByteArray& uid);
    const QList<Port>& ports() const { return portList; }
    // Every ArtTodData block as long as a full one of 200 UIDs, zeros after its UidCount, as a
    // widely used node software sends the last block of a table.
    void setPaddedBlocks(bool padded) { paddedBlocks = padded; }

    // What the node sends back: to an ArtTodRequest the ArtTodData of every port it names, in
    // blocks of at most 200 UIDs; to an ArtRdm the addressed responder's answer, if any;
    // nothing to any other datagram.
    QList<QByteArray> answer(const QByteArray& datagram);

    // ArtTodData blocks listing `uids` for one port: 200 UIDs a block, BlockCount numbering
    // them from 0, UidTotal counting all; `padded` as setPaddedBlocks says.
    static QList<QByteArray> todData(quint8 portNumber, quint16 portAddress, const QVector<QByteArray>& uids,
                                     bool padded = false);
    static QByteArray artRdm(quint16 portAddress, const QByteArray& message);
    // The fields of an ArtTodRequest; none when it is shorter than its fixed part.
    static std::optional<TodRequest> todRequestOf(const QByteArray& datagram);
    // The Net << 8 | Address of an ArtTodRequest or ArtRdm; its RDM message (ArtRdm only).
    static quint16 portAddressOf(const QByteArray& datagram);
    static QByteArray rdmMessageOf(const QByteArray& datagram);

private:
    QList<QByteArray> answerTodRequest(const QByteArray& datagram);
    QByteArray answerRdm(const QByteArray& datagram);
    Port* port(quint16 portAddress);

    QList<Port> portList;
    bool paddedBlocks = false;
    QHash<QByteArray, std::shared_ptr<RdmSimResponder>> responders;
};

} // namespace KeltoTest

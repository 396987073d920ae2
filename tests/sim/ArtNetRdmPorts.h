#pragma once

#include "sim/RdmSimResponder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVector>

#include <memory>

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

    // A responder on that port (made on first use, numbered by the order ports are made),
    // listed in its table of devices.
    RdmSimResponder* addResponder(quint16 portAddress, const QByteArray& uid,
                                  const RdmSimResponder::Model& model = RdmSimResponder::Model());
    // The responder stays on the line but is no longer listed, as one that was unplugged
    // between two discoveries; it no longer answers.
    void unlist(quint16 portAddress, const QByteArray& uid);
    RdmSimResponder* responder(const QByteArray& uid) const;
    const QList<Port>& ports() const { return portList; }
    // A port's number is what ArtTodData reports in its Port field.
    void setPortNumber(quint16 portAddress, quint8 number);

    // ArtTodData for every port the request names, in blocks of at most 200 UIDs.
    QList<QByteArray> answerTodRequest(const QByteArray& datagram);
    // The ArtRdm answer of the addressed responder; empty when there is none.
    QByteArray answerRdm(const QByteArray& datagram);

    // ArtTodData blocks listing `uids` for one port.
    static QList<QByteArray> todData(quint8 portNumber, quint16 portAddress, const QVector<QByteArray>& uids);
    static QByteArray artRdm(quint16 portAddress, const QByteArray& message);
    // The Net << 8 | Address of an ArtTodRequest or ArtRdm; its RDM message (ArtRdm only).
    static quint16 portAddressOf(const QByteArray& datagram);
    static QByteArray rdmMessageOf(const QByteArray& datagram);

    int todRequestsSeen = 0;
    int rdmSeen = 0;

private:
    Port* port(quint16 portAddress);

    QList<Port> portList;
    QHash<QByteArray, std::shared_ptr<RdmSimResponder>> responders;
};

} // namespace KeltoTest

#pragma once

#include "ArtNet/Device/ArtRdmDevice.h"
#include "common/FakeArtNet.h"
#include "sim/RdmSimResponder.h"

#include <QStringList>
#include <QtEndian>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace KeltoTest {

// "GET 0060", "SET 00f0 01f4", with " bg" for a background request.
inline QString describe(const FakeArtNet::Request& request)
{
    QString text = QStringLiteral("%1 %2").arg(request.isGet ? "GET" : "SET").arg(request.pid, 4, 16, QLatin1Char('0'));
    if (!request.data.isEmpty())
        text += QLatin1Char(' ') + QString::fromLatin1(request.data.toHex());
    if (request.requestClass == KeltoManager::ArtNet::RdmRequestClass::Background)
        text += QStringLiteral(" bg");
    return text;
}

// Simulated responders behind a fake Art-Net controller, for whatever RDM engine is built on
// `artnet`. Requests the engine routes wait on an imagined line until the test sends them;
// answers come from the responders, as the controller would deliver them.
struct FakeRdmLine {
    using Request = FakeArtNet::Request;
    using ArtRdmDevice = KeltoManager::ArtNet::ArtRdmDevice;

    static inline const QByteArray kController = QByteArray::fromHex("7ff04b4d0001");

    explicit FakeRdmLine(FakeArtNet& artnet) : artnet(artnet) {}
    FakeRdmLine(const FakeRdmLine&) = delete;
    FakeRdmLine& operator=(const FakeRdmLine&) = delete;

    FakeArtNet& artnet;
    std::vector<std::unique_ptr<ArtRdmDevice>> records;
    std::map<const ArtRdmDevice*, std::unique_ptr<RdmSimResponder>> sims;
    // The first routed request not yet taken off the line.
    int next = 0;

    // A new responder behind `parent`, announced as the controller announces one it has found.
    ArtRdmDevice* add(quint32 number, const RdmSimResponder::Model& model = RdmSimResponder::Model(),
                      KeltoManager::ArtNet::I_ArtNetDevice* parent = nullptr)
    {
        const QByteArray uid = RdmSimResponder::numberedUid(number);
        records.push_back(std::make_unique<ArtRdmDevice>(uid));
        ArtRdmDevice* record = records.back().get();
        record->parentDevice = parent;
        sims[record] = std::make_unique<RdmSimResponder>(uid, model);
        Q_EMIT artnet.ArtRDMDeviceAdded(record, parent);
        return record;
    }
    RdmSimResponder& sim(const ArtRdmDevice* record) { return *sims.at(record); }
    ArtRdmDevice* recordOf(const QByteArray& uid) const
    {
        for (const auto& record : records) {
            if (record->uid() == uid)
                return record.get();
        }
        return nullptr;
    }

    // The requests routed and not yet taken off the line, described.
    QStringList waiting(const ArtRdmDevice* only = nullptr) const
    {
        QStringList out;
        for (int i = next; i < artnet.requests.size(); ++i) {
            const Request& request = artnet.requests[i];
            if (!only || request.uid == only->uid())
                out.append(describe(request) + (artnet.cancelled.contains(request.sendID) ? " cancelled" : ""));
        }
        return out;
    }
    // The latest routed request for that responder and parameter.
    Request last(const ArtRdmDevice* record, quint16 pid, bool isGet = true) const
    {
        for (int i = artnet.requests.size() - 1; i >= 0; --i) {
            const Request& request = artnet.requests[i];
            if (request.uid == record->uid() && request.pid == pid && request.isGet == isGet)
                return request;
        }
        return Request();
    }

    void sent(const Request& request) { Q_EMIT artnet.SentPacket(request.sendID); }
    void reply(const Request& request, const QByteArray& data, bool ack = true)
    {
        Q_EMIT artnet.RDM_REQUEST_REPLY(recordOf(request.uid), qbswap(request.pid), data, ack, request.tn,
                                        request.isGet);
    }
    void nack(const Request& request, quint16 reason) { reply(request, bytes16(reason), false); }
    static QByteArray bytes16(quint16 value)
    {
        QByteArray out(2, '\0');
        qToBigEndian(value, out.data());
        return out;
    }

    // The request leaves and its responder answers it; an answer announced with ACK_TIMER is
    // fetched at once, as the controller does once the estimate has run out.
    void deliver(const Request& request)
    {
        sent(request);
        ArtRdmDevice* record = recordOf(request.uid);
        const quint8 commandClass = request.isGet ? E120::GetCommand : E120::SetCommand;
        std::optional<RdmSimResponder::Response> response
            = exchange(record, commandClass, request.pid, request.data, request.tn);
        if (response && response->responseType == E120::AckTimer) {
            Q_EMIT artnet.RDM_GET_ACK_TIMER_REPLY(record, qbswap(response->pid), response->tn);
            response = exchange(record, E120::GetCommand, E120::QueuedMessage, QByteArray(1, '\x04'), request.tn);
        }
        if (response)
            answer(record, *response);
    }
    std::optional<RdmSimResponder::Response> exchange(ArtRdmDevice* record, quint8 commandClass, quint16 pid,
                                                      const QByteArray& data, quint8 tn)
    {
        const QByteArray message
            = RdmSimResponder::requestMessage(record->uid(), kController, tn, commandClass, pid, data);
        return RdmSimResponder::readResponse(sim(record).handle(message));
    }
    void answer(ArtRdmDevice* record, const RdmSimResponder::Response& response)
    {
        Q_EMIT artnet.RDM_REQUEST_REPLY(record, qbswap(response.pid), response.data, response.responseType == E120::Ack,
                                        response.tn, response.commandClass == E120::GetCommand + 1);
    }

    // Every routed request that was not cancelled leaves in order and is answered, with the
    // requests the answers bring, until the line is empty.
    void run()
    {
        while (next < artnet.requests.size()) {
            const Request request = artnet.requests[next++];
            if (request.sendID >= 0 && !artnet.cancelled.contains(request.sendID))
                deliver(request);
        }
    }
    // The waiting requests are forgotten: the test handles them by hand.
    void skip() { next = artnet.requests.size(); }
};

struct OwnedFakeArtNet {
    FakeArtNet ownArtNet;
};

// The line on a fake controller of its own.
struct FakeRdmRig : OwnedFakeArtNet, FakeRdmLine {
    FakeRdmRig() : FakeRdmLine(ownArtNet) {}
};

} // namespace KeltoTest

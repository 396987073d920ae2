#pragma once

#include "ArtNet/I_ArtNet.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVector>

namespace KeltoTest {

// The RDM requests the RDM engine makes, for benchmarks of the Art-Net road. It follows the
// engine's rules for what is asked and when, and stores nothing of the answers:
// - a new responder gets GET DEVICE_INFO; each DEVICE_INFO answer brings GET DEVICE_LABEL
//   and the model requests (SUPPORTED_PARAMETERS, MANUFACTURER_LABEL,
//   DEVICE_MODEL_DESCRIPTION) the model still lacks; SUPPORTED_PARAMETERS brings one
//   DMX_PERSONALITY_DESCRIPTION per personality;
// - every responder is of one model: once a model request is answered, the same request
//   queued for the others is cancelled (cancelSend) and dropped;
// - one request per parameter and data per responder; transaction numbers count up from 1;
// - a request waits 2 s (20 ticks) from its SentPacket, 25.5 s after an ACK_TIMER, and is
//   then asked again, twice at most, each wait doubled; a NACKed GET waits for its timeout;
//   one that never left (refused by a full send queue, or still waiting in it) is cancelled
//   and asked again after 30 s;
// - every 8 s, GET DEVICE_INFO for every responder (poll());
// - a new responder's first fetch, the poll and whatever they trigger (follow-ups, and the
//   requests asked again) are background requests; userSet() makes a user request.
class RdmEngineModel : public QObject {
    Q_OBJECT
public:
    explicit RdmEngineModel(KeltoManager::ArtNet::I_ArtNet* artnet, int personalities = 3);

    // The 100 ms timeout tick and the 8 s poll.
    void timeoutTick();
    void poll();
    // A SET the user asks for, of the responder added at that index; returns its send id
    // (-1 when it was not routed or no such responder was added yet).
    int userSet(int responder, quint16 pid, const QByteArray& data);

    // Responders whose DEVICE_INFO and DEVICE_LABEL were both answered.
    int fetched() const { return fullyFetched; }
    int answers = 0;
    int timeouts = 0;

private:
    struct Message {
        quint16 pid;
        QByteArray data;
        bool isGet;
        KeltoManager::ArtNet::RdmRequestClass requestClass;
        bool sent = false;
        int countdown = 20;
        int unsentTicks = 0;
        int sendID = -1;
        quint8 tn = 0;
        int retries = 0;
    };
    struct Queue {
        KeltoManager::ArtNet::ArtRdmDevice* device;
        QVector<Message> messages;
        bool infoAnswered = false;
        bool labelAnswered = false;
    };

    void added(KeltoManager::ArtNet::ArtRdmDevice* device);
    void reply(KeltoManager::ArtNet::ArtRdmDevice* device, ushort swappedPid, const QByteArray& data, bool ack, uchar tn,
               bool isGet);
    void ackTimer(KeltoManager::ArtNet::ArtRdmDevice* device, ushort swappedPid, uchar tn);
    void sentPacket(int sendID);
    void queueMessage(Queue& queue, quint16 pid, const QByteArray& data, bool isGet,
                      KeltoManager::ArtNet::RdmRequestClass requestClass, int retries = 0);
    void followUp(Queue& queue, quint16 pid, const QByteArray& data, KeltoManager::ArtNet::RdmRequestClass requestClass);
    // The model answered this request: the others' copies are cancelled.
    void modelKnows(quint16 pid, const QByteArray& data);

    KeltoManager::ArtNet::I_ArtNet* const artnet;
    const int personalityCount;
    QVector<Queue> queues;
    QHash<const KeltoManager::ArtNet::ArtRdmDevice*, int> queueOf;
    QHash<int, int> queueOfSendId; // requests that have not been sent yet
    QSet<QByteArray> modelAnswers; // pid and data the model already holds
    quint8 transactionCounter = 0;
    int fullyFetched = 0;
};

} // namespace KeltoTest

#include "RDM/RdmMessage.h"
#include "common/FuzzSupport.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

using namespace KeltoManager::RDM;

// An E1.20 message as either road hands it over. The first byte's low seven bits, less two,
// are the offset of the sub-START code (so offsets before and past the bytes are reached
// too), its high bit asks for the checksum check; the rest are the bytes.
// What parses holds exactly the parameter data its PDL announces, and a message built back
// from it parses, checksum and all, to the same fields.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = KeltoTest::fuzzSetUp({});
    Q_UNUSED(ready)
    if (size == 0)
        return 0;
    const bool checksummed = (data[0] & 0x80) != 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    const int at = int(data[0] & 0x7F) - 2;
    const std::optional<RdmReply> reply = parseRdmMessage(bytes, at, checksummed);
    if (!reply)
        return 0;
    KeltoTest::fuzzRequire(reply->sourceUid.size() == kUidSize, "source UID is whole");
    KeltoTest::fuzzRequire(reply->parameterData.size() == quint8(bytes.at(at + 22)), "data as long as its PDL");
    const std::optional<QByteArray> rebuilt = buildRdmMessage(
        reply->sourceUid, reply->commandClass, qbswap(reply->swappedPid), reply->parameterData, reply->transactionNumber);
    KeltoTest::fuzzRequire(bool(rebuilt) == (reply->parameterData.size() <= kMaxParameterData),
                           "built exactly when the data fits one message");
    if (!rebuilt)
        return 0;
    const std::optional<RdmReply> again = parseRdmMessage(*rebuilt, 0, true);
    KeltoTest::fuzzRequire(again && again->parameterData == reply->parameterData
                               && again->commandClass == reply->commandClass && again->swappedPid == reply->swappedPid
                               && again->transactionNumber == reply->transactionNumber,
                           "a rebuilt message reads back the same");
    return 0;
}

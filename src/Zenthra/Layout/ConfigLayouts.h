#pragma once

#include "Config/I_DynamicConfig.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace KeltoManager::Zenthra {

// How a slot of a configuration block maps to a record field.
enum class SlotType {
    Integer, // 1, 2 or 4 bytes, unsigned little-endian; stored as Int
    Bytes,   // raw bytes (IPv4 addresses, per-port arrays); stored as ByteArray
    Text,    // UTF-8 up to the first zero byte or the slot's end; stored as String
};

struct LayoutSlot {
    const char* name;
    int offset;
    int width;
    SlotType slot;
};

// One layout kind of the configuration-and-status block a node sends in every poll reply.
struct ConfigLayout {
    std::vector<LayoutSlot> table; // in decoding order; the first is "config_ok"
    QStringList markers;           // created, without value, before any slot
    bool dmxSourceFirst;           // "DMX_Source" is stored before the other slots
    bool soloMarker;               // "KeltoSolo" is created when "Default_Name" names a Solo node
    int encodedEnd;                // slots ending beyond this offset are not encoded
    int extent;                    // the bytes the block must hold to be decoded
};

inline constexpr int kLayoutKindCount = 7;
inline constexpr int kEncodedBlockSize = 1024;

// The layout of that kind; null outside 0 to 6.
const ConfigLayout* configLayout(int kind);

// Writes the block's fields into the record. False, with the record untouched, for an
// unknown kind or a block shorter than the layout's extent.
bool decodeConfigLayout(int kind, const QByteArray& block, Config::I_DynamicConfig& record);

// Writes into the record only the slots whose bytes differ from `previous`, the block of the
// same kind last decoded into it. With the record as that decode left it, the result is what
// decodeConfigLayout gives. False, with the record untouched, for an unknown kind or either
// block shorter than the layout's extent.
bool decodeConfigLayoutChanges(int kind, const QByteArray& block, const QByteArray& previous,
                               Config::I_DynamicConfig& record);

// The record as a 1024-byte block of that kind, opened by the kind's check value. Missing
// fields are created empty. An unknown kind gives 1024 zero bytes.
QByteArray encodeConfigLayout(int kind, Config::I_DynamicConfig& record);

// True when both records hold as many fields and the values at each position are the same
// bytes (names and types are not compared). At the first difference in value, `difference`
// (when given) receives the field's name; writing it out is the caller's, which can limit how
// often a stream of replies does so.
bool compareConfigs(const Config::I_DynamicConfig& oldRecord, const Config::I_DynamicConfig& currentRecord,
                    QString* difference = nullptr);

} // namespace KeltoManager::Zenthra

/*
 * Translates between a node's binary configuration block and the named fields of a record, driven
 * by slot tables instead of code per kind. makeLayout joins the shared and kind-specific slot
 * lists into one table per kind, and both directions walk that table. Decoding checks the block
 * against the layout's extent before it touches the record, then creates markers, then fills
 * slots. Encoding starts from a zeroed block, writes a fixed check value and takes the other slots
 * from the record. Table order matters as well as the offsets: it decides the order in which
 * fields are created, and records are compared position by position.
 */
#include "Zenthra/Layout/ConfigLayouts.h"

#include "Config/Field.h"
#include "Config/RecordSnapshot.h"
#include "Wire/ByteReader.h"
#include "Wire/ByteWriter.h"
#include "Zenthra/ZenthraSettings.h"

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace KeltoManager::Zenthra {
namespace {

using S = SlotType;

// Opens kinds 0, 1, 2, 4, 5 and 6.
const std::initializer_list<LayoutSlot> kCommonHead = {
    { "config_ok", 0, 4, S::Integer },
    { "Node_Name", 4, 32, S::Text },
    { "IPAddress", 36, 4, S::Bytes },
    { "Action_On_Source_Loss", 40, 1, S::Integer },
    { "Easy_IP", 41, 1, S::Integer },
    { "LED_Brightness", 42, 1, S::Integer },
    { "Network_Mask", 44, 4, S::Bytes },
    { "Network_Gateway", 48, 4, S::Bytes },
};

// The status part of kinds 0, 1, 2 and 4.
const std::initializer_list<LayoutSlot> kStatusAt520 = {
    { "FirmwareVersion", 520, 2, S::Integer },
    { "HardwareVersion", 522, 2, S::Integer },
    { "Default_Name", 524, 32, S::Text },
    { "DEVICE_TYPE", 556, 32, S::Text },
    { "DMX_FPS", 588, 16, S::Bytes },
    { "DMX_Merge_Count", 604, 16, S::Bytes },
    { "RDM_Device_Count", 620, 64, S::Bytes },
};

// Starts at 52, where the common head's gateway (48 to 51) ends. Bytes 87 to 519 belong to no slot
// of this kind: they are not decoded, and go out as zero.
const std::initializer_list<LayoutSlot> kKind0Body = {
    { "Port_Universe", 52, 8, S::Bytes },
    { "Port_State", 60, 8, S::Bytes },
    { "sACN_Priority", 68, 8, S::Bytes },
    { "DMX_Source", 76, 1, S::Integer },
    { "Source_Loss_Drop_Time", 77, 1, S::Integer },
    { "Easy_Priority", 78, 1, S::Integer },
    { "ArtNet_Resend_Time", 79, 1, S::Integer },
    { "LCD_Config", 80, 4, S::Integer },
    { "LCD_Contrast", 84, 1, S::Integer },
    { "DMX_Rate", 85, 1, S::Integer },
    { "Universe_Format", 86, 1, S::Integer },
};

// Kinds 1 and 4 share it.
const std::initializer_list<LayoutSlot> kKind1Body = {
    { "Port_Universe", 52, 8, S::Bytes },
    { "Port_State", 60, 4, S::Bytes },
    { "sACN_Priority", 64, 4, S::Bytes },
    { "DMX_Source", 68, 1, S::Integer },
    { "Source_Loss_Drop_Time", 69, 1, S::Integer },
    { "Easy_Priority", 70, 1, S::Integer },
    { "ArtNet_Resend_Time", 71, 1, S::Integer },
    { "LCD_Contrast", 76, 1, S::Integer },
    { "DMX_Rate", 77, 1, S::Integer },
    { "Universe_Format", 78, 1, S::Integer },
};

// There is no "Universe_Format" slot here, so decoding this kind never creates that field.
const std::initializer_list<LayoutSlot> kKind2Body = {
    { "Port_Universe", 52, 32, S::Bytes },
    { "Port_State", 84, 16, S::Bytes },
    { "sACN_Priority", 100, 16, S::Bytes },
    { "DMX_Source", 116, 1, S::Integer },
    { "Source_Loss_Drop_Time", 117, 1, S::Integer },
    { "Easy_Priority", 118, 1, S::Integer },
    { "ArtNet_Resend_Time", 119, 1, S::Integer },
    { "LCD_Config", 120, 4, S::Integer },
    { "LCD_Contrast", 124, 1, S::Integer },
    { "DMX_Rate", 125, 1, S::Integer },
};

// Stands alone, without the common head: the check value takes two bytes instead of four, so every
// later offset differs. Its status part already starts at 256.
const std::initializer_list<LayoutSlot> kKind3 = {
    { "config_ok", 0, 2, S::Integer },
    { "Config_Name", 2, 16, S::Text },
    { "Node_Name", 18, 16, S::Text },
    { "IPAddress", 34, 4, S::Bytes },
    { "IPAddress_Secondary", 38, 4, S::Bytes },
    { "Network_Mask", 42, 4, S::Bytes },
    { "Network_Gateway", 46, 4, S::Bytes },
    { "Port_Universe", 50, 8, S::Bytes },
    { "Port_State", 58, 8, S::Bytes },
    { "DMX_Source", 66, 1, S::Integer },
    { "ArtNet_Loss_Drop_time", 68, 1, S::Integer },
    { "ArtNet_Resend_Time", 69, 1, S::Integer },
    { "Easy_Priority", 70, 1, S::Integer },
    { "DMX_Timing_Index", 71, 1, S::Integer },
    { "LCD_Contrast", 72, 1, S::Integer },
    { "Active_Scenes", 73, 1, S::Integer },
    { "Used_Scenes", 74, 1, S::Integer },
    { "LCD_Dim_Auto", 75, 1, S::Integer },
    { "ArtNet_Merge_Enabled", 76, 1, S::Integer },
    { "sACN_Merge_Enabled", 77, 1, S::Integer },
    { "Front_Panel_Lock_Time", 78, 2, S::Integer },
    { "sACN_Priority", 80, 8, S::Bytes },
    { "FirmwareVersion", 256, 2, S::Integer },
    { "HardwareVersion", 258, 2, S::Integer },
    { "Default_Name", 260, 32, S::Text },
    { "DEVICE_TYPE", 292, 32, S::Text },
    { "Slave_Firmware_Version", 324, 2, S::Integer },
    { "Slave_Hardware_Version", 326, 2, S::Integer },
};

// Carries its own status slots because they do not line up with kStatusAt520: the versions and
// names sit 8 bytes later, and bytes 596 to 605 before "DMX_FPS" belong to no slot.
const std::initializer_list<LayoutSlot> kKind5Body = {
    { "Port_Universe", 52, 12, S::Bytes },
    { "Port_State", 64, 6, S::Bytes },
    { "Port_Address", 72, 12, S::Bytes },
    { "Pixel_Mode", 84, 6, S::Bytes },
    { "DMX_Source", 90, 1, S::Integer },
    { "Source_Loss_Drop_Time", 91, 1, S::Integer },
    { "ArtNet_Use_Priority", 92, 1, S::Integer },
    { "ArtNet_Resend_Time", 93, 1, S::Integer },
    { "LCD_Contrast", 98, 1, S::Integer },
    { "DMX_Rate", 99, 1, S::Integer },
    { "Universe_Format", 100, 1, S::Integer },
    { "FirmwareVersion", 528, 2, S::Integer },
    { "HardwareVersion", 530, 2, S::Integer },
    { "Default_Name", 532, 32, S::Text },
    { "DEVICE_TYPE", 564, 32, S::Text },
    { "DMX_FPS", 606, 16, S::Bytes },
    { "DMX_Merge_Count", 622, 16, S::Bytes },
};

// The status slots start at 524 here, so this kind also lists its own instead of sharing
// kStatusAt520.
const std::initializer_list<LayoutSlot> kKind6Body = {
    { "Port_Universe", 52, 8, S::Bytes },
    { "Port_State", 60, 8, S::Bytes },
    { "sACN_Priority", 68, 8, S::Bytes },
    { "DMX_Source", 76, 1, S::Integer },
    { "Source_Loss_Drop_Time", 77, 1, S::Integer },
    { "ArtNet_Use_Priority", 78, 1, S::Integer },
    { "ArtNet_Resend_Time", 79, 1, S::Integer },
    { "LCD_Contrast", 84, 1, S::Integer },
    { "DMX_Rate", 85, 1, S::Integer },
    { "Universe_Format", 86, 1, S::Integer },
    { "Port_Address", 88, 8, S::Bytes },
    { "Control_Mode", 96, 4, S::Bytes },
    { "Test_Mode", 518, 4, S::Bytes },
    { "FirmwareVersion", 524, 2, S::Integer },
    { "HardwareVersion", 526, 2, S::Integer },
    { "Default_Name", 528, 32, S::Text },
    { "DEVICE_TYPE", 560, 32, S::Text },
    { "PSU_Volts", 592, 2, S::Integer },
    { "Channel_Amps", 594, 8, S::Bytes },
    { "DMX_FPS", 602, 16, S::Bytes },
    { "DMX_Merge_Count", 618, 16, S::Bytes },
    { "RDM_Device_Count", 634, 64, S::Bytes },
};

// Kind 6 encodes its configuration part and "Test_Mode" (518 to 521), never its status slots.
constexpr int kKind6EncodedEnd = 522;

// Appends the parts in the order given. The part that opens with "config_ok" must come first,
// because the encoder takes the table's first slot as the check value.
ConfigLayout makeLayout(std::initializer_list<std::initializer_list<LayoutSlot>> parts, QStringList markers,
                        bool dmxSourceFirst, bool soloMarker, int encodedEnd = kEncodedBlockSize)
{
    ConfigLayout layout{ {}, std::move(markers), dmxSourceFirst, soloMarker, encodedEnd, 0 };
    for (const auto& part : parts) {
        for (const LayoutSlot& slot : part) {
            layout.table.push_back(slot);
            // The furthest slot end, whatever the table order. Kind 0 ends with "RDM_Device_Count"
            // at 620 + 64, so its extent is 684; kind 3 ends at 326 + 2 = 328.
            layout.extent = qMax(layout.extent, slot.offset + slot.width);
        }
    }
    return layout;
}

// Built on the first call and kept until the program ends, so pointers to its entries stay valid.
// An entry's position is its kind: inserting one in the middle would renumber those after it.
const std::array<ConfigLayout, kLayoutKindCount>& layouts()
{
    // Indexed by layout kind.
    static const std::array<ConfigLayout, kLayoutKindCount> all = {
        makeLayout({ kCommonHead, kKind0Body, kStatusAt520 }, {}, true, false),
        makeLayout({ kCommonHead, kKind1Body, kStatusAt520 }, {}, true, false),
        makeLayout({ kCommonHead, kKind2Body, kStatusAt520 }, {}, true, true),
        makeLayout({ kKind3 }, { QStringLiteral("ZNX") }, true, false),
        makeLayout({ kCommonHead, kKind1Body, kStatusAt520 }, {}, true, false),
        makeLayout({ kCommonHead, kKind5Body }, { QStringLiteral("LED_NODE") }, true, false),
        makeLayout({ kCommonHead, kKind6Body }, { QStringLiteral("LED_NODE"), QStringLiteral("BELCOR") }, false, false,
                   kKind6EncodedEnd),
    };
    return all;
}

// Gives null for a name the table lacks. The callers here dereference the result at once, so a
// layout with dmxSourceFirst set must have a "DMX_Source" slot, and one with soloMarker a
// "Default_Name" slot.
const LayoutSlot* findSlot(const ConfigLayout& layout, const char* name)
{
    for (const LayoutSlot& slot : layout.table) {
        if (qstrcmp(slot.name, name) == 0)
            return &slot;
    }
    return nullptr;
}

// The type handed to setData decides how the field is stored, hence the explicit int. A two-byte
// slot holding 2C 01 is stored as 300.
void decodeSlot(const LayoutSlot& slot, const Wire::ByteReader& reader, Config::I_DynamicConfig& record)
{
    Config::Field* field = record.getField(QLatin1String(slot.name));
    switch (slot.slot) {
    case S::Integer:
        field->setData(int(reader.le(slot.offset, slot.width)));
        break;
    case S::Bytes:
        field->setData(reader.bytes(slot.offset, slot.width));
        break;
    case S::Text:
        field->setData(reader.text(slot.offset, slot.width));
        break;
    }
}

// Markers tell something by being present, not by a value: asking for the field is enough to
// create it.
void decodeMarkers(const ConfigLayout& layout, const Wire::ByteReader& reader, Config::I_DynamicConfig& record)
{
    for (const QString& marker : layout.markers)
        record.getField(marker);
    if (layout.soloMarker) {
        const LayoutSlot* name = findSlot(layout, "Default_Name");
        // The zero byte belongs to the compared text, so a longer name that merely begins the same
        // way does not count.
        if (reader.matches(name->offset, QByteArrayLiteral("Kelto Solo\0"))
            || reader.matches(name->offset, QByteArrayLiteral("Quadrin Node 1x6\0")))
            record.getField(QStringLiteral("KeltoSolo"));
    }
}

// A number kept as text (a script or a ".cfg" file may store one so) goes out as its
// integer part; text that is no number goes out as 0, never as its characters.
qint64 integerOfText(const QString& text)
{
    // Parsed as a double so that fractions and exponents are accepted: "12.9" gives 12 and "1e3"
    // gives 1000.
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return 0;
    // Just below the largest qint64 (about 9.22e18), since converting a double outside that range
    // is undefined behaviour.
    constexpr double kLimit = 9.0e18;
    return qint64(qBound(-kLimit, std::trunc(number), kLimit));
}

// What a text slot carries for a field: a number as its decimal digits (a field made but never
// set holds no number and carries nothing), anything else as its
// bytes up to the first zero, made valid UTF-8 (the decoder reads the slot as UTF-8, so what
// is sent reads back as sent) and cut to at most `width` bytes without splitting a character.
QByteArray textForSlot(const Config::Field& field, int width)
{
    const bool number = field.type == Config::Int && !field.value.isEmpty();
    const QByteArray text = number ? QByteArray::number(field.getValueInt()) : field.getValueString().toUtf8();
    if (text.size() <= width)
        return text;
    int cut = width;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. With width 32 and a two-byte
    // character at 31 and 32, byte 32 is a continuation, so the cut moves back to 31 and the whole
    // character is dropped.
    while (cut > 0 && (quint8(text.at(cut)) & 0xC0) == 0x80)
        --cut;
    return text.left(cut);
}

void encodeSlot(const LayoutSlot& slot, const Config::Field& field, Wire::ByteWriter& writer)
{
    switch (slot.slot) {
    case S::Integer:
        // Without this case the text "30" would put the character code of "3", 51, into a one-byte
        // slot instead of 30. A negative number wraps: "-1" fills the slot with FF bytes.
        if (field.type == Config::String)
            writer.le(slot.offset, slot.width, quint64(integerOfText(field.getValueString())));
        else
            writer.bytes(slot.offset, field.value, slot.width);
        break;
    case S::Bytes:
        writer.bytes(slot.offset, field.value, slot.width);
        break;
    case S::Text:
        // Text that fills the slot exactly goes out without a closing zero; the decoder then stops
        // at the slot's end.
        writer.bytes(slot.offset, textForSlot(field, slot.width), slot.width);
        break;
    }
}

} // namespace

const ConfigLayout* configLayout(int kind)
{
    // Negative kinds must be refused before the cast to size_t, which would turn them into huge
    // indexes.
    if (kind < 0 || kind >= kLayoutKindCount)
        return nullptr;
    return &layouts()[size_t(kind)];
}

bool decodeConfigLayout(int kind, const QByteArray& block, Config::I_DynamicConfig& record)
{
    const ConfigLayout* layout = configLayout(kind);
    // One test covers every slot, as the extent is the furthest slot end. It has to come before
    // decodeMarkers, which may already add fields.
    if (!layout || block.size() < layout->extent)
        return false;
    const Wire::ByteReader reader(block);

    decodeMarkers(*layout, reader, record);
    // Only settles where the field is created in the record; the loop below decodes the same slot
    // again with the same value.
    if (layout->dmxSourceFirst)
        decodeSlot(*findSlot(*layout, "DMX_Source"), reader, record);
    for (const LayoutSlot& slot : layout->table)
        decodeSlot(slot, reader, record);
    return true;
}

bool decodeConfigLayoutChanges(int kind, const QByteArray& block, const QByteArray& previous,
                               Config::I_DynamicConfig& record)
{
    const ConfigLayout* layout = configLayout(kind);
    // Both lengths count because memcmp below reads both buffers directly. The receive path keeps
    // just the extent's bytes of the earlier block, which is exactly enough.
    if (!layout || block.size() < layout->extent || previous.size() < layout->extent)
        return false;
    const Wire::ByteReader reader(block);

    // A marker may follow from a slot that changed; one already there is only looked up.
    decodeMarkers(*layout, reader, record);
    for (const LayoutSlot& slot : layout->table) {
        // Raw bytes are compared, not field values, so a change made to the record since the last
        // decode goes unnoticed here; the caller must rule that out first.
        if (memcmp(block.constData() + slot.offset, previous.constData() + slot.offset, size_t(slot.width)) != 0)
            decodeSlot(slot, reader, record);
    }
    return true;
}

QByteArray encodeConfigLayout(int kind, Config::I_DynamicConfig& record)
{
    // Bytes that no slot covers stay zero.
    QByteArray block(kEncodedBlockSize, '\0');
    const ConfigLayout* layout = configLayout(kind);
    if (!layout)
        return block;
    Wire::ByteWriter writer(block);

    const LayoutSlot& check = layout->table.front();
    // Comes from a constant, not from the record's "config_ok"; the loop starts one slot later so
    // that the record cannot overwrite it.
    writer.le(check.offset, check.width, check.width == 2 ? configCheckValue16 : configCheckValue32);
    for (auto slot = layout->table.cbegin() + 1; slot != layout->table.cend(); ++slot) {
        // For kind 6 the limit is 522: "Test_Mode" (518 + 4) just fits, while "FirmwareVersion"
        // (524 + 2) is skipped. The default limit of 1024 lies beyond every slot of the other
        // kinds.
        if (slot->offset + slot->width > layout->encodedEnd)
            continue;
        // getField adds a missing field, so encoding can make the record grow.
        encodeSlot(*slot, *record.getField(QLatin1String(slot->name)), writer);
    }
    return block;
}

bool compareConfigs(const Config::I_DynamicConfig& oldRecord, const Config::I_DynamicConfig& currentRecord,
                    QString* difference)
{
    // Goes through a snapshot so that the same comparison applies here as to incoming replies.
    return Config::RecordSnapshot(oldRecord).sameValues(currentRecord, difference);
}

} // namespace KeltoManager::Zenthra

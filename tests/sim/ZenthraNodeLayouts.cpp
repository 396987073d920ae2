/*
 * Turns compact text tables into lists of slots that say where each named field lies in a node's
 * block, for kinds 0 to 6. slotsOf() parses all the tables once and keeps them, and find()
 * searches the list of one kind. extent() holds the block sizes as separate numbers, so a table
 * whose last slot moves needs its size changed there as well. typeCodeOf() and deviceTypeOf()
 * supply the matching identity of a node.
 */
#include "sim/ZenthraNodeLayouts.h"

#include "sim/ScriptSettings.h"

#include <QStringList>

#include <array>

namespace KeltoTest {
namespace {

// "name offset width type" entries; type i = integer, b = bytes, t = text.
const char* const kHead = "config_ok 0 4 i;Node_Name 4 32 t;IPAddress 36 4 b;Action_On_Source_Loss 40 1 i;"
                          "Easy_IP 41 1 i;LED_Brightness 42 1 i;Network_Mask 44 4 b;Network_Gateway 48 4 b;";
// Joined on last, so it needs no closing semicolon, but the texts before it do. Without theirs,
// "Universe_Format 86 1 i" and "FirmwareVersion 520 2 i" would merge into one entry and
// FirmwareVersion would be lost without an error.
const char* const kStatus = "FirmwareVersion 520 2 i;HardwareVersion 522 2 i;Default_Name 524 32 t;DEVICE_TYPE 556 32 t;"
                            "DMX_FPS 588 16 b;DMX_Merge_Count 604 16 b;RDM_Device_Count 620 64 b";

const char* const kKind0 = "Port_Universe 52 8 b;Port_State 60 8 b;sACN_Priority 68 8 b;DMX_Source 76 1 i;"
                           "Source_Loss_Drop_Time 77 1 i;Easy_Priority 78 1 i;ArtNet_Resend_Time 79 1 i;"
                           "LCD_Config 80 4 i;LCD_Contrast 84 1 i;DMX_Rate 85 1 i;Universe_Format 86 1 i;";
// Port_State and sACN_Priority are each 4 bytes narrower than in kind 0, so the fields from
// DMX_Source on lie 8 bytes lower: 68 instead of 76. Kind 4 uses this text too.
const char* const kKind1 = "Port_Universe 52 8 b;Port_State 60 4 b;sACN_Priority 64 4 b;DMX_Source 68 1 i;"
                           "Source_Loss_Drop_Time 69 1 i;Easy_Priority 70 1 i;ArtNet_Resend_Time 71 1 i;"
                           "LCD_Contrast 76 1 i;DMX_Rate 77 1 i;Universe_Format 78 1 i;";
// Has no Universe_Format, so find() returns null for that name with kind 2.
const char* const kKind2 = "Port_Universe 52 32 b;Port_State 84 16 b;sACN_Priority 100 16 b;DMX_Source 116 1 i;"
                           "Source_Loss_Drop_Time 117 1 i;Easy_Priority 118 1 i;ArtNet_Resend_Time 119 1 i;"
                           "LCD_Config 120 4 i;LCD_Contrast 124 1 i;DMX_Rate 125 1 i;";
// Complete in itself: config_ok is 2 bytes wide here and Node_Name 16, so the offsets of kHead do
// not fit, and the status fields start at 256.
const char* const kKind3 =
    "config_ok 0 2 i;Config_Name 2 16 t;Node_Name 18 16 t;IPAddress 34 4 b;IPAddress_Secondary 38 4 b;"
    "Network_Mask 42 4 b;Network_Gateway 46 4 b;Port_Universe 50 8 b;Port_State 58 8 b;DMX_Source 66 1 i;"
    "ArtNet_Loss_Drop_time 68 1 i;ArtNet_Resend_Time 69 1 i;Easy_Priority 70 1 i;DMX_Timing_Index 71 1 i;"
    "LCD_Contrast 72 1 i;Active_Scenes 73 1 i;Used_Scenes 74 1 i;LCD_Dim_Auto 75 1 i;ArtNet_Merge_Enabled 76 1 i;"
    "sACN_Merge_Enabled 77 1 i;Front_Panel_Lock_Time 78 2 i;sACN_Priority 80 8 b;FirmwareVersion 256 2 i;"
    "HardwareVersion 258 2 i;Default_Name 260 32 t;DEVICE_TYPE 292 32 t;Slave_Firmware_Version 324 2 i;"
    "Slave_Hardware_Version 326 2 i";
// Brings its own status fields, as FirmwareVersion lies at 528 here and not at 520 as in kStatus.
const char* const kKind5 =
    "Port_Universe 52 12 b;Port_State 64 6 b;Port_Address 72 12 b;Pixel_Mode 84 6 b;DMX_Source 90 1 i;"
    "Source_Loss_Drop_Time 91 1 i;ArtNet_Use_Priority 92 1 i;ArtNet_Resend_Time 93 1 i;LCD_Contrast 98 1 i;"
    "DMX_Rate 99 1 i;Universe_Format 100 1 i;FirmwareVersion 528 2 i;HardwareVersion 530 2 i;Default_Name 532 32 t;"
    "DEVICE_TYPE 564 32 t;DMX_FPS 606 16 b;DMX_Merge_Count 622 16 b";
// Also carries its own status fields, from 524 on, with Test_Mode before them at 518. Port_Address
// follows Universe_Format here, while in kind 5 it comes right after the port states.
const char* const kKind6 =
    "Port_Universe 52 8 b;Port_State 60 8 b;sACN_Priority 68 8 b;DMX_Source 76 1 i;Source_Loss_Drop_Time 77 1 i;"
    "ArtNet_Use_Priority 78 1 i;ArtNet_Resend_Time 79 1 i;LCD_Contrast 84 1 i;DMX_Rate 85 1 i;Universe_Format 86 1 i;"
    "Port_Address 88 8 b;Control_Mode 96 4 b;Test_Mode 518 4 b;FirmwareVersion 524 2 i;HardwareVersion 526 2 i;"
    "Default_Name 528 32 t;DEVICE_TYPE 560 32 t;PSU_Volts 592 2 i;Channel_Amps 594 8 b;DMX_FPS 602 16 b;"
    "DMX_Merge_Count 618 16 b;RDM_Device_Count 634 64 b";

// "Easy_IP 41 1 i" becomes the slot Easy_IP, offset 41, width 1, Integer. Each entry must have
// four parts with single spaces between them, since the parts are read without a check; a type
// letter other than i or b gives Text.
QVector<NodeSlot> parse(const QString& text)
{
    QVector<NodeSlot> slotList;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(' '));
        const QChar type = parts[3][0];
        slotList.append({ parts[0], parts[1].toInt(), parts[2].toInt(),
                          type == QLatin1Char('i') ? NodeSlot::Integer : type == QLatin1Char('b') ? NodeSlot::Bytes : NodeSlot::Text });
    }
    return slotList;
}

} // namespace

const QVector<NodeSlot>& ZenthraNodeLayouts::slotsOf(int kind)
{
    // The position in the array is the kind, so the order matters. The lists are built on the
    // first call and live until the program ends, which keeps the references and the pointers from
    // find() valid.
    static const std::array<QVector<NodeSlot>, 7> kinds = {
        parse(QLatin1String(kHead) + QLatin1String(kKind0) + QLatin1String(kStatus)),
        parse(QLatin1String(kHead) + QLatin1String(kKind1) + QLatin1String(kStatus)),
        parse(QLatin1String(kHead) + QLatin1String(kKind2) + QLatin1String(kStatus)),
        parse(QLatin1String(kKind3)),
        parse(QLatin1String(kHead) + QLatin1String(kKind1) + QLatin1String(kStatus)),
        parse(QLatin1String(kHead) + QLatin1String(kKind5)),
        parse(QLatin1String(kHead) + QLatin1String(kKind6)),
    };
    // Static because a reference to it is returned; a kind such as -1 gets this empty list.
    static const QVector<NodeSlot> none;
    return kind >= 0 && kind < int(kinds.size()) ? kinds[size_t(kind)] : none;
}

// One past the last slot: for kinds 0, 1, 2 and 4 that is RDM_Device_Count, 620 + 64 = 684; for
// kind 3 it is 326 + 2 = 328.
int ZenthraNodeLayouts::extent(int kind)
{
    switch (kind) {
    case 3:
        return 328;
    case 5:
        return 638;
    case 6:
        return 698;
    default:
        return 684;
    }
}

const NodeSlot* ZenthraNodeLayouts::find(int kind, const QString& name)
{
    for (const NodeSlot& slot : slotsOf(kind)) {
        if (slot.name == name)
            return &slot;
    }
    return nullptr;
}

int ZenthraNodeLayouts::typeCodeOf(int kind)
{
    // Indexed by kind without a range check, so a node without a layout (kind below 0) must not be
    // looked up here.
    static constexpr int kTypeOfKind[] = { 3, 7, 4, 6, 8, 11, 9 };
    return kTypeOfKind[kind];
}

QByteArray ZenthraNodeLayouts::deviceTypeOf(int kind)
{
    switch (kind) {
    case 0:
        return QByteArray::number(ScriptSettings::zenthraT4TypeNumber());
    case 2:
        return QByteArray::number(ScriptSettings::zenthraT16TypeNumber());
    case 3:
        return "8u";
    case 4:
        return "2u";
    case 5:
        return "6u";
    // Kinds 1 and 6 end here.
    default:
        return "4u";
    }
}

} // namespace KeltoTest

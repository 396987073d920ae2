/*
 * Builds two dictionaries at run time: tables of named values, and parameter definitions that
 * describe the data sent and answered by each parameter's GET and SET. Small helpers turn compact
 * literals into fields, commands and definitions, and work out most length limits from the field
 * sizes. The value tables must exist before the definitions, because a field's link to its table
 * is resolved when the field is made. Other code reads both maps through const references or the
 * Find functions, which return a shared empty object when nothing matches.
 */
#include "RDM/ParameterDictionary.h"

#include "Logging/Logging.h"

#include <initializer_list>
#include <utility>

namespace KeltoManager::RDM {
namespace {

const char* const kChannel = "RDM";
// The longest text E1.20 allows in a label or description.
constexpr quint8 kTextSize = 32;
// The most parameter data one message carries.
constexpr int kMaxPdl = 231;

// Keyed by identifier, so finding a parameter by PID takes a scan. Map nodes do not move when
// others are inserted, and nothing here erases one, so references to definitions stay valid.
std::map<QString, RDMParameterDefinition> definitionStorage;
// Fields hold plain pointers to the tables in here; an entry must not be erased while a definition
// links to it.
std::map<QString, RDMValueTable> tableStorage;

// Returns the address of the stored table, not a copy. A key that is not in the map gives null,
// which leaves the field without a link and logs nothing.
const RDMValueTable* linkedTable(const char* key)
{
    const auto entry = tableStorage.find(QString::fromLatin1(key));
    return entry == tableStorage.end() ? nullptr : &entry->second;
}

// The size is in bytes on the wire. The other field helpers start from this one and set a flag on
// top. The table is looked up at once, so a field made before its table exists stays unlinked.
RDMParameterField number(quint8 size, const char* name, const char* table = nullptr)
{
    RDMParameterField field;
    field.size = size;
    field.name = QString::fromLatin1(name);
    if (table)
        field.link = linkedTable(table);
    return field;
}

// The 32 bytes are a maximum, not a fixed length. The isString flag makes sizeOf leave the field
// out of minimum lengths and keeps the decoder from reversing its bytes.
RDMParameterField text(const char* name)
{
    RDMParameterField field = number(kTextSize, name);
    field.isString = true;
    return field;
}

// Takes one byte on the wire, so it counts as 1 in the length limits.
RDMParameterField yesNo(const char* name)
{
    RDMParameterField field = number(1, name);
    field.isBool = true;
    return field;
}

// The comma-separated choices are stored as the field's name. A decoded value's key therefore ends
// in text such as "Off,On", and FindResponseField needs that same text to find the field.
RDMParameterField choices(const char* names)
{
    RDMParameterField field = number(1, names);
    field.enumList = true;
    return field;
}

using Fields = QVector<RDMParameterField>;

// With text this gives the longest length, without it the shortest. A two-byte number followed by
// a text gives 34 and 2.
int sizeOf(const Fields& fields, bool withText)
{
    int total = 0;
    for (const RDMParameterField& field : fields) {
        if (withText || !field.isString)
            total += field.size;
    }
    return total;
}

// Limits of a response made of these fields: text may be shorter than its field, down to
// nothing; a packed list holds as many whole items as one message carries.
void setResponse(RDMCommandDefinition& command, const Fields& fields, bool packed)
{
    command.response = fields;
    command.responsePackedList = packed;
    const int item = sizeOf(fields, true);
    // A packed list may hold no items, hence 0. Otherwise the numbers must all be there and text
    // may be missing.
    command.responsePdlMin = quint8(packed ? 0 : sizeOf(fields, false));
    // Integer division rounds down to whole items: a five-byte item gives 231 / 5 * 5 = 230, a
    // three-byte one exactly 231. The test on item keeps an empty field list from dividing by
    // zero.
    command.responsePdlMax = quint8(packed ? (item ? kMaxPdl / item * item : 0) : item);
}

// The request limits follow from the request fields. A request without text has equal limits, so
// one of a single one-byte number must be exactly 1 byte long, and an empty one 0.
RDMCommandDefinition getCommand(const Fields& request, const Fields& response, bool packed = false)
{
    RDMCommandDefinition command;
    command.request = request;
    command.requestPdlMin = quint8(sizeOf(request, false));
    command.requestPdlMax = quint8(sizeOf(request, true));
    setResponse(command, response, packed);
    return command;
}

// The fields describe one repeated item, not the whole response, and the request carries no data.
RDMCommandDefinition packedGet(const Fields& item) { return getCommand({}, item, true); }

// The limits are passed by hand, not derived, so a change to the fields needs a matching change to
// the numbers. The response is left at its defaults; a SET that answers with data needs
// setResponse afterwards, as SENSOR_VALUE does.
RDMCommandDefinition setCommand(quint8 pdlMin, quint8 pdlMax, const Fields& request)
{
    RDMCommandDefinition command;
    command.requestPdlMin = pdlMin;
    command.requestPdlMax = pdlMax;
    command.request = request;
    return command;
}

// The identifier is the map key, so a second call with the same one replaces the first definition.
// Leaving out the SET gives a default-constructed command without fields.
void define(quint16 pid, const char* identifier, const char* displayName, const RDMCommandDefinition& get,
            const RDMCommandDefinition& set = RDMCommandDefinition())
{
    // Filled from scratch and stored as a whole, so nothing of an earlier build lingers in the
    // entry.
    RDMParameterDefinition definition;
    definition.displayName = QString::fromLatin1(displayName);
    definition.pid = pid;
    definition.getSupported = true;
    definition.setSupported = true;
    definition.get = get;
    definition.set = set;
    // Assigned in place, so references into the map survive a second build.
    definitionStorage[QString::fromLatin1(identifier)] = definition;
}

// Entries are keyed by name and give the number, so turning a received number into a name means
// searching the values.
void table(const char* key, const char* title, std::initializer_list<std::pair<const char*, qint32>> entries)
{
    // Starting empty and assigning at the end makes a second build replace the entries instead of
    // adding to them. The map node stays where it is, so links handed out earlier still point to
    // the table.
    RDMValueTable values;
    values.title = QString::fromLatin1(title);
    for (const auto& [name, value] : entries)
        values.values.insert(QString::fromLatin1(name), value);
    tableStorage[QString::fromLatin1(key)] = values;
}

} // namespace

// A read-only view of the storage, not a copy. It is empty until the tables have been built, and a
// lookup before that finds nothing.
const std::map<QString, RDMParameterDefinition>& fields = definitionStorage;
// The keys are the full strings given to table(), such as "Table A-8".
const std::map<QString, RDMValueTable>& tables = tableStorage;

// Has to run before the first lookup. Nothing here locks, so it must not run while another thread
// reads the maps.
void BuildParameterTables()
{
    // The order matters: the definitions look up their tables as they are made, and on a first
    // build in reverse order every link would be null.
    BuildEnumTables();
    BuildParameterDefinitions();
}

// A key here must equal the string a definition passes to number(). The definitions link to A-5,
// A-8, A-9, A-10, A-11 and ResetType; the other tables are reached by key through the published
// map.
void BuildEnumTables()
{
    // A cleared status is the original value with 0x10 added: WARNING 0x03 becomes WARNING_CLEARED
    // 0x13.
    table("Table A-4", "Status Type Defines",
          { { "NONE", 0x00 },
            { "GET_LAST_MESSAGE", 0x01 },
            { "ADVISORY", 0x02 },
            { "WARNING", 0x03 },
            { "ERROR", 0x04 },
            { "ADVISORY_CLEARED", 0x12 },
            { "WARNING_CLEARED", 0x13 },
            { "ERROR_CLEARED", 0x14 } });
    // The high byte is the category and the low byte the kind within it, with 00 for the category
    // itself: 0x0102 is kind 2 of FIXTURE 0x0100. The values need two bytes, as the linked
    // DEVICE_INFO field has.
    table("Table A-5", "Product Category Defines",
          { { "NOT_DECLARED", 0x0000 },
            { "FIXTURE", 0x0100 },
            { "FIXTURE_FIXED", 0x0101 },
            { "FIXTURE_MOVING_YOKE", 0x0102 },
            { "FIXTURE_MOVING_MIRROR", 0x0103 },
            { "FIXTURE_OTHER", 0x01FF },
            { "FIXTURE_ACCESSORY", 0x0200 },
            { "FIXTURE_ACCESSORY_COLOR", 0x0201 },
            { "FIXTURE_ACCESSORY_YOKE", 0x0202 },
            { "FIXTURE_ACCESSORY_MIRROR", 0x0203 },
            { "FIXTURE_ACCESSORY_EFFECT", 0x0204 },
            { "FIXTURE_ACCESSORY_BEAM", 0x0205 },
            { "FIXTURE_ACCESSORY_OTHER", 0x02FF },
            { "PROJECTOR", 0x0300 },
            { "PROJECTOR_FIXED", 0x0301 },
            { "PROJECTOR_MOVING_YOKE", 0x0302 },
            { "PROJECTOR_MOVING_MIRROR", 0x0303 },
            { "PROJECTOR_OTHER", 0x03FF },
            { "ATMOSPHERIC", 0x0400 },
            { "ATMOSPHERIC_EFFECT", 0x0401 },
            { "ATMOSPHERIC_PYRO", 0x0402 },
            { "ATMOSPHERIC_OTHER", 0x04FF },
            { "DIMMER", 0x0500 },
            { "DIMMER_AC_INCANDESCENT", 0x0501 },
            { "DIMMER_AC_FLUORESCENT", 0x0502 },
            { "DIMMER_AC_COLDCATHODE", 0x0503 },
            { "DIMMER_AC_NONDIM", 0x0504 },
            { "DIMMER_AC_ELV", 0x0505 },
            { "DIMMER_AC_OTHER", 0x0506 },
            { "DIMMER_DC_LEVEL", 0x0507 },
            { "DIMMER_DC_PWM", 0x0508 },
            { "DIMMER_CS_LED", 0x0509 },
            { "DIMMER_OTHER", 0x05FF },
            { "POWER", 0x0600 },
            { "POWER_CONTROL", 0x0601 },
            { "POWER_SOURCE", 0x0602 },
            { "POWER_OTHER", 0x06FF },
            { "SCENIC", 0x0700 },
            { "SCENIC_DRIVE", 0x0701 },
            { "SCENIC_OTHER", 0x07FF },
            { "DATA", 0x0800 },
            { "DATA_DISTRIBUTION", 0x0801 },
            { "DATA_CONVERSION", 0x0802 },
            { "DATA_OTHER", 0x08FF },
            { "AV", 0x0900 },
            { "AV_AUDIO", 0x0901 },
            { "AV_VIDEO", 0x0902 },
            { "AV_OTHER", 0x09FF },
            { "MONITOR", 0x0A00 },
            { "MONITOR_ACLINEPOWER", 0x0A01 },
            { "MONITOR_DCPOWER", 0x0A02 },
            { "MONITOR_ENVIRONMENTAL", 0x0A03 },
            { "MONITOR_OTHER", 0x0AFF },
            { "CONTROL", 0x7000 },
            { "CONTROL_CONTROLLER", 0x7001 },
            { "CONTROL_BACKUPDEVICE", 0x7002 },
            { "CONTROL_OTHER", 0x70FF },
            { "TEST", 0x7100 },
            { "TEST_EQUIPMENT", 0x7101 },
            { "TEST_EQUIPMENT_OTHER", 0x71FF },
            { "OTHER", 0x7FFF } });
    // Related details share a high byte: 0x00 holds light sources, 0x03 atmospheric effects, 0x04
    // mostly dimming and switching. The numbering has gaps, so a value cannot serve as an index.
    table("Table A-6", "Product Detail Defines",
          { { "NOT_DECLARED", 0x0000 },
            { "ARC", 0x0001 },
            { "METAL_HALIDE", 0x0002 },
            { "INCANDESCENT", 0x0003 },
            { "LED", 0x0004 },
            { "FLUORESCENT", 0x0005 },
            { "COLDCATHODE", 0x0006 },
            { "ELECTROLUMINESCENT", 0x0007 },
            { "LASER", 0x0008 },
            { "FLASHTUBE", 0x0009 },
            { "COLORSCROLLER", 0x0100 },
            { "COLORWHEEL", 0x0101 },
            { "COLORCHANGE", 0x0102 },
            { "IRIS_DOUSER", 0x0103 },
            { "DIMMING_SHUTTER", 0x0104 },
            { "PROFILE_SHUTTER", 0x0105 },
            { "BARNDOOR_SHUTTER", 0x0106 },
            { "EFFECTS_DISC", 0x0107 },
            { "GOBO_ROTATOR", 0x0108 },
            { "VIDEO", 0x0200 },
            { "SLIDE", 0x0201 },
            { "FILM", 0x0202 },
            { "OILWHEEL", 0x0203 },
            { "LCDGATE", 0x0204 },
            { "FOGGER_GLYCOL", 0x0300 },
            { "FOGGER_MINERALOIL", 0x0301 },
            { "FOGGER_WATER", 0x0302 },
            { "CO2", 0x0303 },
            { "LN2", 0x0304 },
            { "BUBBLE", 0x0305 },
            { "FLAME_PROPANE", 0x0306 },
            { "FLAME_OTHER", 0x0307 },
            { "OLEFACTORY_STIMULATOR", 0x0308 },
            { "SNOW", 0x0309 },
            { "WATER_JET", 0x030A },
            { "WIND", 0x030B },
            { "CONFETTI", 0x030C },
            { "HAZARD", 0x030D },
            { "PHASE_CONTROL", 0x0400 },
            { "REVERSE_PHASE_CONTROL", 0x0401 },
            { "SINE", 0x0402 },
            { "PWM", 0x0403 },
            { "DC", 0x0404 },
            { "HFBALLAST", 0x0405 },
            { "HFHV_NEONBALLAST", 0x0406 },
            { "HFHV_EL", 0x0407 },
            { "MHR_BALLAST", 0x0408 },
            { "BITANGLE_MODULATION", 0x0409 },
            { "FREQUENCY_MODULATION", 0x040A },
            { "HIGHFREQUENCY_12V", 0x040B },
            { "RELAY_MECHANICAL", 0x040C },
            { "RELAY_ELECTRONIC", 0x040D },
            { "SWITCH_ELECTRONIC", 0x040E },
            { "CONTACTOR", 0x040F },
            { "MIRRORBALL_ROTATOR", 0x0500 },
            { "OTHER_ROTATOR", 0x0501 },
            { "KABUKI_DROP", 0x0502 },
            { "CURTAIN", 0x0503 },
            { "LINESET", 0x0504 },
            { "MOTOR_CONTROL", 0x0505 },
            { "DAMPER_CONTROL", 0x0506 },
            { "SPLITTER", 0x0600 },
            { "ETHERNET_NODE", 0x0601 },
            { "MERGE", 0x0602 },
            { "DATAPATCH", 0x0603 },
            { "WIRELESS_LINK", 0x0604 },
            { "PROTOCOL_CONVERTOR", 0x0701 },
            { "ANALOG_DEMULTIPLEX", 0x0702 },
            { "ANALOG_MULTIPLEX", 0x0703 },
            { "SWITCH_PANEL", 0x0704 },
            { "ROUTER", 0x0800 },
            { "FADER", 0x0801 },
            { "MIXER", 0x0802 },
            { "CHANGEOVER_MANUAL", 0x0900 },
            { "CHANGEOVER_AUTO", 0x0901 },
            { "TEST", 0x0902 },
            { "GFI_RCD", 0x0A00 },
            { "BATTERY", 0x0A01 },
            { "CONTROLLABLE_BREAKER", 0x0A02 },
            { "OTHER", 0x7FFF } });
    // Both LAMP_STATE commands link here, so a state is named the same way when read and when set.
    table("Table A-8", "Lamp State Defines",
          { { "OFF", 0x00 },
            { "ON", 0x01 },
            { "STRIKE", 0x02 },
            { "STANDBY", 0x03 },
            { "NOT_PRESENT", 0x04 },
            { "ERROR", 0x7F } });
    table("Table A-9", "Lamp On Mode Defines",
          { { "OFF", 0x00 }, { "DMX", 0x01 }, { "ON", 0x02 }, { "AFTER_CAL", 0x03 } });
    // Just the two ends of the byte have names. The numbers between them are a device's own tests,
    // whose texts SELF_TEST_DESCRIPTION asks for.
    table("Table A-10", "Self Test Defines", { { "OFF", 0x00 }, { "ALL", 0xFF } });
    // NORMAL is 0xFF and does not follow STANDBY 0x02, so the states cannot be treated as a
    // running count.
    table("Table A-11", "Power State Defines",
          { { "FULL_OFF", 0x00 }, { "SHUTDOWN", 0x01 }, { "STANDBY", 0x02 }, { "NORMAL", 0xFF } });
    // The position types 0x12 to 0x14 are not listed.
    table("Table A-12", "Sensor Type Defines",
          { { "TEMPERATURE", 0x00 },
            { "VOLTAGE", 0x01 },
            { "CURRENT", 0x02 },
            { "FREQUENCY", 0x03 },
            { "RESISTANCE", 0x04 },
            { "POWER", 0x05 },
            { "MASS", 0x06 },
            { "LENGTH", 0x07 },
            { "AREA", 0x08 },
            { "VOLUME", 0x09 },
            { "DENSITY", 0x0A },
            { "VELOCITY", 0x0B },
            { "ACCELERATION", 0x0C },
            { "FORCE", 0x0D },
            { "ENERGY", 0x0E },
            { "PRESSURE", 0x0F },
            { "TIME", 0x10 },
            { "ANGLE", 0x11 },
            { "ANGULAR_VELOCITY", 0x15 },
            { "LUMINOUS_INTENSITY", 0x16 },
            { "LUMINOUS_FLUX", 0x17 },
            { "ILLUMINANCE", 0x18 },
            { "CHROMINANCE_RED", 0x19 },
            { "CHROMINANCE_GREEN", 0x1A },
            { "CHROMINANCE_BLUE", 0x1B },
            { "CONTACTS", 0x1C },
            { "MEMORY", 0x1D },
            { "ITEMS", 0x1E },
            { "HUMIDITY", 0x1F },
            { "COUNTER_16BIT", 0x20 },
            { "OTHER", 0x7F } });
    // SENSOR_DEFINITION declares its unit as a plain number without a link, so naming a unit takes
    // a separate search of this table.
    table("Table A-13", "Sensor Unit Defines",
          { { "NONE", 0x00 },
            { "CENTIGRADE", 0x01 },
            { "VOLTS_DC", 0x02 },
            { "VOLTS_AC_PEAK", 0x03 },
            { "VOLTS_AC_RMS", 0x04 },
            { "AMPERE_DC", 0x05 },
            { "AMPERE_AC_PEAK", 0x06 },
            { "AMPERE_AC_RMS", 0x07 },
            { "HERTZ", 0x08 },
            { "OHM", 0x09 },
            { "WATT", 0x0A },
            { "KILOGRAM", 0x0B },
            { "METERS", 0x0C },
            { "METERS_SQUARED", 0x0D },
            { "METERS_CUBED", 0x0E },
            { "KILOGRAMMES_PER_METER_CUBED", 0x0F },
            { "METERS_PER_SECOND", 0x10 },
            { "METERS_PER_SECOND_SQUARED", 0x11 },
            { "NEWTON", 0x12 },
            { "JOULE", 0x13 },
            { "PASCAL", 0x14 },
            { "SECOND", 0x15 },
            { "DEGREE", 0x16 },
            { "STERADIAN", 0x17 },
            { "CANDELA", 0x18 },
            { "LUMEN", 0x19 },
            { "LUX", 0x1A },
            { "IRE", 0x1B },
            { "BYTE", 0x1C } });
    // These are codes, not exponents: MICRO is 0x04 but stands for a millionth. Codes from 0x01 to
    // 0x0A make the unit smaller and those from 0x11 to 0x1A larger, so a reading of 250 with DECI
    // means 25.
    table("Table A-14", "Sensor Unit Prefix Defines",
          { { "NONE", 0x00 },  { "DECI", 0x01 },  { "CENTI", 0x02 },  { "MILLI", 0x03 }, { "MICRO", 0x04 },
            { "NANO", 0x05 },  { "PICO", 0x06 },  { "FEMPTO", 0x07 }, { "ATTO", 0x08 },  { "ZEPTO", 0x09 },
            { "YOCTO", 0x0A }, { "DECA", 0x11 },  { "HECTO", 0x12 },  { "KILO", 0x13 },  { "MEGA", 0x14 },
            { "GIGA", 0x15 },  { "TERRA", 0x16 }, { "PETA", 0x17 },   { "EXA", 0x18 },   { "ZETTA", 0x19 },
            { "YOTTA", 0x1A } });
    // Each signed type directly follows the unsigned type of the same width: UNSIGNED_WORD is 0x05
    // and SIGNED_WORD 0x06.
    table("Table A-15", "Data Type Defines",
          { { "NOT_DEFINED", 0x00 },
            { "BIT_FIELD", 0x01 },
            { "ASCII", 0x02 },
            { "UNSIGNED_BYTE", 0x03 },
            { "SIGNED_BYTE", 0x04 },
            { "UNSIGNED_WORD", 0x05 },
            { "SIGNED_WORD", 0x06 },
            { "UNSIGNED_DWORD", 0x07 },
            { "SIGNED_DWORD", 0x08 } });
    // GET and SET are separate bits and GET_SET is both, 0x01 + 0x02 = 0x03. They tell what a
    // parameter supports and are not the command class bytes of an RDM message.
    table("Table A-16", "Command Class Defines", { { "GET", 0x01 }, { "SET", 0x02 }, { "GET_SET", 0x03 } });
    // Timeout is not one of the E1.20 reason codes. Its value lies at the top of the 16-bit range,
    // far from the codes that count up from zero.
    table("Table A-17", "Response NACK Reason Code Defines",
          { { "UNKNOWN_PID", 0x0000 },
            { "FORMAT_ERROR", 0x0001 },
            { "HARDWARE_FAULT", 0x0002 },
            { "PROXY_REJECT", 0x0003 },
            { "WRITE_PROTECT", 0x0004 },
            { "UNSUPPORTED_COMMAND_CLASS", 0x0005 },
            { "DATA_OUT_OF_RANGE", 0x0006 },
            { "BUFFER_FULL", 0x0007 },
            { "PACKET_SIZE_UNSUPPORTED", 0x0008 },
            { "SUB_DEVICE_OUT_OF_RANGE", 0x0009 },
            { "PROXY_BUFFER_FULL", 0x000A },
            { "Timeout", 0xFFFF } });
    // The key carries a name instead of a table number, and RESET_DEVICE must use the same string.
    table("Table ResetType", "Reset Types", { { "WARM", 0x01 }, { "COLD", 0xFF } });
}

// Fields are listed in wire order, and the decoder finds each one by adding up the sizes before
// it, so a wrong size or order shifts every field that follows. Field names become part of the
// record keys: renaming one changes where its value is stored and read.
void BuildParameterDefinitions()
{
    // Stands in where GET has no described data, as for RECORD_SENSORS and RESET_DEVICE. Its empty
    // field list makes DecodeFields store nothing.
    const RDMCommandDefinition none;

    // One message holds at most 115 of these two-byte IDs. A longer list arrives in overflow
    // parts, which OverflowGather joins.
    define(0x0050, "SUPPORTED_PARAMETERS", "Supported Parameters", packedGet({ number(2, "Parameter ID") }));
    // The numbers take 20 bytes and the text up to 32, so 20 to 52 bytes are accepted. The text
    // comes last, so its varying length moves no other field.
    define(
        0x0051, "PARAMETER_DESCRIPTION", "Parameter Description",
        getCommand({ number(2, "PID Number") },
                   { number(2, "PID Number"), number(1, "PDL Size"), number(1, "Data Type"), number(1, "Command Class"),
                     number(1, "Type"), number(1, "Unit"), number(1, "Prefix"), number(4, "Min Valid Value"),
                     number(4, "Max Valid Value"), number(4, "Default Value"), text("Description") }));
    // Without text the length is fixed, here at 19 bytes. The category starts at offset 4, after
    // two two-byte fields.
    define(
        0x0060, "DEVICE_INFO", "Device Info",
        getCommand({}, { number(2, "RDM Protocol Version"), number(2, "Device Model ID"),
                         number(2, "Product Category", "Table A-5"), number(4, "Software Version ID"),
                         number(2, "DMX Footprint"), number(1, "DMX Personality"), number(1, "Number of Personalities"),
                         number(2, "DMX Start Address"), number(2, "Sub-Device Count"), number(1, "Sensor Count") }));
    define(0x0070, "PRODUCT_DETAIL_ID_LIST", "Product Detail ID List", none);
    // Text alone gives limits of 0 to 32, so an empty answer is within range.
    define(0x0080, "DEVICE_MODEL_DESCRIPTION", "Device Model Description",
           getCommand({}, { text("Model Description") }));
    define(0x0081, "MANUFACTURER_LABEL", "Manufacturer Label", getCommand({}, { text("Manufacturer Label") }));
    // The lower limit of 0 lets a SET send an empty label.
    define(0x0082, "DEVICE_LABEL", "Device Label", getCommand({}, { text("Device Label") }),
           setCommand(0, kTextSize, { text("Device Label") }));
    define(0x0090, "FACTORY_DEFAULTS", "Factory Defaults", getCommand({}, { yesNo("Default Settings Active") }));
    // FindParameterByIdentifier compares the whole string, so a lookup must use the identifier
    // exactly as it stands here.
    define(0x00A0, "LANGUGAGE_CAPABILITIES", "Langugage Capabilities", packedGet({ number(2, "Language Codes") }));
    // Declared as a number, not text, so its two bytes are stored in reverse wire order and the
    // length must be exactly 2.
    define(0x00B0, "LANGUAGE", "Language", getCommand({}, { number(2, "Language Code") }),
           setCommand(2, 2, { number(2, "Language Code") }));
    define(0x00C0, "SOFTWARE_VERSION_LABEL", "Software Version Label",
           getCommand({}, { text("Software Version Label") }));
    define(0x00C1, "BOOT_SOFTWARE_VERSION_ID", "Boot Software Version ID",
           getCommand({}, { number(4, "Boot Software Version ID") }));
    define(0x00C2, "BOOT_SOFTWARE_VERSION_LABEL", "Boot Software Version Label",
           getCommand({}, { text("Boot Software Version Label") }));
    // GET answers the current choice and how many there are, while SET sends just the new choice;
    // hence two layouts.
    define(0x00E0, "DMX_PERSONALITY", "DMX Personality",
           getCommand({}, { number(1, "Current Personality"), number(1, "Number of Personalities") }),
           setCommand(1, 1, { number(1, "Personality") }));
    // The answer repeats the requested personality first, which tells several outstanding
    // descriptions apart. It is 3 to 35 bytes long.
    define(0x00E1, "DMX_PERSONALITY_DESCRIPTION", "DMX Personality Description",
           getCommand({ number(1, "Personality") },
                      { number(1, "Personality Requested"), number(2, "Footprint"), text("Description") }));
    // DMX addresses run up to 512, which one byte cannot hold.
    define(0x00F0, "DMX_START_ADDRESS", "DMX Start Address", getCommand({}, { number(2, "DMX Address") }),
           setCommand(2, 2, { number(2, "DMX Address") }));
    // An item is five bytes, so one message holds up to 46. Item 0 is stored under names ending in
    // 0, such as "Slot Type0".
    define(0x0120, "SLOT_INFO", "Slot Info",
           packedGet({ number(2, "ID"), number(1, "Slot Type"), number(2, "Slot Label ID") }));
    define(0x0121, "SLOT_DESCRIPTION", "Slot Description",
           getCommand({ number(2, "Slot ID") }, { number(2, "Slot ID Requested"), text("Description") }));
    // Three-byte items fill a message completely: 77 items make 231 bytes.
    define(0x0122, "DEFAULT_SLOT_VALUE", "Default Slot Value",
           packedGet({ number(2, "ID"), number(1, "Default Value") }));
    // GET answers four bytes, but the footprint cannot be set, so SET sends the two-byte address
    // alone.
    define(0x0140, "DMX_BLOCK_ADDRESS", "DMX Block Address",
           getCommand({}, { number(2, "Total Sub-Device Footprint"), number(2, "Base DMX Address") }),
           setCommand(2, 2, { number(2, "Base DMX Address") }));
    // Shared by GET and SET of both modes below. The sizes add up to 2 + 2 + 2 + 1 = 7, the length
    // given to setCommand, so a change here must be repeated there.
    const Fields sceneMode{ number(2, "Scene ID"), number(2, "Loss of Signal Delay"), number(2, "Hold Time"),
                            number(1, "Level") };
    define(0x0141, "DMX_FAIL_MODE", "DMX Fail Mode", getCommand({}, sceneMode), setCommand(7, 7, sceneMode));
    define(0x0142, "DMX_STARTUP_MODE", "DMX Startup Mode", getCommand({}, sceneMode), setCommand(7, 7, sceneMode));
    // Thirteen bytes of numbers precede the text, so 13 to 45 bytes are accepted. The ranges can
    // be negative, but DecodedNumber is unsigned: a stored -1 reads as 65535 and has to be
    // converted to a signed 16-bit value.
    define(0x0200, "SENSOR_DEFINITION", "Sensor Definition",
           getCommand({ number(1, "Sensor") },
                      { number(1, "Sensor Requested"), number(1, "Type"), number(1, "Unit"), number(1, "Prefix"),
                        number(2, "Range Min Value"), number(2, "Range Max Value"), number(2, "Normal Min Value"),
                        number(2, "Normal Max Value"), number(1, "Recorded Value Support"), text("Description") }));
    const Fields sensorValue{ number(1, "Sensor Requested"), number(2, "Present Value"),
                              number(2, "Lowest Detected Value"), number(2, "Highest Detected Value"),
                              number(2, "Recorded Value") };
    // SET sends one byte but is answered with the same nine bytes as GET. setCommand leaves the
    // response empty, so setResponse fills it in and sets both response limits to 9.
    RDMCommandDefinition sensorValueSet = setCommand(1, 1, { number(1, "Sensor") });
    setResponse(sensorValueSet, sensorValue, false);
    define(0x0201, "SENSOR_VALUE", "Sensor Value", getCommand({ number(1, "Sensor") }, sensorValue), sensorValueSet);
    define(0x0202, "RECORD_SENSORS", "Record Sensors", none, setCommand(1, 1, { number(1, "Sensor") }));
    define(0x0340, "DIMMER_INFO", "Dimmer Info",
           getCommand({}, { number(2, "Min Level Lower Limit"), number(2, "Min Level Upper Limit"),
                            number(2, "Max Level Lower Limit"), number(2, "Max Level Upper Limit"),
                            number(1, "Number of Supported Curves"), number(1, "Levels Resolution"),
                            number(1, "Min Level - Split Levels Supported") }));
    // Two two-byte levels and a one-byte flag make 5, the length passed to setCommand below.
    const Fields minimumLevel{ number(2, "Min Level Increasing"), number(2, "Min Level Decreasing"),
                               yesNo("On Below Min") };
    define(0x0341, "MINIMUM_LEVEL", "Minimum Level", getCommand({}, minimumLevel), setCommand(5, 5, minimumLevel));
    define(0x0342, "MAXIMUM_LEVEL", "Maximum Level", getCommand({}, { number(2, "Max Level") }),
           setCommand(2, 2, { number(2, "Max Level") }));
    define(0x0343, "CURVE", "Curve", getCommand({}, { number(1, "Current Curve"), number(1, "Numer of Curves") }),
           setCommand(1, 1, { number(1, "Curve") }));
    define(0x0344, "CURVE_DESCRIPTION", "Curve Description",
           getCommand({ number(1, "Curve") }, { number(1, "Curve Requested"), text("Description") }));
    // The count in the answer tells a reader how many response times can be asked for with the
    // description parameter that follows.
    define(0x0345, "OUTPUT_RESPONSE_TIME", "Output Response Time",
           getCommand({}, { number(1, "Current Response Time"), number(1, "Number of Response Times") }),
           setCommand(1, 1, { number(1, "Response Time") }));
    define(0x0346, "OUTPUT_RESPONSE_TIME_DESCRIPTION", "Output Response Time Description",
           getCommand({ number(1, "Response Time") }, { number(1, "Response Time Requested"), text("Description") }));
    define(0x0347, "MODULATION_FREQUENCY", "Modulation Frequency",
           getCommand({}, { number(1, "Current Modulation Frequency"), number(1, "Modulation Frequency Count") }),
           setCommand(1, 1, { number(1, "Current Modulation Frequency") }));
    // The frequency takes four bytes because it can exceed 65535. With the echoed number the
    // answer is 5 to 37 bytes long.
    define(0x0348, "MODULATION_FREQUENCY_DESCRIPTION", "Modulation Frequency Description",
           getCommand({ number(1, "Modulation Frequency") },
                      { number(1, "Modulation Frequency Requested"), number(4, "Frequency"), text("Description") }));
    // Four bytes is also the most DecodedNumber reads, so the whole counter comes back.
    define(0x0400, "DEVICE_HOURS", "Device Hours", getCommand({}, { number(4, "Device Hours") }),
           setCommand(4, 4, { number(4, "Device Hours") }));
    define(0x0401, "LAMP_HOURS", "Lamp Hours", getCommand({}, { number(4, "Lamp Hours") }),
           setCommand(4, 4, { number(4, "Lamp Hours") }));
    define(0x0402, "LAMP_STRIKES", "Lamp Strikes", getCommand({}, { number(4, "Lamp Strikes") }),
           setCommand(4, 4, { number(4, "Lamp Strikes") }));
    define(0x0403, "LAMP_STATE", "Lamp State", getCommand({}, { number(1, "Lamp State", "Table A-8") }),
           setCommand(1, 1, { number(1, "Lamp State", "Table A-8") }));
    define(0x0404, "LAMP_ON_MODE", "Lamp On Mode", getCommand({}, { number(1, "Lamp On Mode", "Table A-9") }),
           setCommand(1, 1, { number(1, "Lamp On Mode", "Table A-9") }));
    define(0x0405, "DEVICE_POWER_CYCLES", "Device Power Cycles", getCommand({}, { number(4, "Power Cycle Count") }),
           setCommand(4, 4, { number(4, "Power Cycle Count") }));
    // One byte limits the hours to 255.
    define(0x0440, "BURN_IN", "Burn In", getCommand({}, { number(1, "Hours Remaining") }),
           setCommand(1, 1, { number(1, "Hours") }));
    // The order of the choices matters: Off, On and Auto stand for 0, 1 and 2. A change to the
    // string also changes the key the value is stored under.
    define(0x0500, "DISPLAY_INVERT", "Display Invert", getCommand({}, { choices("Off,On,Auto") }),
           setCommand(1, 1, { choices("Off,On,Auto") }));
    define(0x0501, "DISPLAY_LEVEL", "Display Level", getCommand({}, { number(1, "Display Level") }),
           setCommand(1, 1, { number(1, "Display Level") }));
    define(0x0600, "PAN_INVERT", "Pan Invert", getCommand({}, { choices("Off,On") }),
           setCommand(1, 1, { choices("Off,On") }));
    define(0x0601, "TILT_INVERT", "Tilt Invert", getCommand({}, { choices("Off,On") }),
           setCommand(1, 1, { choices("Off,On") }));
    define(0x0602, "PAN_TILT_SWAP", "Pan Tilt Swap", getCommand({}, { choices("Off,On") }),
           setCommand(1, 1, { choices("Off,On") }));
    // The two-byte year and five single bytes make 7, the length given to setCommand on the next
    // line.
    const Fields clock{ number(2, "Year"), number(1, "Month"),  number(1, "Day"),
                        number(1, "Hour"), number(1, "Minute"), number(1, "Second") };
    define(0x0603, "REAL_TIME_CLOCK", "Real Time Clock", getCommand({}, clock), setCommand(7, 7, clock));
    // The new PIN goes before the current one. Both are two bytes long, so swapping them would
    // still pass the length check of 4.
    define(0x0640, "LOCK_PIN", "Lock Pin", getCommand({}, { number(2, "Current PIN Code") }),
           setCommand(4, 4, { number(2, "New PIN Code"), number(2, "Current PIN Code") }));
    // SET needs the PIN as well as the new state, 2 + 1 = 3 bytes, although GET answers without
    // any PIN.
    define(0x0641, "LOCK_STATE", "Lock State",
           getCommand({}, { number(1, "Current Lock State"), number(1, "Number of Lock States") }),
           setCommand(3, 3, { number(2, "PIN Code"), number(1, "Lock State") }));
    define(0x0642, "LOCK_STATE_DESCRIPTION", "Lock State Description",
           getCommand({ number(1, "Lock State") }, { number(1, "Lock State Requested"), text("Description") }));
    define(0x1000, "IDENTIFY_DEVICE", "Identify Device", getCommand({}, { choices("Off,On") }),
           setCommand(1, 1, { choices("Off,On") }));
    define(0x1001, "RESET_DEVICE", "Reset Device", none,
           setCommand(1, 1, { number(1, "Reset Type", "Table ResetType") }));
    define(0x1010, "POWER_STATE", "Power State", getCommand({}, { number(1, "Power State", "Table A-11") }),
           setCommand(1, 1, { number(1, "Power State", "Table A-11") }));
    // The two sides differ in meaning: GET answers whether a test is running, SET sends the number
    // of the test to run.
    define(0x1020, "PERFORM_SELFTEST", "Perform Selftest", getCommand({}, { yesNo("Self Tests Active") }),
           setCommand(1, 1, { number(1, "Self Test", "Table A-10") }));
    define(0x1021, "SELF_TEST_DESCRIPTION", "Self Test Description",
           getCommand({ number(1, "Self Test") }, { number(1, "Self Test Requested"), text("Description") }));
    define(0x1030, "CAPTURE_PRESET", "Capture Preset", none);
    define(0x1031, "PRESET_PLAYBACK", "Preset Playback", none);
    define(0x1040, "IDENTIFY_MODE", "Identify Mode", getCommand({}, { number(1, "Identify Mode") }),
           setCommand(1, 1, { number(1, "Identify Mode") }));
    define(0x1041, "PRESET_INFO", "Preset Info", none);
    define(0x1042, "PRESET_STATUS", "Preset Status", none);
    define(0x1043, "PRESET_MERGEMODE", "Preset Mergemode", none);
    // Disabled stands for 0 and Enabled for 1, so the order must stay.
    define(0x1044, "POWER_ON_SELF_TEST", "Power On Self Test", getCommand({}, { choices("Disabled,Enabled") }),
           setCommand(1, 1, { choices("Disabled,Enabled") }));
}

// Created on first use and kept until the program ends, so the reference can be held. Each failed
// definition lookup here returns this same object, which lets a caller recognise a miss by its
// address.
const RDMParameterDefinition& EmptyParameterDefinition()
{
    static const RDMParameterDefinition empty;
    return empty;
}

// The counterpart for fields: one lasting object that stands for a field that was not found.
const RDMParameterField& EmptyParameterField()
{
    static const RDMParameterField empty;
    return empty;
}

// An exact, case-sensitive search of the map. A miss is logged and gives the empty definition, so
// the caller gets a usable reference either way.
const RDMParameterDefinition& FindParameterByIdentifier(const QString& identifier)
{
    const auto entry = fields.find(identifier);
    if (entry != fields.end())
        return entry->second;
    KM_WARN(kChannel, "No RDM parameter named {0}", identifier);
    return EmptyParameterDefinition();
}

// The map is ordered by identifier, so this compares PIDs one by one. If two entries shared a PID,
// the one whose identifier sorts first would be returned. Unlike the search by identifier, a miss
// is not logged.
const RDMParameterDefinition& FindParameterDefinition(quint16 pid)
{
    for (const auto& entry : fields) {
        if (entry.second.pid == pid)
            return entry.second;
    }
    return EmptyParameterDefinition();
}

// Gives the GET response layout alone. An unknown PID gives the empty definition's list, a valid
// reference rather than a dangling one.
const QVector<RDMParameterField>& FindResponseFields(quint16 pid) { return FindParameterDefinition(pid).get.response; }

// Searches the GET response and no request or SET fields; the first field with the name wins. The
// result refers into the definition passed in, so it must not outlive that definition or be kept
// across a rebuild, which replaces the field lists.
const RDMParameterField& FindResponseField(const RDMParameterDefinition& definition, const QString& name)
{
    for (const RDMParameterField& field : definition.get.response) {
        if (field.name == name)
            return field;
    }
    return EmptyParameterField();
}

} // namespace KeltoManager::RDM

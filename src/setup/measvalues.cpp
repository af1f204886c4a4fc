/*
 * Keeps the live measured values received from the devices, keyed by a 16-bit MEASID. Its low four
 * bits give the value's type and size, and bits 4..7 give an instance. BuildMeasValueTable must
 * run first: it gives each known MEASID a slice of one shared buffer, fills it with that type's
 * no-value pattern and reads the name, format and log options. The Store functions,
 * SetMeasValuePresent and ForgetValues then update values and the Present/Received flags. The text
 * functions convert between stored bytes and display text with per-kind scales, and the live
 * readers unpack 12-bit values.
 */
#include "setup/measvalues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "app/programoptions.h"
#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/trace.h"
#include "platform/typednumber.h"

namespace {

// Byte size per type number (the low four bits of a MEASID). Types 7 and 8 have size 0.
constexpr uint8_t kTypeSizes[16] = {1, 1, 2, 2, 4, 4, 4, 0, 0, 24, 14, 10, 18, 24, 24, 16};

// MeasValueKind keeps these MEASIDs whole; every other MEASID loses its instance bits.
constexpr uint16_t kFullKeyMeasIds[] = {0xEB14, 0xEB24, 0xEB33, 0xEB42, 0xEB53, 0xEB61,
                                        0xE802, 0xE812, 0xE822, 0xE832, 0xE842};

// Each MEASID here gets buffer space, in this order, when the table is built.
constexpr uint16_t kCurrentDataFix[] = {
    0x4003, 0x4013, 0x4103, 0x4203, 0x4304, 0x4502, 0x4402, 0x4603, 0x5003, 0x5103, 0x5203, 0x5303, 0x5403, 0x5502,
    0x5B03, 0x5C03, 0x5D02, 0x6305, 0x6403, 0x6502, 0x6403, 0x6603, 0x6703, 0x6C03, 0x6D02, 0x7502, 0x7403, 0x7909,
    0x7A09, 0x7B09, 0x7C01, 0x7D01, 0x7E02, 0xDF04, 0xE003, 0xE103, 0xE203, 0xE303, 0xE404, 0xE501, 0xE603, 0xE703,
    0xE80B, 0xE802, 0xE812, 0xE822, 0xE832, 0xE842, 0xE905, 0xEA05, 0xEB0A, 0xEB0C, 0xEB14, 0xEB24, 0xEB33, 0xEB42,
    0xEB53, 0xEB61, 0xEC01, 0xED01, 0xEE00, 0xEF00, 0xF005, 0xF101, 0xF205, 0xF301, 0xF40E, 0xF50E, 0xF60D, 0xF70D,
    0xF810, 0xF800, 0xF910, 0xF900, 0xFA11, 0xFA01, 0xFB11, 0xFB01, 0xFC0F, 0xFD03, 0xFE03, 0xFF13, 0xFF03};
static_assert(std::size(kCurrentDataFix) == 83);

// These kinds get three more instances (1..3) in the table. Instances 0..3 of them are attributed
// to a MUX board.
constexpr uint16_t kCurrentDataMux[] = {0x5003, 0x5103, 0x5203, 0x5303, 0x5403, 0x5502, 0x5B03, 0x5C03,
                                        0x5D02, 0x6305, 0x6403, 0x6502, 0x6603, 0x6703, 0x6C03, 0x6D02,
                                        0x7502, 0x7403, 0x7909, 0x7A09, 0x7B09, 0x7C01, 0x7D01, 0x7E02};

// The transmitter's values, by kind; every other kind but the MUX boards' is the receiver's.
constexpr uint16_t kTransmitterKinds[] = {0xE603, 0xE905, 0xEC01, 0xED01, 0xEE00,
                                          0xF005, 0xF101, 0xF800, 0xFA01, 0xFE03};

template <size_t N>
bool In(const uint16_t (&ids)[N], uint16_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

int16_t I16(const uint8_t* p) { return static_cast<int16_t>(GetU16LE(p)); }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(GetU32LE(p)); }

// Reads bits 1..3 of the 16-bit word as a number from 0 to 7. For example, 0x000C has bits 2 and 3
// set, giving 2 + 4 = 6.
unsigned StateNumber(const uint8_t* p) {
    const uint16_t v = GetU16LE(p);
    return ((v >> 1) & 1) + 2 * ((v >> 2) & 1) + 4 * ((v >> 3) & 1);
}

// Two 12-bit values share three bytes, starting at byte 3k/2. For bytes 12 34 56, k = 0 gives
// 0x123 and k = 1 gives 0x456.
unsigned Unpacked12(const uint8_t* bytes, unsigned k) {
    const uint8_t* p = bytes + (3 * k) / 2;
    return (k % 2 == 0) ? (p[0] * 16u + (p[1] >> 4)) : ((p[0] & 0x0Fu) * 256u + p[1]);
}

// What a format phrase writes after its number ("%.2f V" gives " V"): a value edited in
// place may keep its unit.
std::string FormatUnit(std::string_view format) {
    // A literal "%%" before the conversion is skipped, and one inside the unit becomes a single
    // '%'. So "%d %%" gives " %", and a format with no conversion gives an empty unit.
    size_t at = 0;
    while ((at = format.find('%', at)) != std::string_view::npos && at + 1 < format.size() && format[at + 1] == '%') at += 2;
    if (at == std::string_view::npos) return {};
    at = format.find_first_not_of("-+ #0123456789.lhI", at + 1);
    if (at == std::string_view::npos) return {};
    std::string unit;
    for (size_t i = at + 1; i < format.size(); ++i) {
        unit += format[i];
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') ++i;
    }
    return unit;
}

// Skips leading spaces, then reads decimal digits and moves p past them. It fails on no digits, on
// a sign or on overflow, and leaves p unchanged in that case.
bool ScanUnsigned(const char*& p, unsigned& out) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* end = p + std::strlen(p);
    const auto [next, ec] = std::from_chars(p, end, out);
    if (ec != std::errc()) return false;
    p = next;
    return true;
}

// Stores number truncated toward zero into the MEASID's width; false when it does not fit.
bool StoreInteger(uint16_t measId, double number, unsigned bytes, uint8_t* value) {
    if (!std::isfinite(number)) return false;
    const double t = std::trunc(number);
    const bool isSigned = (measId & 0xF) % 2 == 0;
    const double bits = 8.0 * bytes;
    const double lo = isSigned ? -std::ldexp(1.0, static_cast<int>(bits) - 1) : 0.0;
    const double hi = isSigned ? std::ldexp(1.0, static_cast<int>(bits) - 1) - 1 : std::ldexp(1.0, static_cast<int>(bits)) - 1;
    if (t < lo || t > hi) return false;
    const int64_t v = static_cast<int64_t>(t);
    for (unsigned i = 0; i < bytes; ++i) value[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
    return true;
}

}  // namespace

size_t MeasTypeSize(uint16_t measId) { return kTypeSizes[measId & 0xF]; }

// out must hold MeasTypeSize bytes. Signed types 0, 2 and 4 get their most negative value. Types
// 13 and 14 repeat 80 08 00 across their 24 bytes, and type 11 holds five 0xF800 words.
void FillMeasNoValue(uint16_t measId, uint8_t* out) {
    const unsigned type = measId & 0xF;
    const size_t size = kTypeSizes[type];
    switch (type) {
    case 0: out[0] = 0x80; break;
    case 2: PutU16LE(out, 0x8000); break;
    case 4: PutU32LE(out, 0x80000000u); break;
    case 1: case 3: case 5: case 9: case 15: std::memset(out, 0xFF, size); break;
    case 11:
        for (size_t i = 0; i < 5; ++i) PutU16LE(out + 2 * i, 0xF800);
        break;
    case 13: case 14:
        for (size_t i = 0; i < size; i += 3) {
            out[i] = 0x80;
            out[i + 1] = 0x08;
            out[i + 2] = 0x00;
        }
        break;
    default: std::memset(out, 0, size); break;
    }
}

// Clears the instance nibble, so 0x5013 and 0x5003 are the same kind.
uint16_t MeasValueKind(uint16_t measId) { return In(kFullKeyMeasIds, measId) ? measId : (measId & 0xFF0F); }

// Values of 0x800 and above are negative: 0xFFF gives -1 and 0x800 gives -2048.
int16_t PackedValue12(const uint8_t* bytes, unsigned k) {
    const unsigned v = Unpacked12(bytes, k);
    return static_cast<int16_t>(v >= 0x800 ? static_cast<int>(v) - 0x1000 : static_cast<int>(v));
}

// A MUX kind with an instance of 4 or more falls through to the receiver.
uint32_t MeasValueSender(uint16_t measId) {
    const uint16_t kind = MeasValueKind(measId);
    if (In(kTransmitterKinds, kind)) return MEAS_SENDER_TX;
    const unsigned instance = (measId >> 4) & 0xF;
    if (In(kCurrentDataMux, kind) && instance < 4) return MeasSenderOfBoard(static_cast<int>(instance));
    return MEAS_SENDER_RX;
}

MeasValueTable::MeasValueTable() = default;
MeasValueTable::~MeasValueTable() = default;

std::string MeasValueTable::Phrase(int id) const { return m_phrase ? m_phrase(id) : std::string("[no translation]"); }

// The rows are reset before the buffer is replaced, so no row keeps a pointer into the old buffer.
// A missing option, or no option function at all, reads as 0.
void MeasValueTable::BuildMeasValueTable(const OptionIntFn& option) {
    for (MeasValueRow& row : m_MeasValues) row = MeasValueRow{};
    m_pMeasValueBuffer = std::make_unique<uint8_t[]>(kMeasBufferSize);
    uint8_t* const end = m_pMeasValueBuffer.get() + kMeasBufferSize;
    uint8_t* cursor = m_pMeasValueBuffer.get();

    auto readOption = [&](const char* field, uint16_t id) {
        int value = 0;
        return option && option(MeasValueOptionKey(id >> 4, field), value) ? static_cast<uint32_t>(value) : 0u;
    };

    // A MEASID whose slice does not fit is traced and skipped. Its row keeps a null Value, which
    // the Store functions then ignore.
    for (uint16_t id : kCurrentDataFix) {
        const size_t size = MeasTypeSize(id);
        if (cursor + size >= end) {
            Trace("Failed to allocate memory for MEASID: %04X", id);
            continue;
        }
        MeasValueRow& row = *Row(id);
        row.Value = cursor;
        cursor += size;
        row.MEASID = id;
        FillMeasNoValue(id, row.Value);
        row.NamePhrase = readOption("name", id);
        row.Format = readOption("format", id);
        row.Log = readOption("log", id);
        // Each MUX instance copies the base row's name, format and log options, but gets its own
        // slice and cleared flags. For example, 0x5003 gives 0x5013, 0x5023 and 0x5033.
        if (!In(kCurrentDataMux, id)) continue;
        for (unsigned k = 1; k <= 3; ++k) {
            const uint16_t id2 = static_cast<uint16_t>((id & 0xFF0F) | (k << 4));
            if (cursor + size >= end) {
                Trace("Failed to allocate memory for MEASID: %04X", id2);
                continue;
            }
            MeasValueRow& instance = *Row(id2);
            instance = row;
            instance.MEASID = id2;
            instance.Value = cursor;
            instance.Present = 0;
            instance.Received = 0;
            FillMeasNoValue(id2, instance.Value);
            cursor += size;
        }
    }
}

// Present is set when the stored bytes differ from the type's no-value pattern. noValue has room
// for 24 bytes, the largest type size.
void MeasValueTable::StoreMeasValue(uint16_t measId, const uint8_t* bytes, size_t available) {
    MeasValueRow& row = *Row(measId);
    if (!row.Value || !m_pMeasValueBuffer) return;
    // The received type decides the size, and one value may span the slots of neighbouring
    // rows (0xE80B); it must still end inside the buffer and inside what was received.
    const size_t room = static_cast<size_t>(m_pMeasValueBuffer.get() + kMeasBufferSize - row.Value);
    const size_t size = std::min({MeasTypeSize(measId), room, available});
    std::memcpy(row.Value, bytes, size);
    uint8_t noValue[24];
    FillMeasNoValue(measId, noValue);
    row.Present = std::memcmp(row.Value, noValue, size) != 0;
    row.Received = 1;
}

// Copies count bytes, cut at the buffer's end, without checking them against the no-value pattern.
// Present is only ever set here, never cleared.
void MeasValueTable::StoreMeasValueRaw(uint16_t measId, const uint8_t* bytes, size_t count, bool setPresent) {
    MeasValueRow& row = *Row(measId);
    if (!row.Value || !m_pMeasValueBuffer) return;
    const size_t room = static_cast<size_t>(m_pMeasValueBuffer.get() + kMeasBufferSize - row.Value);
    std::memcpy(row.Value, bytes, std::min(count, room));
    if (setPresent) row.Present = 1;
    row.Received = 1;
}

// Received is set only when present is true; clearing Present leaves Received as it was.
void MeasValueTable::SetMeasValuePresent(uint16_t measId, bool present) {
    MeasValueRow& row = *Row(measId);
    row.Present = present;
    if (present) row.Received = 1;
}

// senders is a bitmask of MeasValueSender results. Rows that were neither present nor received are
// skipped, and the result tells whether any row was reset.
bool MeasValueTable::ForgetValues(uint32_t senders) {
    if (senders == 0) return false;
    bool any = false;
    for (MeasValueRow& row : m_MeasValues) {
        if (!(row.Present || row.Received) || !(MeasValueSender(static_cast<uint16_t>(row.MEASID)) & senders)) continue;
        row.Present = 0;
        row.Received = 0;
        if (row.Value) FillMeasNoValue(static_cast<uint16_t>(row.MEASID), row.Value);
        any = true;
    }
    return any;
}

// The name phrase is used as a format with the instance plus one, so instance 0 shows as 1.
void MeasValueTable::GetMeasValueName(uint16_t measId, std::string& out) const {
    out = Format(Phrase(static_cast<int>(Row(measId)->NamePhrase)), static_cast<int>(((measId >> 4) & 0xF) + 1));
}

// rowOut is filled even when the value is absent; the text is then empty and the result false.
bool MeasValueTable::GetMeasValueText(uint16_t measId, std::string& out, MeasValueRow** rowOut) {
    MeasValueRow* row = Row(measId);
    if (rowOut) *rowOut = row;
    if (row->Present && row->Value) FormatMeasValue(measId, row->Value, out, nullptr);
    else out.clear();
    return row->Present;
}

// Unless the decimal separator is a comma, the semicolons between fields become commas.
std::string ListPositionFields(std::string text) {
    if (UiDecimalSeparator() != ',') std::replace(text.begin(), text.end(), ';', ',');
    return text;
}

// Scales raw bytes by kind: 0x5003 with raw 12600 gives 12.6, and 0x4402 with raw -35 gives -3.5.
// Unknown kinds give 0.
double MeasValueAsDouble(uint16_t measId, const uint8_t* v) {
    switch (MeasValueKind(measId)) {
    case 0x4003: case 0x5003: case 0x5103: case 0x5403: case 0x5C03: case 0x6403: case 0x6C03: case 0x7403:
    case 0xE603: case 0xE703: case 0xFE03: case 0xFF03:
        return GetU16LE(v) / 1000.0;
    case 0x5203: case 0xEB53: case 0xFD03: return GetU16LE(v) / 100.0;
    case 0x4103: case 0x4603: case 0x5B03: case 0xE003: case 0xE103: return GetU16LE(v) / 10.0;
    case 0x4203: case 0x5303: case 0x6603: case 0x6703: return GetU16LE(v);
    case 0x4402: case 0x5502: case 0x5D02: case 0x6502: case 0x6D02: case 0x7502: case 0x7E02: case 0xEB42:
        return I16(v) / 10.0;
    case 0x4502: return I16(v) * 0.005;
    case 0xE802: case 0xE812: case 0xE822: case 0xE832: case 0xE842: return I16(v) * 0.09765625;
    case 0xEB33: return GetU16LE(v) * 1.85539787 / 10;
    case 0x4304: case 0xDF04: return I32(v) / 10.0;
    case 0xEB14: case 0xEB24: return I32(v) / 6000000.0;
    case 0x6305: case 0xE905: case 0xEA05: case 0xF005: case 0xF205: return GetU32LE(v);
    case 0x7C01: case 0x7D01: case 0xE501: case 0xEB61: case 0xEC01: case 0xED01: case 0xF101: case 0xF301:
    case 0xF800: case 0xF900:
        return v[0];
    case 0xEE00: case 0xEF00: return static_cast<int8_t>(v[0]);
    case 0xFA01: case 0xFB01: return static_cast<int8_t>(v[0]) / 2.0 - 72;
    case 0xE203: case 0xE303: return StateNumber(v);
    default: return 0.0;
    }
}

double MeasValueTable::GetMeasValueAsDouble(uint16_t measId, const uint8_t* v) const {
    return MeasValueAsDouble(measId, v);
}

// Most kinds print d through the row's format phrase. The cases below first replace that phrase
// with text built here, and the result is still passed through Format with d.
void MeasValueTable::FormatMeasValue(uint16_t measId, const uint8_t* v, std::string& out, double* number) const {
    const MeasValueRow* row = Row(measId);
    std::string fmt = Phrase(static_cast<int>(row->Format));
    const double d = GetMeasValueAsDouble(measId, v);
    switch (MeasValueKind(measId)) {
    // States 1..5 pick phrases 101012..101016, and an absent value picks 101011.
    case 0xE203:
    case 0xE303: {
        const unsigned state = StateNumber(v);
        if (!row->Present) fmt = Phrase(101011);
        else if (state >= 1 && state <= 5) fmt = Phrase(101011 + static_cast<int>(state));
        else fmt = Format("??? (%d)", static_cast<int>(state));
        break;
    }
    case 0x7909:
    case 0x7A09:
    case 0x7B09: {
        // At most 14 cells are shown. Each cell's 12-bit value is in hundredths, so 420 shows as
        // 4.20 V.
        const unsigned count = std::min<unsigned>(v[0], 14);
        fmt = Format("%5.02lf V;  ", GetU16LE(v + 1) / 1000.0);
        for (unsigned i = 0; i < count; ++i)
            fmt += Format("%2d: %5.02lf V%s", static_cast<int>(i + 1), Unpacked12(v + 3, i) / 100.0,
                          i + 1 < count ? ";  " : "");
        break;
    }
    case 0x7C01: fmt = Format("%d", v[0] & 1); break;
    case 0x7D01: fmt = Format("%d %d %d", (v[0] >> 2) & 1, (v[0] >> 1) & 1, v[0] & 1); break;
    // d is taken as seconds and shown as local time with the format phrase. The text is empty when
    // the phrase is empty or the result exceeds 128 characters.
    case 0xE905:
    case 0xEA05: {
        const std::time_t t = static_cast<std::time_t>(d);
        std::tm local{};
        char text[129] = "";
        if (localtime_r(&t, &local) && !fmt.empty()) {
            if (std::strftime(text, sizeof text, fmt.c_str(), &local) == 0) text[0] = 0;
        }
        fmt = text;
        break;
    }
    case 0xEB0A:
    // Bit 15 of the speed word must be set, or a placeholder is shown. The sign of each coordinate
    // picks its phrase, and the magnitude is divided by 6000000.
    case 0xEB0C: {
        const uint16_t speed = GetU16LE(v + 8);
        if (!(speed & 0x8000)) {
            fmt = "   ---   ";
            break;
        }
        const int32_t first = I32(v), second = I32(v + 4);
        fmt = Format(fmt, std::fabs(first / 6000000.0), Phrase(first >= 0 ? 20040 : 20041),
                     std::fabs(second / 6000000.0), Phrase(second >= 0 ? 20042 : 20043), I16(v + 10) / 10.0,
                     (speed & 0x7FFF) * 1.85539787 / 10, GetU16LE(v + 12) / 100.0);
        fmt = ListPositionFields(std::move(fmt));
        break;
    }
    default: break;
    }
    out = Format(fmt, d);
    if (number) *number = d;
}

// Switches on the exact MEASID, not its kind. scaled reads the number as typed, multiplies it and
// stores it in the given width, so for 0x5003 "1,5" with a ',' separator stores 1500 in 2 bytes. A
// number that does not fit gives OutOfRange. When replace is set, dots left in text become the
// separator.
bool MeasValueTable::ParseMeasValue(uint16_t measId, std::string& text, uint8_t* value, TypedNumber* read) const {
    if (read) *read = TypedNumber::NotANumber;
    const char separator = UiDecimalSeparator();
    auto scaled = [&](double factor, unsigned bytes, bool replace) {
        double number = 0;
        // Read as typed: "1.000" is a thousand to a German reader, not 1,000.
        TypedNumber result = ReadTypedNumber(text, number, separator, FormatUnit(Phrase(int(Row(measId)->Format))));
        if (replace) std::replace(text.begin(), text.end(), '.', separator);
        if (result == TypedNumber::Taken && !StoreInteger(measId, number * factor, bytes, value))
            result = TypedNumber::OutOfRange;
        if (read) *read = result;
        return result == TypedNumber::Taken;
    };
    switch (measId) {
    case 0x5003: case 0x5103: case 0x5403: case 0x5C03: case 0x6403: case 0x6C03: case 0x7403: case 0xE603:
    case 0xE703: case 0xFE03: case 0xFF03: case 0xFF13:
        return scaled(1000, 2, true);
    case 0x5203: case 0xEB53: case 0xFD03: return scaled(100, 2, true);
    case 0x4103: case 0x4603: case 0x5502: case 0x5D02: case 0x6502: case 0x6D02: case 0x7502: case 0x7E02:
    case 0xE003: case 0xE103: case 0xEB42:
        return scaled(10, 2, true);
    case 0x4203: case 0x5303: case 0x6603: case 0x6703: return scaled(1, 2, true);
    case 0xE802: case 0xE812: case 0xE822: case 0xE832: case 0xE842: return scaled(1024.0 / 100, 2, true);
    case 0x4304: case 0xDF04: return scaled(10, 4, true);
    case 0xEB14: case 0xEB24: return scaled(6000000, 4, true);
    case 0x6305: case 0xF005: case 0xF205: return scaled(1, 4, false);
    case 0xE501: case 0xEB61: case 0xEC01: case 0xED01: case 0xEE00: case 0xEF00: case 0xF101: case 0xF301:
    case 0xF800: case 0xF810: case 0xF900: case 0xF910:
        return scaled(1, 1, true);
    // Only the lowest bit is kept, so "3" stores 1.
    case 0x7C01: {
        const char* p = text.c_str();
        unsigned n = 0;
        if (!ScanUnsigned(p, n)) return false;
        value[0] = n & 1;
        if (read) *read = TypedNumber::Taken;
        return true;
    }
    // The three numbers become bits 2, 1 and 0, so "1 0 1" stores 5.
    case 0x7D01: {
        const char* p = text.c_str();
        unsigned a = 0, b = 0, c = 0;
        if (!ScanUnsigned(p, a) || !ScanUnsigned(p, b) || !ScanUnsigned(p, c)) return false;
        value[0] = static_cast<uint8_t>(((a & 1) << 2) | ((b & 1) << 1) | (c & 1));
        if (read) *read = TypedNumber::Taken;
        return true;
    }
    default: return false;
    }
}

// Gives 0 when the value is absent or k is outside 0..15.
int16_t MeasValueTable::LivePacked(uint16_t measId, unsigned k) const {
    const MeasValueRow* row = Row(measId);
    if (!row->Present || !row->Value || k >= 16) return 0;
    return PackedValue12(row->Value, k);
}

int16_t MeasValueTable::GetLiveServoValue(int32_t output) const {
    if (output < 0 || output >= 32) return 0;
    // Outputs 0..15 come from 0xF50E, and outputs 16..31 come from 0xF40E at index output - 16.
    return output < 16 ? LivePacked(0xF50E, static_cast<unsigned>(output)) : LivePacked(0xF40E, static_cast<unsigned>(output - 16));
}

int16_t MeasValueTable::GetLiveChannelValue(int32_t channel) const {
    if (channel < 0 || channel >= 16) return 0;
    return LivePacked(0xF70D, static_cast<unsigned>(channel));
}

int16_t MeasValueTable::GetLiveGyroValue(int32_t gyro, int32_t index) const {
    const MeasValueRow* row = Row(0xF60D);
    if (!row->Present || !row->Value || index < 0 || index >= 8) return 0;
    // The low bit of gyro picks the first or second 12-byte half, which holds eight 12-bit values.
    return PackedValue12(row->Value + 12 * (gyro & 1), static_cast<unsigned>(index));
}

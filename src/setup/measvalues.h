// The measurement-value table: one row per MEASID index (the upper 12 bits), each with a
// storage slot in one shared buffer, its present flag and its display options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/typednumber.h"

struct MeasValueRow {
    uint32_t MEASID = 0;       // 0 for a row that was never built
    uint8_t* Value = nullptr;  // slot in the shared buffer
    uint8_t Present = 0;
    // A value of the sender's present connection has come (present or not): pages show
    // nothing of a row that has not, so that no value of a device before is taken for one of
    // the device now there.
    uint8_t Received = 0;
    uint32_t NamePhrase = 0;
    uint32_t Format = 0;
    uint32_t Log = 0;
};

constexpr size_t kMeasRows = 4096;
constexpr size_t kMeasBufferSize = 0x18000;

// Size in bytes of a value of the MEASID's type nibble.
size_t MeasTypeSize(uint16_t measId);
// Bytes of the type's no-value pattern (as many as MeasTypeSize) written to out.
void FillMeasNoValue(uint16_t measId, uint8_t* out);
// The kind of a MEASID: the board instance (bits 7..4) cleared, except for the ids whose
// low nibbles belong to the kind.
uint16_t MeasValueKind(uint16_t measId);
// Signed 12-bit value k of a packed array (types 13 and 14).
int16_t PackedValue12(const uint8_t* bytes, unsigned k);
// The value as a number, by its kind; kinds without a conversion give 0.0. The bytes are
// not tested for the no-value pattern.
double MeasValueAsDouble(uint16_t measId, const uint8_t* value);
// A formatted position whose phrase keeps its fields apart with ";": listed with "," where
// numbers have a decimal point, left with ";" where they have a decimal comma.
std::string ListPositionFields(std::string text);

// The devices that send measurement values, as bits of a mask: the values of a device that
// is lost go absent with it.
enum MeasSender : uint32_t {
    MEAS_SENDER_TX = 1u << 0,   // the transmitter: its own supply, radio, status and time
    MEAS_SENDER_RX = 1u << 1,   // the receiver, with the sensors and GPS behind it
    MEAS_SENDER_MUX = 1u << 2,  // MUX board 0; board b is MEAS_SENDER_MUX << b
};
constexpr uint32_t kMeasSenderAllMux = 0xFu * MEAS_SENDER_MUX;
constexpr uint32_t MeasSenderOfBoard(int board) { return MEAS_SENDER_MUX << board; }
// The device that sends a value, one bit of MeasSender: a MUX value belongs to the board of
// its instance (bits 7..4).
uint32_t MeasValueSender(uint16_t measId);

class MeasValueTable {
public:
    using PhraseFn = std::function<std::string(int)>;
    // Integer option by key; returns false when the key is absent.
    using OptionIntFn = std::function<bool(const std::string& key, int& value)>;

    MeasValueTable();
    ~MeasValueTable();

    // The phrase lookup used for names, formats and state texts.
    void SetPhraseSource(PhraseFn phrase) { m_phrase = std::move(phrase); }

    void BuildMeasValueTable(const OptionIntFn& option);
    // Stores one value whose bytes are laid out as the MEASID's type. available bounds what
    // may be read from bytes; the copy never runs past the end of the shared buffer.
    void StoreMeasValue(uint16_t measId, const uint8_t* bytes, size_t available = SIZE_MAX);
    // Writes a value and sets the present flag without comparing with the no-value pattern.
    void StoreMeasValueRaw(uint16_t measId, const uint8_t* bytes, size_t count, bool setPresent);
    void SetMeasValuePresent(uint16_t measId, bool present);
    // The connection of senders (MeasSender bits) has ended, or their device was replaced:
    // each of their values is absent, not received and holds its no-value pattern until the
    // next value arrives. True when one was present or received.
    bool ForgetValues(uint32_t senders);

    MeasValueRow* Row(uint16_t measId) { return &m_MeasValues[measId >> 4]; }
    const MeasValueRow* Row(uint16_t measId) const { return &m_MeasValues[measId >> 4]; }

    void GetMeasValueName(uint16_t measId, std::string& out) const;
    bool GetMeasValueText(uint16_t measId, std::string& out, MeasValueRow** row = nullptr);
    void FormatMeasValue(uint16_t measId, const uint8_t* value, std::string& out, double* number = nullptr) const;
    double GetMeasValueAsDouble(uint16_t measId, const uint8_t* value) const;
    // text is changed in place ("." becomes the decimal separator the user sees) and read as
    // one typed number (ReadTypedNumber), which may keep the unit of the value's format; value
    // receives the raw bytes. Numbers outside the stored width are refused. Why a number was
    // refused goes to read.
    bool ParseMeasValue(uint16_t measId, std::string& text, uint8_t* value, TypedNumber* read = nullptr) const;

    int16_t GetLiveServoValue(int32_t output) const;
    int16_t GetLiveChannelValue(int32_t channel) const;
    int16_t GetLiveGyroValue(int32_t gyro, int32_t index) const;

    MeasValueRow m_MeasValues[kMeasRows];
    std::unique_ptr<uint8_t[]> m_pMeasValueBuffer;

private:
    std::string Phrase(int id) const;
    int16_t LivePacked(uint16_t measId, unsigned k) const;

    PhraseFn m_phrase;
};

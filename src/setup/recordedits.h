// The edits made to a copy of a device record: which of its fields changed, and to what. A
// write that waits carries these alone and lays them over what the device holds when it goes
// out, so that a read in between (a reset read back, another program's change) is never
// undone by the other, older values of the copy the edit was made on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct SetupData;
struct DynamicData;
struct HardwareInfo;
struct ProductionData;

// A field: bytes that belong together and are only ever taken whole (a u16 changed from 2 to
// 9 must not meet a fresh high byte).
struct RecordField {
    uint16_t Offset;
    uint16_t Size;
};

// The fields of the records that are edited: a setup image by its token table's rows, the
// dynamic data by its members; hardware and production blocks are one field.
template <typename T>
std::span<const RecordField> RecordFieldsOf();
template <>
std::span<const RecordField> RecordFieldsOf<SetupData>();
template <>
std::span<const RecordField> RecordFieldsOf<DynamicData>();
template <>
std::span<const RecordField> RecordFieldsOf<HardwareInfo>();
template <>
std::span<const RecordField> RecordFieldsOf<ProductionData>();

class RecordEdits {
public:
    RecordEdits(std::span<const RecordField> fields, size_t size);

    // Takes every field in which edited differs from base, with edited's bytes. A field that
    // did not change keeps an edit taken before.
    void Take(const void* base, const void* edited);
    // The same, with base = current with these edits laid over it.
    void TakeOver(const void* current, const void* edited);
    // Lays the edits over image.
    void ApplyTo(void* image) const;
    // Drops the edits that sent carried; one changed again since sent was made stays.
    void ForgetSent(const void* sent);
    void Clear();
    bool Empty() const { return m_Count == 0; }

private:
    bool Same(size_t field, const void* image) const;
    // Takes field i of edited when it differs from base.
    void TakeField(size_t i, const uint8_t* base, const uint8_t* edited);

    std::span<const RecordField> m_Fields;
    std::vector<uint8_t> m_Values;  // the edited fields' bytes at their offsets
    std::vector<uint8_t> m_Edited;  // per field
    size_t m_Count = 0;
};

template <typename T>
class PendingEdits : public RecordEdits {
public:
    PendingEdits() : RecordEdits(RecordFieldsOf<T>(), sizeof(T)) {}
    void Take(const T& base, const T& edited) { RecordEdits::Take(&base, &edited); }
    void TakeOver(const T& current, const T& edited) { RecordEdits::TakeOver(&current, &edited); }
    void ApplyTo(T& image) const { RecordEdits::ApplyTo(&image); }
    void ForgetSent(const T& sent) { RecordEdits::ForgetSent(&sent); }
};

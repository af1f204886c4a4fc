/*
 * Records which fields of a device record's byte image were edited and the edited bytes, so a
 * pending write can be laid over a fresher image. The field tables come from the RecordFieldsOf
 * specialisations: setup images by token-table rows, dynamic data by member, hardware and
 * production blocks as one field. Take and TakeOver copy changed fields into m_Values, set their
 * m_Edited flag and count them. ApplyTo writes the flagged fields over an image, and ForgetSent
 * clears flags whose values a sent image already holds.
 */
#include "setup/recordedits.h"

#include <algorithm>
#include <cstring>

#include "setup/devicerecords.h"
#include "setup/setupdata.h"
#include "setup/tokentable.h"

namespace {

template <typename T>
std::span<const RecordField> WholeRecord() {
    // One field from offset 0 covering the whole record; the assert keeps the size within Size's
    // uint16_t.
    static constexpr RecordField kWhole[] = {{0, static_cast<uint16_t>(sizeof(T))}};
    static_assert(sizeof(T) <= UINT16_MAX);
    return kWhole;
}

}  // namespace

template <>
std::span<const RecordField> RecordFieldsOf<SetupData>() {
    // Built once on first call; the static vector outlives every span handed out.
    static const std::vector<RecordField> fields = [] {
        std::vector<RecordField> rows;
        for (const SetupTokenDescriptor& row : SetupTokenRows()) rows.push_back({row.Offset, row.Size});
        return rows;
    }();
    return fields;
}

template <>
std::span<const RecordField> RecordFieldsOf<DynamicData>() {
    static const std::vector<RecordField> fields = [] {
        std::vector<RecordField> members = {
            {offsetof(DynamicData, Signature), 2}, {offsetof(DynamicData, Size), 2},
            {offsetof(DynamicData, Version), 1},   {offsetof(DynamicData, FilterWord), 2},
            {offsetof(DynamicData, FilterByte), 2}, {offsetof(DynamicData, RxSerial), 8},
            {offsetof(DynamicData, TxSerial), 8},  {offsetof(DynamicData, Country), 1},
            {offsetof(DynamicData, ConDeviceType), 2}, {offsetof(DynamicData, ConFirmware), 2},
            {offsetof(DynamicData, Word62), 2}};
        // Each fail-safe value is its own 2-byte field, e.g. i = 3 sits at 25 + 6 = 31.
        for (uint16_t i = 0; i < 16; ++i)
            members.push_back({static_cast<uint16_t>(offsetof(DynamicData, FailSafeValues) + 2 * i), 2});
        return members;
    }();
    return fields;
}

template <>
std::span<const RecordField> RecordFieldsOf<HardwareInfo>() {
    return WholeRecord<HardwareInfo>();
}

template <>
std::span<const RecordField> RecordFieldsOf<ProductionData>() {
    return WholeRecord<ProductionData>();
}

RecordEdits::RecordEdits(std::span<const RecordField> fields, size_t size)
    : m_Fields(fields), m_Values(size), m_Edited(fields.size()) {}

bool RecordEdits::Same(size_t field, const void* image) const {
    const RecordField& f = m_Fields[field];
    return std::memcmp(m_Values.data() + f.Offset, static_cast<const uint8_t*>(image) + f.Offset, f.Size) == 0;
}

void RecordEdits::TakeField(size_t i, const uint8_t* base, const uint8_t* edited) {
    const RecordField& f = m_Fields[i];
    if (std::memcmp(base + f.Offset, edited + f.Offset, f.Size) == 0) return;
    std::memcpy(m_Values.data() + f.Offset, edited + f.Offset, f.Size);
    // m_Count counts fields, not takes: retaking an edited field leaves it unchanged.
    if (!m_Edited[i]) {
        m_Edited[i] = 1;
        ++m_Count;
    }
}

void RecordEdits::Take(const void* base, const void* edited) {
    for (size_t i = 0; i < m_Fields.size(); ++i)
        TakeField(i, static_cast<const uint8_t*>(base), static_cast<const uint8_t*>(edited));
}

void RecordEdits::TakeOver(const void* current, const void* edited) {
    for (size_t i = 0; i < m_Fields.size(); ++i)
        TakeField(i, m_Edited[i] ? m_Values.data() : static_cast<const uint8_t*>(current),
                  static_cast<const uint8_t*>(edited));
}

void RecordEdits::ApplyTo(void* image) const {
    // Skips the field walk when nothing was edited.
    if (m_Count == 0) return;
    auto* out = static_cast<uint8_t*>(image);
    for (size_t i = 0; i < m_Fields.size(); ++i) {
        if (m_Edited[i]) std::memcpy(out + m_Fields[i].Offset, m_Values.data() + m_Fields[i].Offset, m_Fields[i].Size);
    }
}

void RecordEdits::ForgetSent(const void* sent) {
    for (size_t i = 0; i < m_Fields.size() && m_Count > 0; ++i) {
        if (m_Edited[i] && Same(i, sent)) {
            m_Edited[i] = 0;
            --m_Count;
        }
    }
}

void RecordEdits::Clear() {
    // The old bytes in m_Values stay but are ignored once their flags are clear.
    std::fill(m_Edited.begin(), m_Edited.end(), uint8_t{0});
    m_Count = 0;
}

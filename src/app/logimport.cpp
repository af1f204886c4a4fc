// The configuration import: a navigation log's header becomes the open model, as if its
// receiver had been read.
#include <algorithm>
#include <cstring>

#include "app/vorlantaapp.h"
#include "nav/navfile.h"
#include "platform/bytes.h"
#include "platform/trace.h"
#include "setup/crc16.h"
#include "setup/defaultsetup.h"
#include "setup/tokentable.h"

RxTypeRecord* CVorlantaApp::FindImportType(const NavLogHeader& header) {
    if (!header.Hardwaredata.Present || !header.ProductionData.Present || !header.DynamicData.Present ||
        !header.SetupData.Present || header.TokenCount() == 0)
        return nullptr;
    const uint16_t deviceType = GetU16LE(header.Hardwaredata.Data + 8 + offsetof(HardwareInfo, DeviceType));
    for (RxTypeRecord& row : m_RxTypes)
        if (row.Valid && row.Hardware.DeviceType == deviceType) return &row;
    return nullptr;
}

void CVorlantaApp::ImportLogConfiguration(const NavLogHeader& header, RxTypeRecord& type) {
    m_strModelPath = Phrase(13100);
    m_RxSetupDataSaved = DefSetupdata();
    m_TxSetupDataSaved = DefSetupdata();
    const int32_t offset = LocalUtcOffset();
    m_RxSetupDataSaved.LocalTimeOffset = offset;
    m_TxSetupDataSaved.LocalTimeOffset = offset;

    m_pRxType = &type;
    ReadHardwareInfo(header.Hardwaredata.Data + 8, sizeof(HardwareInfo), m_RxHardwareInfo);
    UpdateRxHardwareFlags();
    m_TxHardwareInfo = m_TxTypes[0].Hardware;
    m_bModelOpen = 1;
    m_bModified = 0;

    std::memcpy(&m_RxDynamicData, header.DynamicData.Data + 8, sizeof m_RxDynamicData);
    ReadProductionData(header.ProductionData.Data + 8, sizeof(ProductionData), m_RxProductionData);
    m_TxDynamicData = DefaultDynamicData();
    // The saved copies follow, or the pages' first refresh would mark the new model modified.
    m_RxDynamicDataSaved = m_RxDynamicData;
    m_TxDynamicDataSaved = m_TxDynamicData;

    m_RxSetupData = m_RxSetupDataSaved;
    m_TxSetupData = m_TxSetupDataSaved;

    const size_t count = header.TokenCount();
    for (size_t i = 0; i < count; ++i) {
        uint8_t record[kTokenSlotSize];
        std::memcpy(record, &header.Tokens[i], sizeof record);
        // Records filled from a live device carry no length: their CRC would run past the slot.
        const size_t length = GetU16LE(record + 4);
        if (length < kTokenHeaderSize || length > kTokenSlotSize) continue;
        if (CalcCrc16(record + 2, static_cast<uint32_t>(length - 2)) != GetU16LE(record)) continue;
        const uint16_t id = GetU16LE(record + 2);
        const SetupTokenDescriptor* row = FindSetupToken(id);
        if (!row) continue;
        Trace("got token 0x%04x, offset=0x%04x, size=%i\n", id, row->Offset, row->Size);
        // A short record is copied as far as it reaches; the rest keeps the default image.
        uint8_t data[kMaxTokenSize];
        TakeTokenData(m_RxSetupData, id, data);
        std::memcpy(data, record + kTokenHeaderSize, std::min<size_t>(row->Size, length - kTokenHeaderSize));
        PutTokenData(m_RxSetupData, id, data);
    }
    // The logged time offset is the zone and season of the flight; the model keeps this PC's,
    // as the receiver page sets it at every refresh, which would otherwise mark the model modified.
    m_RxSetupData.LocalTimeOffset = offset;

    CheckSetupdata();
    m_RxSetupDataSaved = m_RxSetupData;
    CheckTxSetupdata();
    m_TxSetupDataSaved = m_TxSetupData;
    UpdateTitle();
    OnRxSetupChanged();
    OnTxSetupChanged();
}

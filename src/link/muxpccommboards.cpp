// The commands of a MUX board and the transfer of its setup as token records.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "link/muxpccomm.h"
#include "platform/bytes.h"
#include "platform/trace.h"
#include "setup/crc16.h"
#include "setup/defaultsetup.h"
#include "setup/tokens.h"
#include "setup/tokentable.h"

namespace {

// Reply time-outs in milliseconds, handed to TxRxFrame: the short one for queries and plain
// commands, the long one for block and token writes and the factory reset, and the longest for
// token reads.
constexpr uint32_t kShortReply = 250;
constexpr uint32_t kLongReply = 750;
constexpr uint32_t kTokenReadReply = 3000;
// Attempts per request: production block writes and token transfers are resent on failure, and
// every other exchange goes out once.
constexpr int kProductionTries = 5;
constexpr int kTokenReadTries = 3;
constexpr int kTokenWriteTries = 4;
constexpr size_t kReadRoom = MAX_MUX_FRAME_DATA - 2;   // the reply's data less its leading word
constexpr size_t kWriteRoom = MAX_MUX_FRAME_DATA - 4;  // for records: what a board takes in one request
// Marks an id in the caller's list that is already placed in a request, or whose token has no
// size.
constexpr uint16_t kDoneId = 0xFFFF;

// The tokens of a MUX board, ascending.
constexpr uint16_t KnownToken[] = {0x0003, 0x0010, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                   0x2005, 0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015};

}  // namespace

// The hardware block is not consulted, so every board gets the same fourteen ids.
std::vector<uint16_t> CMUXPCComm::BuildTokenList(const MuxHardwareInfo*) {
    return std::vector<uint16_t>(std::begin(KnownToken), std::end(KnownToken));
}

uint16_t CMUXPCComm::GetTokenSize(uint16_t id) { return ::GetTokenSize(id); }
uint16_t CMUXPCComm::GetTokenWireLength(uint16_t id) { return ::GetTokenWireLength(id); }

// The request is built once and the same frame is resent on each attempt. A reply counts only if
// it carries the request's command and at least replyBytes of data, so callers may read that many
// bytes of m_ReplyFrame.Data without another check. Attempts end early once the link is stopping.
bool CMUXPCComm::Exchange(uint16_t cmd, uint8_t board, const uint8_t* data, size_t length, uint32_t timeoutMs,
                          int tries, size_t replyBytes) {
    if (length > MAX_MUX_FRAME_DATA) return false;
    BuildRequestFrame(cmd, static_cast<uint16_t>(length), ADDR_MUX, board);
    if (length > 0) std::memcpy(m_TxFrame.Data, data, length);
    for (int attempt = 0; attempt < tries && !Stopping(); ++attempt) {
        if (TxRxFrame(timeoutMs) && m_ReplyFrame.Cmd == cmd && FrameDataLength(m_ReplyFrame) >= replyBytes) return true;
    }
    return false;
}

bool CMUXPCComm::GetSystemInfo(uint8_t* count) {
    // The board count comes from the first board, whichever boards there are.
    if (Exchange(CMD_GET_SYSTEM_INFO, 0, nullptr, 0, kShortReply, 1, 1)) {
        *count = m_ReplyFrame.Data[0];
        return true;
    }
    Trace("System-Info: Error\n");
    return false;
}

// Needs four reply bytes: the firmware word at offset 0 and the bootloader word at offset 2, both
// little-endian. A null output pointer skips its value.
bool CMUXPCComm::GetVersion(uint8_t board, uint32_t* firmware, uint32_t* bootloader) {
    if (!Exchange(CMD_GET_VERSION, board, nullptr, 0, kShortReply, 1, 4)) return false;
    if (firmware) *firmware = GetU16LE(m_ReplyFrame.Data);
    if (bootloader) *bootloader = GetU16LE(m_ReplyFrame.Data + 2);
    return true;
}

// Parsing runs only after an exchange that returned at least a whole block of data, and both must
// succeed.
bool CMUXPCComm::GetHardwareInfo(uint8_t board, MuxHardwareInfo* out) {
    return Exchange(CMD_GET_HARDWARE_INFO, board, nullptr, 0, kShortReply, 1, sizeof(MuxHardwareInfo)) &&
           ReadMuxHardwareInfo(m_ReplyFrame.Data, FrameDataLength(m_ReplyFrame), *out);
}

// The block is serialized into a buffer of exactly its own size, the CRC is put into that buffer,
// and the result is parsed back. An empty reply is enough for success.
bool CMUXPCComm::SetHardwareInfo(uint8_t board, MuxHardwareInfo* block) {
    uint8_t data[sizeof(MuxHardwareInfo)];
    WriteMuxHardwareInfo(*block, data);
    AppendCrc16(data, sizeof data);
    ReadMuxHardwareInfo(data, sizeof data, *block);  // the caller's block carries the CRC sent
    return Exchange(CMD_SET_HARDWARE_INFO, board, data, sizeof data, kLongReply, 1, 0);
}

bool CMUXPCComm::GetProductionData(uint8_t board, MuxProductionData* out) {
    return Exchange(CMD_GET_PRODUCTION_DATA, board, nullptr, 0, kShortReply, 1, sizeof(MuxProductionData)) &&
           ReadMuxProductionData(m_ReplyFrame.Data, FrameDataLength(m_ReplyFrame), *out);
}

// Works as SetHardwareInfo does, but is resent up to kProductionTries times.
bool CMUXPCComm::SetProductionData(uint8_t board, MuxProductionData* block) {
    uint8_t data[sizeof(MuxProductionData)];
    WriteMuxProductionData(*block, data);
    AppendCrc16(data, sizeof data);
    ReadMuxProductionData(data, sizeof data, *block);
    return Exchange(CMD_SET_PRODUCTION_DATA, board, data, sizeof data, kLongReply, kProductionTries, 0);
}

bool CMUXPCComm::UpdateBoard(uint8_t board) {
    // The index is checked before the link mutex is taken, so an invalid board returns at once
    // instead of waiting for the worker's cycle.
    if (board >= MUX_BOARD_COUNT) return false;
    std::lock_guard lock(m_hMutex);
    return Exchange(CMD_UPDATE, board, nullptr, 0, kShortReply, 1, 0);
}

bool CMUXPCComm::RestoreFactoryDefaults(uint8_t board) {
    if (board >= MUX_BOARD_COUNT) return false;
    std::lock_guard lock(m_hMutex);
    const bool confirmed = Exchange(CMD_RESTORE_DEFAULTS, board, nullptr, 0, kLongReply, 1, 0);
    // Dropped even without a reply, which may only have come late: the user gave up these
    // edits with the settings they were made on. Still under the link mutex, so no write
    // pass can send them in between.
    std::lock_guard blocks(m_BlockMutex);
    // The block lock is taken inside the link mutex, the same order the worker uses.
    DropWrites((*m_Boards)[board]);
    return confirmed;
}

// ---- setup transfer ----

bool CMUXPCComm::ReadSetupData(uint8_t board, const MuxHardwareInfo* hw, ::SetupData* out) {
    // The ids are a local copy because ReadTokens overwrites entries with kDoneId as it requests
    // them.
    std::vector<uint16_t> ids = BuildTokenList(hw);
    std::vector<SetupToken> slots(ids.size());
    if (!ReadTokens(board, static_cast<uint32_t>(ids.size()), ids.data(), slots.data())) return false;
    // No curve preset goes under a board's tokens: a board has no curves.
    *out = DefSetupdata();
    for (const SetupToken& slot : slots) PlaceTokenSlot(slot, *out);
    return true;
}

bool CMUXPCComm::WriteSetupData(uint8_t board, const MuxHardwareInfo* hw, const ::SetupData* newImage,
                                const ::SetupData* oldImage, std::span<const uint16_t> resend) {
    std::vector<SetupToken> records = BuildChangedWireRecords(BuildTokenList(hw), *newImage, *oldImage, resend);
    // With no changed or resent token there is nothing to send, and that counts as success without
    // a frame.
    if (records.empty()) return true;
    return WriteTokens(board, static_cast<uint32_t>(records.size()), records.data());
}

bool CMUXPCComm::ReadTokens(uint8_t board, uint32_t count, uint16_t* ids, SetupToken* slots) {
    for (uint32_t i = 0; i < count; ++i) {
        // A token of size zero is marked done here so that it is never requested.
        if (GetTokenSize(ids[i]) == 0) ids[i] = kDoneId;
    }
    uint32_t filled = 0;
    for (;;) {
        BuildRequestFrame(CMD_READ_TOKENS, 2, ADDR_MUX, board);
        uint16_t requested[MAX_MUX_FRAME_DATA / 2];
        size_t n = 0;
        size_t room = kReadRoom;
        // First fit in list order: a token that does not fit waits for a later request.
        for (uint32_t i = 0; i < count && 2 * n + 2 < MAX_MUX_FRAME_DATA; ++i) {
            const uint16_t wire = GetTokenWireLength(ids[i]);
            if (wire == 0 || wire > room) continue;
            room -= wire;
            requested[n] = ids[i];
            PutU16LE(m_TxFrame.Data + 2 + 2 * n, ids[i]);
            m_TxFrame.Length = static_cast<uint16_t>(m_TxFrame.Length + 2);
            ++n;
            ids[i] = kDoneId;
        }
        // No id was left to request, so every token has been read.
        if (n == 0) return true;
        PutU16LE(m_TxFrame.Data, static_cast<uint16_t>(n));

        bool ok = false;
        size_t taken = 0;
        // Caps the records taken from one reply so that filled never passes count, which is the
        // size of slots.
        const size_t maxTaken = std::min<size_t>(n, count - filled);
        for (int attempt = 0; attempt < kTokenReadTries && !Stopping(); ++attempt) {
            const bool result = TxRxFrame(kTokenReadReply);
            if (result && m_ReplyFrame.Cmd == CMD_READ_TOKENS) {
                // Walked by the records' own lengths, never past the reply's data.
                const size_t length = FrameDataLength(m_ReplyFrame);
                taken = length >= 2 ? SplitWireTokenRecords(m_ReplyFrame.Data + 2, length - 2, slots + filled, maxTaken) : 0;
                // A reply that came late for an earlier request carries other tokens.
                ok = true;
                // ok holds when each parsed record carries the id requested at the same position.
                // Otherwise those slots are cleared and the same request is sent again.
                for (size_t k = 0; k < taken; ++k) ok = ok && slots[filled + k].ID == requested[k];
                if (ok) break;
                std::memset(slots + filled, 0, taken * sizeof(SetupToken));
                taken = 0;
            }
            Trace("muxTxRxResult: %d, Cmd: %04X, expected: %04X\n", result ? 1 : 0, unsigned{m_ReplyFrame.Cmd},
                  unsigned{CMD_READ_TOKENS});
        }
        if (!ok) {
            Trace("muxtoken read error\n");
            return false;
        }
        if (TraceEnabled()) {
            std::string line;
            for (size_t k = 0; k < taken; ++k) {
                char item[24];
                std::snprintf(item, sizeof item, " %04x/%04x ,", unsigned{requested[k]}, unsigned{slots[filled + k].ID});
                line += item;
            }
            Trace("muxToken received: %s\n", line.c_str());
        }
        // The next round fills the slots after those just taken.
        filled += static_cast<uint32_t>(taken);
    }
}

bool CMUXPCComm::WriteTokens(uint8_t board, uint32_t count, SetupToken* records) {
    for (;;) {
        BuildRequestFrame(CMD_WRITE_TOKENS, 2, ADDR_MUX, board);
        size_t used = 0;
        const uint16_t n = PackWireRecords(records, count, m_TxFrame.Data + 2, kWriteRoom, used);
        // A round that packs nothing ends the write as a success.
        if (n == 0) return true;
        m_TxFrame.Length = static_cast<uint16_t>(MUX_FRAME_OVERHEAD + 2 + used);
        PutU16LE(m_TxFrame.Data, n);
        // Splitting the packed bytes back gives exactly the records this frame carries, which is
        // what the bookkeeping below needs.
        std::vector<SetupToken> carried(n);
        carried.resize(SplitWireTokenRecords(m_TxFrame.Data + 2, used, carried.data(), n));
        MuxBoardSlot& slot = (*m_Boards)[board];
        {
            std::lock_guard lock(m_BlockMutex);
            // The records are noted as sent before the exchange, so a failed write leaves them
            // unacknowledged for the next write pass. The block lock covers only the note, so the
            // GUI thread is not held for the reply time.
            NoteTokensSent(slot.Unacknowledged, carried.data(), carried.size());
        }

        bool ok = false;
        for (int attempt = 0; attempt < kTokenWriteTries && !Stopping() && !ok; ++attempt)
            ok = TxRxFrame(kLongReply) && m_ReplyFrame.Cmd == CMD_WRITE_TOKENS;
        if (!ok) {
            Trace("token write error\n");
            return false;
        }
        Trace("Token stored: Cnt=%i, Size=%i\n", int{n}, static_cast<int>(used));
        std::lock_guard lock(m_BlockMutex);
        // Settling happens batch by batch, so if a later round fails, the batches already
        // acknowledged stay in Current and out of the unacknowledged list.
        NoteTokensAcknowledged(slot.Unacknowledged, carried.data(), carried.size(), slot.Current.SetupData);
    }
}

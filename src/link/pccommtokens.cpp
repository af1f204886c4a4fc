// Setup transfer as token records: the whole image read in batches that fit one reply,
// only the changed tokens written.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "link/pccomm.h"
#include "platform/bytes.h"
#include "platform/messages.h"
#include "platform/trace.h"
#include "setup/defaultsetup.h"
#include "setup/tokentable.h"

namespace {

constexpr size_t kReadBudget = MAX_FRAME_DATA - 2;   // the reply's data less its leading word
constexpr size_t kWriteBudget = MAX_FRAME_DATA - 4;  // the request's data less count and flag
constexpr size_t kMaxReadIds = (MAX_FRAME_DATA - 2) / 2;
constexpr uint32_t kTryTimeouts[] = {2500, 2000, 1500, 1000, 500};
constexpr uint16_t kDoneId = 0xFFFF;
constexpr int kMaxStaleReplies = 4;  // late replies passed over within one try

bool ListForAddress(uint8_t dest, const HardwareInfo& hw, std::vector<uint16_t>& ids) {
    if (dest == ADDR_RX) ids = BuildRxTokenList(hw);
    else if (dest == ADDR_TX) ids = BuildTxTokenList(hw);
    else return false;
    return true;
}

}  // namespace

void CPCComm::PostTransferProgress(uint16_t percent) { Post(WM_COMM_PROGRESS, percent, 0); }

bool CPCComm::ReadSetupData(uint8_t dest, const HardwareInfo* hw, SetupData* out) {
    std::vector<uint16_t> ids;
    if (!ListForAddress(dest, *hw, ids)) return false;
    std::vector<SetupToken> slots(ids.size());
    if (!ReadTokens(dest, static_cast<uint32_t>(ids.size()), ids.data(), slots.data())) return false;
    *out = DefSetupdata();
    FillAllCurves(*out, DefServoCurve);
    // Laid over the image by their own ids: a token that did not come keeps its default.
    for (const SetupToken& slot : slots) PlaceTokenSlot(slot, *out);
    return true;
}

bool CPCComm::WriteSetupData(uint8_t dest, const HardwareInfo* hw, bool flag, const SetupData* newImage,
                             SetupData* oldImage, std::span<const uint16_t> resend) {
    std::vector<uint16_t> ids;
    if (!ListForAddress(dest, *hw, ids)) return false;
    std::vector<SetupToken> records = BuildChangedWireRecords(ids, *newImage, *oldImage, resend);
    if (records.empty()) return true;
    if (!WriteTokens(dest, static_cast<uint32_t>(records.size()), records.data(), flag)) return false;
    *oldImage = *newImage;
    return true;
}

bool CPCComm::ReadTokens(uint8_t dest, uint32_t count, uint16_t* ids, SetupToken* slots) {
    // Wire lengths looked up once; 0 marks an id that is done or has no data.
    std::vector<uint16_t> wireLengths(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (GetTokenSize(ids[i]) == 0) ids[i] = kDoneId;
        wireLengths[i] = GetTokenWireLength(ids[i]);
    }
    uint32_t filled = 0;
    uint32_t first = 0;  // entries before it are all done
    for (;;) {
        BuildRequestFrame(CMD_READ_TOKENS, 2, dest);
        uint16_t requested[kMaxReadIds];
        size_t n = 0;
        size_t budget = kReadBudget;
        while (first < count && wireLengths[first] == 0) ++first;
        // A token that does not fit waits for a later request; a smaller one further on may.
        for (uint32_t i = first; i < count && n < kMaxReadIds; ++i) {
            const uint16_t wire = wireLengths[i];
            if (wire == 0 || wire > budget) continue;
            wireLengths[i] = 0;
            requested[n] = ids[i];
            PutU16LE(m_TxFrame.Data + 2 + 2 * n, ids[i]);
            ++n;
            budget -= wire;
            ids[i] = kDoneId;
        }
        if (n == 0) {
            PostTransferProgress(0);
            return true;
        }
        m_TxFrame.Length = static_cast<uint16_t>(FRAME_OVERHEAD + 2 + 2 * n);
        PutU16LE(m_TxFrame.Data, static_cast<uint16_t>(n));

        bool ok = false;
        size_t taken = 0;
        const size_t room = std::min<size_t>(n, count - filled);
        for (uint32_t timeout : kTryTimeouts) {
            bool result = TxRxFrame(timeout);
            for (int stale = 0; result && m_ReplyFrame.Cmd == CMD_READ_TOKENS; ++stale) {
                // The records are walked by their own lengths, never past the reply's data.
                const size_t length = FrameDataLength(m_ReplyFrame);
                taken = length >= 2 ? SplitWireTokenRecords(m_ReplyFrame.Data + 2, length - 2, slots + filled, room) : 0;
                // A reply that came late for an earlier request carries other tokens: taking it
                // would lose this request's tokens without a trace.
                bool ours = true;
                for (size_t k = 0; k < taken; ++k) ours = ours && slots[filled + k].ID == requested[k];
                if (ours) {
                    ok = true;
                    break;
                }
                // Its own reply may still be on the way: wait for it without asking again.
                Trace("token reply for another request\n");
                std::memset(slots + filled, 0, taken * sizeof(SetupToken));
                taken = 0;
                result = stale < kMaxStaleReplies && WaitForReply(timeout);
            }
            if (ok) break;
            Trace("TxRxResult: %d, Cmd: %04X, expected: %04X\n", result ? 1 : 0, unsigned{m_ReplyFrame.Cmd},
                  unsigned{CMD_READ_TOKENS});
            if (Stopping()) break;
        }
        if (ok) {
            if (TraceEnabled()) {
                std::string line;
                for (size_t k = 0; k < taken; ++k) {
                    char item[24];
                    std::snprintf(item, sizeof item, " %04x/%04x ,", unsigned{requested[k]}, unsigned{slots[filled + k].ID});
                    line += item;
                }
                Trace("Token received: %s\n", line.c_str());
            }
            if (taken < n) Trace("token reply: %u of %u records\n", static_cast<unsigned>(taken), static_cast<unsigned>(n));
            filled += static_cast<uint32_t>(taken);
        }
        PostTransferProgress(static_cast<uint16_t>(uint64_t{filled} * 100 / count));
        if (!ok) {
            Trace("token read error\n");
            PostTransferProgress(0);
            return false;
        }
    }
}

bool CPCComm::WriteTokens(uint8_t dest, uint32_t count, SetupToken* records, bool flag) {
    uint32_t sent = 0;
    for (;;) {
        BuildRequestFrame(CMD_WRITE_TOKENS, 4, dest);
        size_t used = 0;
        const uint16_t n = PackWireRecords(records, count, m_TxFrame.Data + 4, kWriteBudget, used);
        if (n == 0) {
            PostTransferProgress(0);
            return true;
        }
        m_TxFrame.Length = static_cast<uint16_t>(FRAME_OVERHEAD + 4 + used);
        PutU16LE(m_TxFrame.Data, n);
        PutU16LE(m_TxFrame.Data + 2, flag ? 1 : 0);
        std::vector<SetupToken> carried(n);
        carried.resize(SplitWireTokenRecords(m_TxFrame.Data + 4, used, carried.data(), n));

        bool ok = false;
        bool goesOn = true;
        for (uint32_t timeout : kTryTimeouts) {
            // Each request, and each try of it, reaches only the device the write was meant for.
            goesOn = WriteMayGoOn();
            if (!goesOn) break;
            NoteTokensSent(carried.data(), carried.size());
            if (TxRxFrame(timeout) && m_ReplyFrame.Cmd == CMD_WRITE_TOKENS) {
                Trace("Token stored: Cnt=%i, Size=%i\n", int{n}, static_cast<int>(used));
                NoteWritten();
                NoteTokensAcknowledged(carried.data(), carried.size());
                ok = true;
                break;
            }
            if (Stopping()) break;
        }
        if (!goesOn) {
            Trace("token write stopped: the device may be another\n");
            PostTransferProgress(0);
            return false;
        }
        if (ok) sent += n;
        PostTransferProgress(static_cast<uint16_t>(uint64_t{sent} * 100 / count));
        if (!ok) {
            Trace("token write error\n");
            PostTransferProgress(0);
            return false;
        }
    }
}

// One-shot commands of the pages and the tunnel of the MUX link: each takes the link mutex
// on the calling thread, so that it runs between the worker's cycles.
#include <cstring>
#include <mutex>

#include "link/pccomm.h"
#include "platform/bytes.h"
#include "platform/textcodec.h"

namespace {

// Reply timeouts passed to Exchange as its timeoutMs; the battery test and restoring defaults wait
// longer than the plain commands and the tunnel.
constexpr uint32_t kCommandReply = 500;
constexpr uint32_t kBatteryTestReply = 2000;
constexpr uint32_t kRestoreDefaultsReply = 3000;
constexpr uint32_t kTunnelReply = 500;
// Offset of the second text in the GetBtmInfo reply.
constexpr size_t kBtmSecondText = 9;

// A zero-terminated narrow text at offset, never read past the reply's data.
std::string NarrowText(const uint8_t* data, size_t length, size_t offset) {
    // An offset at or past the data's end gives an empty text, so a BTM reply of 9 bytes or fewer
    // leaves the second text empty.
    if (offset >= length) return {};
    const auto* begin = reinterpret_cast<const char*>(data + offset);
    // strnlen stops at the reply's end when no zero comes, so with length 12 and offset 9 at most
    // 3 bytes are read; the bytes are then converted from CP1252 to UTF-8.
    return Cp1252ToUtf8(std::string_view(begin, strnlen(begin, length - offset)));
}

}  // namespace

// Sends one request and waits for its reply. It succeeds only when a reply came, it echoes the
// request's command, and it carries at least replyBytes of data, so callers read that many bytes
// of m_ReplyFrame.Data without further checks. Every caller here holds m_hMutex, since it fills
// m_TxFrame and reads m_ReplyFrame.
bool CPCComm::Exchange(uint16_t cmd, uint8_t dest, const uint8_t* data, size_t length, uint32_t timeoutMs,
                       size_t replyBytes) {
    // Checked before the frame is built, so the copy below stays inside m_TxFrame.Data.
    if (length > MAX_FRAME_DATA) return false;
    BuildRequestFrame(cmd, static_cast<uint16_t>(length), dest);
    if (length > 0) std::memcpy(m_TxFrame.Data, data, length);
    return TxRxFrame(timeoutMs) && m_ReplyFrame.Cmd == cmd && FrameDataLength(m_ReplyFrame) >= replyBytes;
}

// The reply's first 4 bytes hold two little-endian 16-bit values; a null output is skipped, not an
// error.
bool CPCComm::RunBatteryTest(uint16_t* first, uint16_t* second) {
    std::lock_guard lock(m_hMutex);
    if (!Exchange(CMD_BATTERY_TEST, ADDR_RX, nullptr, 0, kBatteryTestReply, 4)) return false;
    if (first) *first = GetU16LE(m_ReplyFrame.Data);
    if (second) *second = GetU16LE(m_ReplyFrame.Data + 2);
    return true;
}

bool CPCComm::GetBtmInfo(std::string& first, std::string& second) {
    std::lock_guard lock(m_hMutex);
    if (!Exchange(CMD_GET_BTM_INFO, ADDR_TX, nullptr, 0, kCommandReply, 0)) return false;
    // The first text may run on into the second: both end at a zero or at the reply's end.
    const size_t length = FrameDataLength(m_ReplyFrame);
    first = NarrowText(m_ReplyFrame.Data, length, 0);
    second = NarrowText(m_ReplyFrame.Data, length, kBtmSecondText);
    return true;
}

bool CPCComm::SendAction(uint8_t dest, uint16_t actionCode, uint32_t count, const uint8_t* payload, uint16_t timeoutMs) {
    // The action code takes the first 2 data bytes, so the payload may use only the rest.
    if (count > MAX_FRAME_DATA - 2) return false;
    uint8_t data[MAX_FRAME_DATA] = {};
    PutU16LE(data, actionCode);
    if (payload && count > 0) std::memcpy(data + 2, payload, count);
    std::lock_guard lock(m_hMutex);
    // A delivered reply whose first word is 0 still counts as failure.
    return Exchange(CMD_ACTION, dest, data, count + 2, timeoutMs, 2) && GetU16LE(m_ReplyFrame.Data) != 0;
}

// Bytes 0–3 go to serial[0] and 4–7 to serial[1], the same layout that SetRemoteTxSerial sends as
// low and high.
bool CPCComm::GetRemoteTxSerial(uint32_t serial[2]) {
    if (!serial) return false;
    std::lock_guard lock(m_hMutex);
    if (!Exchange(CMD_GET_REMOTE_TX_SERIAL, ADDR_TX, nullptr, 0, kCommandReply, 8)) return false;
    serial[0] = GetU32LE(m_ReplyFrame.Data);
    serial[1] = GetU32LE(m_ReplyFrame.Data + 4);
    return true;
}

bool CPCComm::SetRemoteTxSerial(uint32_t low, uint32_t high) {
    uint8_t data[8];
    PutU32LE(data, low);
    PutU32LE(data + 4, high);
    std::lock_guard lock(m_hMutex);
    return Exchange(CMD_SET_REMOTE_TX_SERIAL, ADDR_TX, data, sizeof data, kCommandReply, 0);
}

bool CPCComm::ClearMinMax() {
    std::lock_guard lock(m_hMutex);
    return Exchange(CMD_CLEAR_MIN_MAX, ADDR_TX, nullptr, 0, kCommandReply, 0);
}

// mode is in and out: the wanted byte is sent, then replaced by the byte the device answers, which
// need not match it.
bool CPCComm::SetScanMode(uint8_t* mode) {
    if (!mode) return false;
    const uint8_t wanted = *mode;
    std::lock_guard lock(m_hMutex);
    if (!Exchange(CMD_SCAN_MODE, ADDR_TX, &wanted, 1, kCommandReply, 1)) return false;
    *mode = m_ReplyFrame.Data[0];
    return true;
}

bool CPCComm::StartServoSync(uint32_t type) {
    uint8_t data[4];
    PutU32LE(data, type);
    std::lock_guard lock(m_hMutex);
    return Exchange(CMD_SERVO_SYNC_START, ADDR_RX, data, sizeof data, kCommandReply, 0);
}

bool CPCComm::AbortServoSync() {
    std::lock_guard lock(m_hMutex);
    return Exchange(CMD_SERVO_SYNC_ABORT, ADDR_RX, nullptr, 0, kCommandReply, 0);
}

bool CPCComm::RestoreFactoryDefaults(uint8_t dest) {
    std::lock_guard lock(m_hMutex);
    const bool ok = Exchange(CMD_RESTORE_DEFAULTS, dest, nullptr, 0, kRestoreDefaultsReply, 0);
    // Whatever the reply, what the device holds is read afresh, and the edits still waiting
    // for it are dropped: they were made on the settings that the user was told are lost.
    // Under the link mutex, so that no write pass sends them in between.
    InvalidateBlocks(dest == ADDR_TX, dest == ADDR_RX);
    return ok;
}

// The 26 bytes are a u32 at 0, a u32 at 4, a u16 at 8 and four u32 at 10, 14, 18 and 22, all
// little-endian; null outputs are skipped.
bool CPCComm::Command0008(uint8_t dest, uint32_t* first, uint32_t* second, uint16_t* third, uint32_t values[4]) {
    std::lock_guard lock(m_hMutex);
    if (!Exchange(CMD_0008, dest, nullptr, 0, kCommandReply, 26)) return false;
    const uint8_t* d = m_ReplyFrame.Data;
    if (first) *first = GetU32LE(d);
    if (second) *second = GetU32LE(d + 4);
    if (third) *third = GetU16LE(d + 8);
    if (values) {
        for (int i = 0; i < 4; ++i) values[i] = GetU32LE(d + 10 + 4 * i);
    }
    return true;
}

bool CPCComm::GetTime(uint8_t dest, uint32_t* seconds) {
    std::lock_guard lock(m_hMutex);
    if (!Exchange(CMD_GET_TIME, dest, nullptr, 0, kCommandReply, 4)) return false;
    if (seconds) *seconds = GetU32LE(m_ReplyFrame.Data);
    return true;
}

// Unlike the getters around it, a null array fails before anything is sent; the 16 bytes hold four
// little-endian u32.
bool CPCComm::Command0360(uint8_t dest, uint32_t values[4]) {
    if (!values) return false;
    std::lock_guard lock(m_hMutex);
    if (!Exchange(CMD_0360, dest, nullptr, 0, kCommandReply, 16)) return false;
    for (int i = 0; i < 4; ++i) values[i] = GetU32LE(m_ReplyFrame.Data + 4 * i);
    return true;
}

// The 6 bytes are a u32 at 0 and a u16 at 4.
bool CPCComm::Command0370(uint8_t dest, uint32_t* first, uint16_t* second) {
    std::lock_guard lock(m_hMutex);
    if (!Exchange(CMD_0370, dest, nullptr, 0, kCommandReply, 6)) return false;
    if (first) *first = GetU32LE(m_ReplyFrame.Data);
    if (second) *second = GetU16LE(m_ReplyFrame.Data + 4);
    return true;
}

bool CPCComm::Command0381(uint32_t* value) {
    std::lock_guard lock(m_hMutex);
    if (!Exchange(CMD_0381, ADDR_RX, nullptr, 0, kCommandReply, 4)) return false;
    if (value) *value = GetU32LE(m_ReplyFrame.Data);
    return true;
}

// Three little-endian u32 in 12 bytes; success needs no reply data.
bool CPCComm::Command03A0(uint32_t first, uint32_t second, uint32_t third) {
    uint8_t data[12];
    PutU32LE(data, first);
    PutU32LE(data + 4, second);
    PutU32LE(data + 8, third);
    std::lock_guard lock(m_hMutex);
    return Exchange(CMD_03A0, ADDR_TX, data, sizeof data, kCommandReply, 0);
}

// One byte, then a little-endian u32 at offset 1, 5 bytes in all.
bool CPCComm::Command03A1(uint8_t dest, uint8_t first, uint32_t second) {
    uint8_t data[5];
    data[0] = first;
    PutU32LE(data + 1, second);
    std::lock_guard lock(m_hMutex);
    return Exchange(CMD_03A1, dest, data, sizeof data, kCommandReply, 0);
}

// Copies a whole frame of sizeof m_TxFrame bytes from the caller, sends it as it stands, and
// copies the whole reply frame back, so both buffers must hold a full frame.
bool CPCComm::TunnelFrame(const uint8_t* frame, uint8_t* reply) {
    if (!frame || !reply) return false;
    std::lock_guard lock(m_hMutex);
    std::memcpy(&m_TxFrame, frame, sizeof m_TxFrame);
    // This link's frames are 9..279 bytes long; a longer one would be cut by its checksum.
    if (m_TxFrame.Length < FRAME_OVERHEAD || m_TxFrame.Length > MAX_FRAME_LENGTH) return false;
    // Only a reply from ADDR_MUX is passed back; its command is not compared with the request's.
    if (!TxRxFrame(kTunnelReply) || m_ReplyFrame.Source != ADDR_MUX) return false;
    std::memcpy(reply, &m_ReplyFrame, sizeof m_ReplyFrame);
    return true;
}

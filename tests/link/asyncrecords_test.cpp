/*
 * Checks AsyncRecordDecoder, which sorts each received frame into a reply, a finished record or a
 * frame it consumed without output, and which builds records in a caller's T_AsyncDataCollector
 * across calls. Tests feed it frames made by MakeFrame and, for logs, chunks that carry a total
 * and an offset; these are put back together until the length and the CRC check out. The same
 * record object is reused, so a test can see what a dropped frame left untouched. It also tests
 * CircularFifo's order and overflow, and how DrainAsyncQueue, AsyncNotice and a NotifySink keep a
 * single notice outstanding while never leaving a queued record unnoticed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "link/asyncnotice.h"
#include "link/asyncrecords.h"
#include "link/circularfifo.h"
#include "platform/bytes.h"
#include "platform/messages.h"
#include "platform/notifysink.h"
#include "setup/crc16.h"

namespace {

using Outcome = AsyncRecordDecoder::Outcome;

// frame{} zeroes Data, so bytes past the payload are zero; Length counts the payload plus
// FRAME_OVERHEAD.
CommFrame MakeFrame(uint16_t code, const std::vector<uint8_t>& payload) {
    CommFrame frame{};
    frame.Start = FRAME_START;
    frame.Source = 2;
    frame.Dest = 1;
    frame.Cmd = code;
    frame.Length = static_cast<uint16_t>(payload.size() + FRAME_OVERHEAD);
    if (!payload.empty()) std::memcpy(frame.Data, payload.data(), payload.size());
    return frame;
}

class Decoder : public ::testing::Test {
protected:
    Outcome Decode(uint16_t code, const std::vector<uint8_t>& payload) {
        return decoder.Decode(MakeFrame(code, payload), *record);
    }
    AsyncRecordDecoder decoder;
    // One record for the whole test: each Decode writes into it, so later frames see what earlier
    // ones left.
    std::unique_ptr<T_AsyncDataCollector> record = std::make_unique<T_AsyncDataCollector>();
};

TEST_F(Decoder, RepliesAreNotRecords) {
    EXPECT_EQ(Decode(0x0150, {1, 2, 3, 4}), Outcome::Reply);
    EXPECT_EQ(Decode(0x1006, {}), Outcome::Reply);
}

TEST_F(Decoder, SecondSpectrumLeavesTheFirstInPlace) {
    // Each spectrum frame has 255 bytes; the second is placed after the first at offsets 255 to
    // 509, and only Cmd changes to the later code.
    ASSERT_EQ(Decode(ASYNC_SPECTRUM_1, std::vector<uint8_t>(255, 0x11)), Outcome::Record);
    ASSERT_EQ(Decode(ASYNC_SPECTRUM_2, std::vector<uint8_t>(255, 0x22)), Outcome::Record);
    EXPECT_EQ(record->Cmd, ASYNC_SPECTRUM_2);
    EXPECT_EQ(record->Data[0], 0x11);
    EXPECT_EQ(record->Data[254], 0x11);
    EXPECT_EQ(record->Data[255], 0x22);
    EXPECT_EQ(record->Data[509], 0x22);
}

TEST_F(Decoder, RecordsShorterThanTheirSizeAreDropped) {
    // The 0x77 fill marks bytes no decode touched; each frame below is shorter than its record
    // needs, so it is consumed and the fill stays.
    std::memset(record->Data, 0x77, sizeof record->Data);
    EXPECT_EQ(Decode(ASYNC_SPECTRUM_1, std::vector<uint8_t>(254, 0x11)), Outcome::Consumed);
    EXPECT_EQ(Decode(ASYNC_SYSTEM_INFO, std::vector<uint8_t>(19, 0x11)), Outcome::Consumed);
    EXPECT_EQ(Decode(ASYNC_LIVE_STATUS, std::vector<uint8_t>(163, 1)), Outcome::Consumed);
    EXPECT_EQ(Decode(ASYNC_MEASVALUES_FIXED, {}), Outcome::Consumed);
    EXPECT_EQ(record->Data[0], 0x77);
}

TEST_F(Decoder, MeasurementListIsBoundedByItsFrame) {
    std::vector<uint8_t> list(40, 0x33);
    // The first four bytes give the list size, little-endian; 40 matches the 40-byte frame payload
    // exactly.
    PutU32LE(list.data(), 40);
    ASSERT_EQ(Decode(ASYNC_MEASVALUES, list), Outcome::Record);
    EXPECT_EQ(GetU32LE(record->Data), 40u);
    EXPECT_EQ(record->Data[39], 0x33);

    // 41 runs past the frame, 3 is smaller than the size field itself, and 0xFFFFFFFF is the
    // largest the field holds; each is consumed without a record.
    for (uint32_t size : {41u, 3u, 0xFFFFFFFFu}) {
        PutU32LE(list.data(), size);
        EXPECT_EQ(Decode(ASYNC_MEASVALUES, list), Outcome::Consumed) << size;
    }
}

TEST_F(Decoder, LiveStatusCopiesOnlyPresentSectionsAndMaskedValues) {
    std::memset(record->Data, 0xAA, sizeof record->Data);
    // Only section C is present, and its mask 5 has bits 0 and 2 set, so two of its values are
    // copied.
    std::vector<uint8_t> payload(LiveStatus::PayloadSize, 0x55);
    payload[LiveStatus::PresenceA] = 0;
    payload[LiveStatus::PresenceB] = 0;
    payload[LiveStatus::PresenceC] = 1;
    PutU32LE(&payload[LiveStatus::MaskC], 5);  // values 0 and 2
    payload[LiveStatus::PresenceD] = 0;
    payload[LiveStatus::PresenceE] = 0;
    ASSERT_EQ(Decode(ASYNC_LIVE_STATUS, payload), Outcome::Record);

    // The record is 16 bytes longer than the payload. Bytes 0, 25, 48 and 146 receive the presence
    // flags; values 0 and 2 of section C land at 53 to 54 and 57 to 58, while value 1 and all
    // absent sections keep the 0xAA fill.
    std::vector<uint8_t> expected(LiveStatus::PayloadSize + 16, 0xAA);
    expected[0] = 0, expected[25] = 0, expected[48] = 1, expected[146] = 0;
    expected[53] = expected[54] = 0x55;
    expected[57] = expected[58] = 0x55;
    EXPECT_EQ(std::vector<uint8_t>(record->Data, record->Data + expected.size()), expected);
}

TEST_F(Decoder, LiveStatusSectionDLeavesSectionsAAndBAlone) {
    std::memset(record->Data, 0xAA, sizeof record->Data);
    std::vector<uint8_t> payload(LiveStatus::PayloadSize, 0x66);
    payload[LiveStatus::PresenceA] = payload[LiveStatus::PresenceB] = payload[LiveStatus::PresenceC] = 0;
    payload[LiveStatus::PresenceD] = 1;
    payload[LiveStatus::PresenceE] = 0;
    ASSERT_EQ(Decode(ASYNC_LIVE_STATUS, payload), Outcome::Record);
    // Section D's data goes to 114 to 145, while bytes of A and B and byte 147 keep the fill.
    EXPECT_EQ(record->Data[1], 0xAA);
    EXPECT_EQ(record->Data[47], 0xAA);
    EXPECT_EQ(record->Data[113], 0xAA);  // presence of D is not stored
    EXPECT_EQ(record->Data[114], 0x66);
    EXPECT_EQ(record->Data[145], 0x66);
    EXPECT_EQ(record->Data[147], 0xAA);
}

// A log packet of the given type and length with its CRC, cut into chunk frames.
std::vector<uint8_t> LogPacket(uint16_t type, size_t length, bool ownLength) {
    // Byte i holds i * 7, wrapping at 256, so a misplaced chunk changes the content; the type goes
    // in bytes 0 to 1 and, when ownLength, the length in bytes 2 to 3, then AppendCrc16 seals the
    // packet over its full length.
    std::vector<uint8_t> packet(length);
    for (size_t i = 0; i < length; ++i) packet[i] = static_cast<uint8_t>(i * 7);
    PutU16LE(packet.data(), type);
    if (ownLength) PutU16LE(packet.data() + 2, static_cast<uint16_t>(length));
    AppendCrc16(packet.data(), static_cast<uint32_t>(length));
    return packet;
}

std::vector<uint8_t> Chunk(uint16_t total, uint16_t offset, const uint8_t* bytes, size_t n) {
    // Four header bytes, total then offset, both little-endian, precede the n data bytes.
    std::vector<uint8_t> payload(4 + n);
    PutU16LE(payload.data(), total);
    PutU16LE(payload.data() + 2, offset);
    if (n) std::memcpy(payload.data() + 4, bytes, n);
    return payload;
}

TEST_F(Decoder, TxLogPacketIsQueuedOnceWhenCompleteAndItsCrcRight) {
    const auto packet = LogPacket(kLogTypeTx, kTxLogPacketSize, false);
    // 564 bytes come as 257 + 257 + 50; only the chunk that fills the packet yields a record, and
    // its bytes equal the packet.
    EXPECT_EQ(Decode(ASYNC_LOG_TX, Chunk(564, 0, &packet[0], 257)), Outcome::Consumed);
    EXPECT_EQ(Decode(ASYNC_LOG_TX, Chunk(564, 257, &packet[257], 257)), Outcome::Consumed);
    ASSERT_EQ(Decode(ASYNC_LOG_TX, Chunk(564, 514, &packet[514], 50)), Outcome::Record);
    EXPECT_EQ(std::vector<uint8_t>(record->Data, record->Data + 564), packet);

    auto bad = packet;
    // One flipped bit breaks the CRC, so the same three chunks all end in Consumed with no record.
    bad[100] ^= 1;
    EXPECT_EQ(Decode(ASYNC_LOG_TX, Chunk(564, 0, &bad[0], 257)), Outcome::Consumed);
    EXPECT_EQ(Decode(ASYNC_LOG_TX, Chunk(564, 257, &bad[257], 257)), Outcome::Consumed);
    EXPECT_EQ(Decode(ASYNC_LOG_TX, Chunk(564, 514, &bad[514], 50)), Outcome::Consumed);

    // A chunk whose total differs from the Tx packet size is dropped even though it lands where
    // the last chunk did.
    EXPECT_EQ(Decode(ASYNC_LOG_TX, Chunk(563, 514, &packet[514], 50)), Outcome::Consumed);  // wrong size
}

TEST_F(Decoder, EventPacketEndsAtItsOwnLength) {
    const auto packet = LogPacket(kLogTypeEvent, 100, true);
    // The packet's own length field, 100, ends it after 60 + 40 bytes.
    EXPECT_EQ(Decode(ASYNC_LOG_EVENT, Chunk(100, 0, &packet[0], 60)), Outcome::Consumed);
    ASSERT_EQ(Decode(ASYNC_LOG_EVENT, Chunk(100, 60, &packet[60], 40)), Outcome::Record);
    EXPECT_EQ(record->Cmd, ASYNC_LOG_EVENT);
    EXPECT_EQ(std::vector<uint8_t>(record->Data, record->Data + 100), packet);
}

TEST_F(Decoder, ChunksPastTheirBufferAndBadOwnLengthsAreDropped) {
    std::vector<uint8_t> bytes(200, 0x12);
    // Offset 500 plus 200 bytes runs past the 564-byte Tx packet; the event and SCU chunks start
    // at offsets past their buffers.
    EXPECT_EQ(Decode(ASYNC_LOG_TX, Chunk(564, 500, bytes.data(), 200)), Outcome::Consumed);
    EXPECT_EQ(Decode(ASYNC_LOG_EVENT, Chunk(144, 0xFFFF, bytes.data(), 10)), Outcome::Consumed);
    EXPECT_EQ(Decode(ASYNC_LOG_SCU, Chunk(0, 6390, bytes.data(), 20)), Outcome::Consumed);
    EXPECT_EQ(Decode(ASYNC_LOG_RX, {1, 2}), Outcome::Consumed);  // shorter than its chunk header
    // An SCU packet that claims more than its buffer never completes.
    auto scu = LogPacket(kLogTypeScu, 200, true);
    // The length field claims 7000 bytes, more than the SCU buffer, so the 200 bytes given never
    // finish a packet.
    PutU16LE(&scu[2], 7000);
    EXPECT_EQ(Decode(ASYNC_LOG_SCU, Chunk(0, 0, scu.data(), 200)), Outcome::Consumed);
}

TEST(CircularFifo, HoldsSizeRecordsInOrderAndDropsWhenFull) {
    // Four slots; Push copies from the pointer given and Pop copies into out, oldest first.
    CircularFifo<int, 4> fifo;
    EXPECT_TRUE(fifo.IsEmpty());
    int out = 0;
    EXPECT_FALSE(fifo.Pop(&out));
    for (int round = 0; round < 3; ++round) {  // wraps around
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(fifo.Push(&i));
        const int extra = 99;
        // A fifth push while full fails and leaves the four in place, as the pops that follow
        // show.
        EXPECT_FALSE(fifo.Push(&extra));
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(fifo.Pop(&out));
            EXPECT_EQ(out, i);
        }
        EXPECT_TRUE(fifo.IsEmpty());
    }
}

// A link's queue of four records and its notice, posting as the links do. Its producer can
// be made to push just as the consumer finds the queue empty, the worst moment for a record
// to arrive.
class NoticedQueue : public NotifySink {
public:
    // Counts only WM_ASYNC_DATA posts; AsyncNotice posts through this sink.
    void Post(uint32_t message, uintptr_t, intptr_t) override { m_Posted += message == WM_ASYNC_DATA; }
    bool Push(uint16_t number) {
        auto record = std::make_unique<T_AsyncDataCollector>();
        PutU16LE(record->Data, number);
        const bool queued = m_Fifo.Push(record.get());
        // The notice is posted after every push, queued or not; AsyncNotice keeps it to one until
        // Take, as the flood test shows.
        m_Notice.Post(this, ASYNC_MEASVALUES_FIXED);
        return queued;
    }
    void TakeAsyncNotice() { m_Notice.Take(); }
    bool PopAsyncRecord(T_AsyncDataCollector* out) {
        if (m_Fifo.Pop(out)) return true;
        // When the queue is empty and late records remain, one numbered from 1000 is pushed at the
        // very moment the drain sees empty, the race the drain must survive.
        if (m_LateRecords > 0) Push(static_cast<uint16_t>(1000 + --m_LateRecords));
        return false;
    }
    bool IsAsyncQueueEmpty() const { return m_Fifo.IsEmpty(); }
    void RenewAsyncNotice() { m_Notice.Post(this, 0); }

    // Numbers of the records a window's drain hands on.
    std::vector<uint16_t> Drain(uint32_t limit) {
        std::vector<uint16_t> numbers;
        auto record = std::make_unique<T_AsyncDataCollector>();
        DrainAsyncQueue(*this, record.get(), limit,
                        [&](const T_AsyncDataCollector& r) { numbers.push_back(GetU16LE(r.Data)); });
        return numbers;
    }

    int m_Posted = 0;
    int m_LateRecords = 0;

private:
    CircularFifo<T_AsyncDataCollector, 4> m_Fifo;
    AsyncNotice m_Notice;
};

TEST(AsyncNotice, AFloodPostsOneNoticeAndADrainLeavesNoRecordUnnoticed) {
    auto queue = std::make_unique<NoticedQueue>();
    int queued = 0;
    // Only four of ten fit; the other six are dropped, yet the notice is posted once.
    for (uint16_t i = 0; i < 10; ++i) queued += queue->Push(i);
    EXPECT_EQ(queued, 4);
    EXPECT_EQ(queue->m_Posted, 1);

    // A drain that stops short renews the notice for what it left.
    EXPECT_EQ(queue->Drain(3), (std::vector<uint16_t>{0, 1, 2}));
    // Stopping at 3 with one record left renews the notice, a second post.
    EXPECT_EQ(queue->m_Posted, 2);
    EXPECT_EQ(queue->Drain(3), (std::vector<uint16_t>{3}));
    // This drain empties the queue, so nothing is renewed.
    EXPECT_EQ(queue->m_Posted, 2);

    // A record pushed as the drain finds the queue empty brings a notice of its own.
    queue->Push(20);
    queue->m_LateRecords = 1;
    // Push(20) posts a fresh notice, the third; the late record pushed when the drain's pop finds
    // the queue empty posts the fourth and waits for the next drain.
    EXPECT_EQ(queue->Drain(3), (std::vector<uint16_t>{20}));
    EXPECT_FALSE(queue->IsAsyncQueueEmpty());
    EXPECT_EQ(queue->m_Posted, 4);
    EXPECT_EQ(queue->Drain(3), (std::vector<uint16_t>{1000}));
}

}  // namespace

// The MUX frame: checksum, assembly from chunks, the boards' unsolicited frames, the board
// token list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "link/muxframe.h"
#include "link/muxpccomm.h"
#include "platform/bytes.h"
#include "simmux.h"

namespace {

struct Collector : MuxFrameSink {
    std::vector<std::vector<uint8_t>> frames;
    int dropped = 0;
    void OnFrame(const MuxFrame& frame) override {
        const uint8_t* bytes = FrameBytes(frame);
        frames.emplace_back(bytes, bytes + frame.Length);
    }
    void OnChunkDropped() override { ++dropped; }
};

// Builds a frame through the simulator, from source 0x10 to destination 1, with data bytes of
// 0x11; its length is 11 plus the data, so Frame(0x0150, 4) is 15 bytes and Frame(0x1018, 270) is
// 281.
std::vector<uint8_t> Frame(uint16_t cmd, size_t dataLength, uint8_t board = 1) {
    std::vector<uint8_t> data(dataLength, 0x11);
    return sim::BuildMuxFrame(0x10, 1, cmd, board, data.data(), data.size());
}

// Several frames and stray bytes concatenated in order, to arrive as one chunk.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A frame whose Length field says length, checksum right for that length.
std::vector<uint8_t> FrameWithLength(size_t length) {
    // Never shorter than 11 bytes, so the start byte and the Length field at offset 5 have room
    // even when the field claims 10.
    std::vector<uint8_t> bytes(std::max<size_t>(length, 11), 0x22);
    bytes[0] = 0xEF;
    PutU16LE(&bytes[5], static_cast<uint16_t>(length));
    // The checksum is the 16-bit sum of every byte but the last two, written only for lengths 11
    // to 281; for 282 the tail stays 0x22, so that case is judged by its length field.
    if (length >= 11 && length <= 281) {
        uint32_t sum = 0;
        for (size_t i = 0; i < length - 2; ++i) sum += bytes[i];
        PutU16LE(&bytes[length - 2], static_cast<uint16_t>(sum));
    }
    return bytes;
}

TEST(MuxFrame, SealAgreesWithTheSimulatedBoardsAndCutsAnOverlongLength) {
    MuxFrame frame{};
    frame.Start = FRAME_START;
    frame.Source = 1;
    frame.Dest = 0x10;
    frame.Cmd = 0x0150;
    frame.Length = 11 + 2;
    frame.BoardIndex[0] = frame.BoardIndex[1] = 3;
    frame.Data[0] = 0xFE, frame.Data[1] = 0x81;
    // Sealed by the link's code and compared byte for byte with the simulator's frame from the
    // same fields.
    SealFrame(frame);
    const uint8_t data[] = {0xFE, 0x81};
    EXPECT_EQ(std::vector<uint8_t>(FrameBytes(frame), FrameBytes(frame) + 13), sim::BuildMuxFrame(1, 0x10, 0x0150, 3, data, 2));

    // FrameChecksum cuts a Length of 282 down to 281 as it runs.
    frame.Length = 282;
    FrameChecksum(&frame);
    EXPECT_EQ(+frame.Length, 281);
    // A Length below the header's size yields a checksum of 0.
    frame.Length = 2;
    EXPECT_EQ(FrameChecksum(&frame), 0);
}

TEST(MuxFrameAssembler, CutsFramesOutOfChunks) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> chunks;
        std::vector<uint64_t> times;
        size_t frames;
        int dropped;
    };
    // a is 15 bytes; b, at 281, is the longest frame accepted; split is 75 bytes, cut after byte
    // 20.
    const auto a = Frame(0x0150, 4), b = Frame(0x1018, 270);
    const auto split = Frame(0x0120, 64);
    const std::vector<uint8_t> head(split.begin(), split.begin() + 20), tail(split.begin() + 20, split.end());
    const Case cases[] = {
        {"two frames in one chunk", {Join({a, b})}, {0}, 2, 0},
        {"a chunk beginning with 0 is dropped whole", {Join({{0x00}, a})}, {0}, 0, 1},
        {"bytes between frames are skipped", {Join({a, {0x00, 0x13}, a})}, {0}, 2, 0},
        {"281 bytes are one frame", {FrameWithLength(281)}, {0}, 1, 0},
        {"a Length of 282 is dropped", {FrameWithLength(282)}, {0}, 0, 0},
        {"a Length below 11 is dropped", {FrameWithLength(10)}, {0}, 0, 0},
        {"split 40 ms apart", {head, tail}, {0, 40}, 1, 0},
        // The tail then begins a chunk with no frame open: dropped with the driver's buffer.
        {"split 60 ms apart", {head, tail}, {0, 60}, 0, 1},
        {"a bad checksum", {Join({std::vector<uint8_t>(a.begin(), a.end() - 1), {0}})}, {0}, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh assembler per case, so no partly assembled frame carries over; the split cases
        // at 40 and 60 ms fall on either side of its first argument, 50.
        MuxFrameAssembler assembler(50, 0);
        Collector sink;
        // Each chunk is fed with its own time from the case's times list.
        for (size_t i = 0; i < c.chunks.size(); ++i) assembler.Feed(c.chunks[i].data(), c.chunks[i].size(), c.times[i], sink);
        EXPECT_EQ(sink.frames.size(), c.frames) << c.name;
        EXPECT_EQ(sink.dropped, c.dropped) << c.name;
    }
}

TEST(MuxAsyncFrames, DecodeByCode) {
    auto record = std::make_unique<T_AsyncDataCollector>();
    auto frame = std::make_unique<MuxFrame>();
    // Resets the whole frame, so bytes from the previous case do not leak in; Length is 11 plus
    // the data, and source, destination and board stay 0.
    auto make = [&](uint16_t cmd, const std::vector<uint8_t>& data) {
        *frame = MuxFrame{};
        frame->Start = FRAME_START;
        frame->Cmd = cmd;
        frame->Length = static_cast<uint16_t>(11 + data.size());
        std::copy(data.begin(), data.end(), frame->Data);
    };
    uint8_t count = 0;
    make(0x1011, {3});
    EXPECT_EQ(DecodeMuxAsyncFrame(*frame, *record, count), MuxAsync::BoardCount);
    // The board count is taken from the first data byte.
    EXPECT_EQ(count, 3);
    make(0x0120, std::vector<uint8_t>(64));
    EXPECT_EQ(DecodeMuxAsyncFrame(*frame, *record, count), MuxAsync::Reply);
    // A text without its zero, followed by bytes that the frame does not carry.
    make(0x0004, {'a', 'b'});
    // Written after make, so it lies past the frame's Length and must not appear in the decoded
    // text.
    frame->Data[2] = 'c';
    EXPECT_EQ(DecodeMuxAsyncFrame(*frame, *record, count), MuxAsync::DebugText);

    // A list that claims more than the frame carries: cut to the frame, its length with it.
    std::memset(record->Data, 0x77, sizeof record->Data);
    std::vector<uint8_t> list(12, 0x33);
    // The list's length field claims 6000 bytes while the frame carries 12; the decoder stores 12,
    // copies bytes 0 to 11, and byte 12 keeps 0x77.
    PutU32LE(list.data(), 6000);
    make(0x1018, list);
    frame->Data[12] = 0x44;  // behind the frame's data
    ASSERT_EQ(DecodeMuxAsyncFrame(*frame, *record, count), MuxAsync::MeasValues);
    EXPECT_EQ(record->Cmd, 0x1018);
    EXPECT_EQ(GetU32LE(record->Data), 12u);
    EXPECT_EQ(record->Data[11], 0x33);
    EXPECT_EQ(record->Data[12], 0x77);

    PutU32LE(list.data(), 8);  // a list shorter than the frame is copied as it says
    make(0x1018, list);
    ASSERT_EQ(DecodeMuxAsyncFrame(*frame, *record, count), MuxAsync::MeasValues);
    EXPECT_EQ(GetU32LE(record->Data), 8u);

    // A list of two bytes is too short for its own four-byte length field, and a board count with
    // no data byte has nothing to read: both are dropped.
    make(0x1018, {1, 0});
    EXPECT_EQ(DecodeMuxAsyncFrame(*frame, *record, count), MuxAsync::Dropped);
    make(0x1011, {});
    EXPECT_EQ(DecodeMuxAsyncFrame(*frame, *record, count), MuxAsync::Dropped);
}

TEST(MuxTokens, TheFixedListAndItsSizes) {
    MuxHardwareInfo hw{};
    hw.DeviceType = 0x1234;
    const std::vector<uint16_t> expected = {0x0003, 0x0010, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                            0x2005, 0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015};
    // The list is the same with hardware info or without it; a device type of 0x1234 changes
    // nothing.
    EXPECT_EQ(CMUXPCComm::BuildTokenList(&hw), expected);
    EXPECT_EQ(CMUXPCComm::BuildTokenList(nullptr), expected);
    // Ids that are not in the list have size 0.
    EXPECT_EQ(CMUXPCComm::GetTokenSize(0x0004), 0);
    EXPECT_EQ(CMUXPCComm::GetTokenSize(0xFF01), 0);
    EXPECT_EQ(CMUXPCComm::GetTokenSize(0x2005), 84);
    EXPECT_EQ(CMUXPCComm::GetTokenWireLength(0x0003), 144);
    EXPECT_EQ(CMUXPCComm::GetTokenWireLength(0x2000), 64);
}

TEST(MuxTunnelFlags, PublishesTheBoardsWhoseValueIsPresent) {
    MuxTunnelFlags flags;
    EXPECT_FALSE(flags.IsRxConnected());
    flags.SetBoardValuePresent(0, true);
    flags.SetBoardValuePresent(3, true);
    // Board 4 is not among boards 0 to 3: the call is ignored and reading it back gives false.
    flags.SetBoardValuePresent(4, true);  // no such board
    EXPECT_TRUE(flags.IsBoardValuePresent(0));
    EXPECT_FALSE(flags.IsBoardValuePresent(1));
    EXPECT_TRUE(flags.IsBoardValuePresent(3));
    EXPECT_FALSE(flags.IsBoardValuePresent(4));
    flags.SetBoardValuePresent(0, false);
    EXPECT_FALSE(flags.IsBoardValuePresent(0));
}

}  // namespace

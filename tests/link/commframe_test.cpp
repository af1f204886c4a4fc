/*
 * Checks the link's frame layer against frames built by the simulated device. It covers how a
 * checksum is summed and sealed, and how the assembler cuts a byte stream into frames. The
 * assembler should pass every whole frame to a FrameSink and skip bytes between frames. It should
 * drop a chunk that opens with anything but a frame start, drop headers with impossible lengths,
 * and drop a split frame whose tail comes too late.
 */
#include <gtest/gtest.h>

#include <vector>

#include "link/commframe.h"
#include "platform/bytes.h"
#include "simdevice.h"

namespace {

// Records a copy of each frame handed over and counts how many chunks the assembler dropped.
struct Collector : FrameSink {
    std::vector<std::vector<uint8_t>> frames;
    int dropped = 0;
    void OnFrame(const CommFrame& frame) override {
        const uint8_t* bytes = FrameBytes(frame);
        // Copies Length bytes from the frame's start, so a recorded frame can be compared with
        // BuildFrame's output byte for byte.
        frames.emplace_back(bytes, bytes + frame.Length);
    }
    void OnChunkDropped() override { ++dropped; }
};

// Builds a frame with source 2 and destination 1 that is 9 + dataLength bytes long; for example,
// Frame(0x0150, 4) is 13 bytes.
std::vector<uint8_t> Frame(uint16_t cmd, size_t dataLength, uint8_t fill = 0x11) {
    std::vector<uint8_t> data(dataLength, fill);
    return sim::BuildFrame(2, 1, cmd, data.data(), data.size());
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(FrameChecksum, SumsTheBytesBeforeTheChecksum) {
    CommFrame frame{};
    frame.Start = FRAME_START;
    frame.Source = 1;
    frame.Dest = 2;
    frame.Cmd = 0x0150;
    frame.Length = 9;
    // The sum is 0xEF+1+2+0x50+0x01+9 = 332, with the length's high byte 0; 332 does not fit in a
    // byte, so the checksum is wider than 8 bits.
    EXPECT_EQ(FrameChecksum(&frame), 0xEF + 1 + 2 + 0x50 + 0x01 + 9);

    frame.Length = 300;  // cut to the largest frame, in the frame itself
    frame.Data[0] = 5;
    FrameChecksum(&frame);
    EXPECT_EQ(+frame.Length, 279);

    frame.Length = 2;
    // A length shorter than the header gives a checksum of 0.
    EXPECT_EQ(FrameChecksum(&frame), 0);
}

TEST(FrameChecksum, SealAgreesWithTheSimulatedDevice) {
    CommFrame frame{};
    frame.Start = FRAME_START;
    frame.Source = 2;
    frame.Dest = 1;
    frame.Cmd = 0x1234;
    frame.Length = 9 + 3;
    frame.Data[0] = 0xFF, frame.Data[1] = 0x80, frame.Data[2] = 0x01;
    SealFrame(frame);
    const uint8_t data[] = {0xFF, 0x80, 0x01};
    const auto expected = sim::BuildFrame(2, 1, 0x1234, data, 3);
    EXPECT_EQ(std::vector<uint8_t>(FrameBytes(frame), FrameBytes(frame) + 12), expected);
}

TEST(FrameAssembler, TakesSeveralFramesOfOneChunkAndSkipsBytesBetween) {
    FrameAssembler assembler;
    Collector sink;
    const auto a = Frame(0x0150, 4), b = Frame(0x0120, 49, 0x22);
    // None of the three stray bytes is 0xEF, so the assembler skips them and finds b.
    const auto chunk = Join({a, {0x00, 0x13, 0x37}, b});
    assembler.Feed(chunk.data(), chunk.size(), 0, sink);
    ASSERT_EQ(sink.frames.size(), 2u);
    EXPECT_EQ(sink.frames[0], a);
    EXPECT_EQ(sink.frames[1], b);
    EXPECT_EQ(sink.dropped, 0);
}

TEST(FrameAssembler, DropsAChunkThatDoesNotStartAFrame) {
    FrameAssembler assembler;
    Collector sink;
    // Dropping works per chunk: the valid frame behind the stray byte is lost too, and the drop is
    // counted once.
    const auto chunk = Join({{0x42}, Frame(0x0150, 4)});
    assembler.Feed(chunk.data(), chunk.size(), 0, sink);
    EXPECT_TRUE(sink.frames.empty());
    EXPECT_EQ(sink.dropped, 1);
}

TEST(FrameAssembler, JoinsASplitFrameOnlyWithinTheFrameTimeout) {
    const auto frame = Frame(0x0150, 20);
    const std::vector<uint8_t> head(frame.begin(), frame.begin() + 10), tail(frame.begin() + 10, frame.end());
    {
        FrameAssembler assembler(50, 1000);
        Collector sink;
        assembler.Feed(head.data(), head.size(), 1000, sink);
        assembler.Feed(tail.data(), tail.size(), 1050, sink);
        ASSERT_EQ(sink.frames.size(), 1u);
        EXPECT_EQ(sink.frames[0], frame);
    }
    {
        FrameAssembler assembler(50, 1000);
        Collector sink;
        assembler.Feed(head.data(), head.size(), 1000, sink);
        assembler.Feed(tail.data(), tail.size(), 1051, sink);  // late: abandoned, and the tail is no frame
        EXPECT_TRUE(sink.frames.empty());
        EXPECT_EQ(sink.dropped, 1);
        EXPECT_FALSE(assembler.IsFrameOpen());
    }
}

TEST(FrameAssembler, LengthsOutsideTheFrameDropItAndScanningGoesOn) {
    for (uint16_t badLength : {uint16_t{280}, uint16_t{0xFFFF}, uint16_t{8}, uint16_t{0}}) {
        FrameAssembler assembler;
        Collector sink;
        // Only the 2-byte length changes: 280 and 0xFFFF are above the largest frame of 279, and 8
        // and 0 are below the 9-byte minimum.
        std::vector<uint8_t> bad = {0xEF, 2, 1, 0x50, 0x01, 0, 0, 0xAA, 0xBB};
        PutU16LE(&bad[5], badLength);
        const auto good = Frame(0x0150, 4);
        const auto chunk = Join({bad, good});  // the good frame starts at the tenth byte
        assembler.Feed(chunk.data(), chunk.size(), 0, sink);
        ASSERT_EQ(sink.frames.size(), 1u) << badLength;
        EXPECT_EQ(sink.frames[0], good);
    }
}

TEST(FrameAssembler, TakesTheLargestFrameAndRefusesABadChecksum) {
    FrameAssembler assembler;
    Collector sink;
    const auto largest = Frame(0x1001, MAX_FRAME_DATA);
    // MAX_FRAME_DATA data bytes plus the 9 bytes of framing give exactly the largest frame.
    ASSERT_EQ(largest.size(), MAX_FRAME_LENGTH);
    assembler.Feed(largest.data(), largest.size(), 0, sink);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_FALSE(assembler.IsFrameOpen());

    auto corrupt = Frame(0x0150, 4);
    // Byte 8 is a data byte of the 13-byte frame, so the header stays valid and only the checksum
    // can reject the frame.
    corrupt[8] ^= 1;
    assembler.Feed(corrupt.data(), corrupt.size(), 0, sink);
    EXPECT_EQ(sink.frames.size(), 1u);
}

}  // namespace

// The voice pool: number spelling, sequences, voice actions, beeps, the WAVs it plays and the
// images it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/bytes.h"
#include "voice/voicedata.h"
#include "voice/voicepool.h"
#include "voicetestutil.h"

using namespace voicetest;
using Ids = std::vector<uint16_t>;

namespace {
// Twelve entries is exactly the free room SpellInteger needs; with 11 it writes nothing.
Ids Spell(uint32_t value) {
    uint16_t out[12];
    return Ids(out, out + CVoicePool::SpellInteger(out, value, 12));
}

// This reads back the pool's own sequence buffer, which holds what PlayVoiceSequence expanded.
Ids Collect(CVoicePool& pool, Ids entries, int32_t value) {
    pool.PlayVoiceSequence(entries.data(), uint32_t(entries.size()), value);
    return Ids(pool.Sequence(), pool.Sequence() + pool.SequenceCount());
}

// The fixture's image, built and loaded.
struct Fixture {
    // The temporary folder is named after the running test, so tests never share fixture files.
    TempDir temp{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    VoicePaths paths = MakeFixture(temp.dir);
    VoiceAliases aliases;
    Messages messages;
    CVoicePool pool;
    // The fixture list is generated and loaded into the pool, which Image() then reads back.
    Fixture() { EXPECT_TRUE(GenerateVoiceFiles(paths, aliases, pool, messages)); }
    std::vector<uint8_t> Image() const { return pool.Image(); }
};
}  // namespace

TEST(VoicePool, SpellsIntegersInGermanWordOrder) {
    // Units come before tens joined by 39, so 21 spells as 1, 39, 20. For 123456, 123 is 1 28 3 39
    // 20 and 29 closes the thousands, then 456 follows.
    const std::pair<uint32_t, Ids> cases[] = {
        {0, {0}},
        {1, {63}},
        {21, {1, 39, 20}},
        {100, {1, 28}},
        {1001, {1, 29, 63}},
        {101000, {1, 28, 63, 29}},
        {123456, {1, 28, 3, 39, 20, 29, 4, 28, 6, 39, 23}},
        {30000, {21, 29}},
        {1000000, {0}},  // spoken modulo 1,000,000
    };
    for (const auto& [value, ids] : cases) EXPECT_EQ(Spell(value), ids) << value;
    uint16_t out[16];
    EXPECT_EQ(CVoicePool::SpellInteger(out, 5, 11), 0u);  // fewer than 12 free entries
}

TEST(VoicePool, SpellsFractions) {
    struct Case {
        uint32_t fraction, digits;
        Ids ids;
    };
    // A fraction of 1 is said as 63, just as a digit 1 is. Seven with 12 digits yields only ten
    // ids, nine zeros and then 7.
    const Case cases[] = {{5, 2, {0, 5}}, {50, 2, {5, 0}}, {0, 2, {0}}, {500, 3, {5, 0}},
                          {1, 0, {63}},   {11, 2, {63, 63}}, {7, 12, {0, 0, 0, 0, 0, 0, 0, 0, 0, 7}}};
    for (const Case& c : cases) {
        uint16_t out[16];
        EXPECT_EQ(Ids(out, out + CVoicePool::SpellFraction(out, c.fraction, c.digits, 16)), c.ids)
            << c.fraction << "/" << c.digits;
    }
    uint16_t out[4];
    // With room for two ids, the three digits of 123 stop at two.
    EXPECT_EQ(CVoicePool::SpellFraction(out, 123, 3, 2), 2u);
}

TEST(VoicePool, ExpandsSequences) {
    CVoicePool pool;
    struct Case {
        Ids entries;
        int32_t value;
        Ids ids;
    };
    // A value of 0 gets no sign, -5 gets 34 and 7 gets 38. With 0x4020, -1 is taken as 4294967295
    // and spoken modulo 1,000,000 as 967295. INT32_MIN keeps its sign and speaks 483648.
    const Case cases[] = {
        {{0x4002}, 1234, {12, 33, 3, 4}},
        {{0x4010}, 0, {0}},
        {{0x4010}, -5, {34, 5}},
        {{0x4010}, 7, {38, 7}},
        {{0x4000}, 7, {7}},
        {{0x4020}, -1, {9, 28, 7, 39, 24, 29, 2, 28, 5, 39, 27}},
        {{0x4000}, INT32_MIN, {34, 4, 28, 3, 39, 26, 29, 6, 28, 8, 39, 22}},
        {{0x4004, 0x4014, 0x4024, 12}, 3, {0x4004, 0x4014, 0x4024, 12}},  // no placeholders
        {{0x4013}, 1234, {38, 63, 33, 2, 3, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(Collect(pool, c.entries, c.value), c.ids) << c.value;
}

TEST(VoicePool, CollectsAtMost256Ids) {
    CVoicePool pool;
    // Three hundred plain ids are cut to the 256 the buffer holds.
    EXPECT_EQ(Collect(pool, Ids(300, 5), 0).size(), 256u);
    // With 250 words collected, the number finds fewer than 12 free entries and says nothing;
    // the separator and the fraction still fit.
    Ids entries(250, 5);
    // The six entries left cannot hold the 12 a number needs, so 12 of 123 is skipped and only
    // separator 33 and digit 3 follow.
    entries.push_back(0x4001);
    Ids ids = Collect(pool, entries, 123);
    ASSERT_EQ(ids.size(), 252u);
    EXPECT_EQ(ids[250], 33);
    EXPECT_EQ(ids[251], 3);
    // Numbers up to the very end never write past 256.
    ids = Collect(pool, Ids(100, 0x4013), -123456);
    EXPECT_LE(ids.size(), 256u);
    EXPECT_EQ(ids[0], 34);
}

TEST(VoicePool, ActionValueByType) {
    struct Case {
        uint32_t raw;
        uint16_t param;
        int32_t value;
    };
    float f = -2.75f;
    uint32_t fbits;
    std::memcpy(&fbits, &f, 4);
    // The low nibble picks the type. Types 0 and 1 are 8-bit, 2 and 3 are 16-bit and 4 and 5 are
    // 32-bit, each pair signed and unsigned. Type 6 is a float truncated toward zero and type 7
    // gives 0.
    const Case cases[] = {
        {0xFF, 0, -1},          {0xFF, 1, 255},         {0xFFFE, 2, -2},       {0xFFFE, 3, 65534},
        {0xFFFFFFFF, 4, -1},    {0xFFFFFFFF, 5, -1},    {fbits, 6, -2},        {1234, 7, 0},
        {0x12345678, 0x11, 0x78},  // only the low 4 bits of Param give the type
    };
    for (const Case& c : cases) EXPECT_EQ(CVoicePool::ActionValue(c.raw, c.param, false, 0, 0), c.value) << c.param;
    // 123 × 0.1 = 12.3, which truncates to 12.
    EXPECT_EQ(CVoicePool::ActionValue(123, 3, true, 0.1, 0), 12);
    // 10 × -1.5 + 0.2 = -14.8, truncated toward zero to -14.
    EXPECT_EQ(CVoicePool::ActionValue(10, 3, true, -1.5, 0.2), -14);
    // Not a number, infinite or beyond 64 bits: 0; beyond 32 bits: the low 32 bits.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&fbits, &nan, 4);
    EXPECT_EQ(CVoicePool::ActionValue(fbits, 6, false, 0, 0), 0);
    EXPECT_EQ(CVoicePool::ActionValue(1, 5, true, std::numeric_limits<double>::infinity(), 0), 0);
    EXPECT_EQ(CVoicePool::ActionValue(1, 5, true, 1e30, 0), 0);
    // 2^32 + 5 keeps only its low 32 bits, which is 5.
    EXPECT_EQ(CVoicePool::ActionValue(1, 5, true, 4294967296.0 + 5, 0), 5);
}

TEST(VoicePool, SaysValuesThroughEveryActionWithTheId) {
    Fixture fx;
    CaptureSink sink;
    // With one decimal, 12 reads as 1.2. The 1 is said as 63 and follows phrase 100.
    fx.pool.SayValue(7, 123);  // 12.3 truncated to 12, one decimal: "100" one . two
    EXPECT_EQ(sink.Firsts(), (std::vector<int>{100, 63, 33, 2}));
    sink.wavs.clear();
    fx.pool.SayValue(8, 123);  // no such action
    EXPECT_TRUE(sink.wavs.empty());

    // Two actions with the same id both speak, in record order.
    VoiceSettings s;
    for (int i = 0; i < 2; ++i) {
        VoiceAction& a = s.actions.emplace_back();
        a.ID = -2;
        a.sequence = {uint16_t(i == 0 ? 5 : 6)};
    }
    for (int id : {5, 6}) s.phrases.push_back({int16_t(id), (fx.temp.dir / "list/sounds").string() + "/p" + std::to_string(id) + ".wav", ""});
    std::vector<uint8_t> image;
    ASSERT_NE(BuildVoiceData(s, image, fx.messages), 0u);
    CVoicePool pool;
    ASSERT_TRUE(pool.Load(image.data(), image.size()));
    pool.SayValue(0xFFFE, 0);  // ids compare as 16-bit patterns
    EXPECT_EQ(sink.Firsts(), (std::vector<int>{5, 6}));
}

TEST(VoicePool, PlaysPhrasesAsWavFiles) {
    Fixture fx;
    CaptureSink sink;
    // Phrase 3's WAV must reach the sink byte for byte as it was written.
    fx.pool.PlayVoiceSample(3);
    ASSERT_EQ(sink.wavs.size(), 1u);
    const std::string expected = WavBytes(std::vector<uint8_t>(8, 3));
    EXPECT_EQ(std::string(sink.wavs[0].begin(), sink.wavs[0].end()), expected);
    fx.pool.PlayVoiceSample(44);  // no such phrase
    // After Reset the pool is unloaded. Neither the phrase nor the synthesized beep 4096 plays, so
    // the count stays at 1.
    fx.pool.Reset();
    fx.pool.PlayVoiceSample(3);
    fx.pool.PlayVoiceSample(4096);
    EXPECT_EQ(sink.wavs.size(), 1u);
}

TEST(VoicePool, SynthesizesBeeps) {
    Fixture fx;
    CaptureSink sink;
    struct Case {
        uint16_t id;
        uint32_t total, tone;
    };
    // At 44000 Hz, 8800 samples is 0.2 s with 0.1 s of tone, and 26400 samples is 0.6 s with 0.5 s
    // of tone.
    const Case cases[] = {{4096, 8800, 4400}, {4097, 26400, 22000}, {4098, 13200, 11000}, {4099, 8800, 2200}};
    for (const Case& c : cases) {
        sink.wavs.clear();
        fx.pool.PlayVoiceSample(c.id);
        ASSERT_EQ(sink.wavs.size(), 1u);
        const std::vector<uint8_t>& w = sink.wavs[0];
        ASSERT_EQ(w.size(), 44 + c.total) << c.id;
        EXPECT_EQ(GetU32LE(&w[24]), 44000u);
        EXPECT_EQ(GetU32LE(&w[40]), c.total);
        size_t lastTone = 0;
        for (size_t n = 0; n < c.total; ++n) {
            ASSERT_TRUE(w[44 + n] == 0 || w[44 + n] == 0x40);
            if (w[44 + n]) lastTone = n;
        }
        EXPECT_LT(lastTone, c.tone) << c.id;
        EXPECT_GE(lastTone, c.tone - 50) << c.id;
        if (c.id != 4098) {
            // Sample 24 is high and 25 is low, so the half-period is 25 samples: 44000 / 50 = 880
            // Hz.
            EXPECT_EQ(w[44 + 24], 0x40);
            EXPECT_EQ(w[44 + 25], 0);
        }
    }
    // The sweep starts near 440 Hz: the first 49 samples high, then low.
    sink.wavs.clear();
    fx.pool.PlayVoiceSample(4098);
    EXPECT_EQ(sink.wavs[0][44 + 48], 0x40);
    EXPECT_EQ(sink.wavs[0][44 + 60], 0);
}

TEST(VoicePool, LoadRefusesImagesThatDoNotHoldTogether) {
    Fixture fx;
    const std::vector<uint8_t> good = fx.Image();
    auto with = [&](uint32_t offset, uint32_t value) {
        std::vector<uint8_t> img = good;
        PutU32LE(&img[offset], value);
        return img;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        size_t size;
        VoiceImageFault fault;
    };
    const uint32_t total = uint32_t(good.size());
    // TotalLength equals this image's size, which is one byte over the pool's capacity.
    std::vector<uint8_t> big(kVoicePoolCapacity + 1, 0);
    PutU32LE(big.data(), uint32_t(big.size()));
    using F = VoiceImageFault;
    const Case cases[] = {
        {"fewer than 66 bytes", good, 65, F::Short},
        {"TotalLength below 66", with(0, 65), total, F::TotalTooSmall},
        {"TotalLength above the bytes", with(0, total + 1), total, F::Cut},
        {"cut file", good, total - 1, F::Cut},
        {"TotalLength above the capacity", big, big.size(), F::TotalTooLarge},
        // A file longer than the pool arrives cut at its capacity: its length is what is wrong.
        {"TotalLength above the capacity, cut there", big, kVoicePoolCapacity, F::TotalTooLarge},
        {"formula table past the end", with(VoiceDataHeader::FormulaCount, 0x10000000), total, F::CountsTooLarge},
        {"phrase table past the end", with(VoiceDataHeader::PhraseCount, 0xFFFFFFFF), total, F::CountsTooLarge},
    };
    for (const Case& c : cases) {
        CVoicePool pool;
        // A good image is loaded first, so each refusal must also drop what was loaded before.
        ASSERT_TRUE(pool.Load(good.data(), good.size()));
        EXPECT_FALSE(pool.Load(c.image.data(), c.size)) << c.what;
        EXPECT_FALSE(pool.IsLoaded()) << c.what;
        EXPECT_EQ(pool.PhraseCount(), 0u);
        const VoiceImageCheck check = CheckVoiceImage(c.image.data(), c.size);
        EXPECT_EQ(check.fault, c.fault) << c.what;
        // The check echoes the byte count it was handed, not TotalLength.
        EXPECT_EQ(check.size, c.size) << c.what;
    }
    const VoiceImageCheck counts = CheckVoiceImage(with(VoiceDataHeader::PhraseCount, 0xFFFFFFFF).data(), total);
    EXPECT_EQ(counts.phrases, 0xFFFFFFFFu);
    EXPECT_EQ(counts.total, total);
    // The table sizes are summed in 64 bits, so 0xFFFFFFFF phrases exceed the total instead of
    // wrapping below it.
    EXPECT_GT(counts.tables, uint64_t(total));
    EXPECT_EQ(CheckVoiceImage(good.data(), good.size()).fault, F::None);
    EXPECT_FALSE(CVoicePool().Load(nullptr, 100));
    // More bytes than TotalLength: only TotalLength count.
    std::vector<uint8_t> longer = good;
    longer.resize(good.size() + 100, 0xAA);
    CVoicePool pool;
    // The 100 trailing bytes are ignored, and Image() returns just TotalLength bytes.
    EXPECT_TRUE(pool.Load(longer.data(), longer.size()));
    EXPECT_EQ(pool.Image().size(), good.size());
}

TEST(VoicePool, PlaysNothingOutsideTheImage) {
    Fixture fx;
    std::vector<uint8_t> img = fx.Image();
    // The phrase table starts after a 64-byte header, one 18-byte formula record and two 12-byte
    // action records. The action table starts right after the formula.
    const uint32_t phrases = 64 + 18 * 1 + 12 * 2;
    const uint32_t actions = 64 + 18;
    // Phrase 0's samples run past the end; action 9's sequence starts past it.
    PutU32LE(&img[phrases + 10], uint32_t(img.size() - 4));
    // Offset 8 in the second action record, which belongs to action 9, gets 0xFFFFFFFF.
    PutU32LE(&img[actions + 12 + 8], 0xFFFFFFFF);
    CVoicePool pool;
    ASSERT_TRUE(pool.Load(img.data(), img.size()));
    CaptureSink sink;
    pool.PlayVoiceSample(0);
    pool.SayValue(9, 0);
    EXPECT_TRUE(sink.wavs.empty());
    // Phrase 1 is untouched and still plays, so the pool did load and only the patched entries
    // were skipped.
    pool.PlayVoiceSample(1);
    EXPECT_EQ(sink.wavs.size(), 1u);
}

// Hand-made packets and bundles, a small phrase table and temporary files for the navigation
// tests.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nav/navsample.h"
#include "nav/navsamplelist.h"
#include "nav/navvalues.h"
#include "platform/bytes.h"

namespace navtest {

// The memset over sizeof(PacketBundle) clears every member, so each Has flag reads 0 and no packet
// counts as present until a Fill function below sets its flag.
inline std::unique_ptr<PacketBundle> EmptyBundle() {
    auto b = std::make_unique<PacketBundle>();
    std::memset(b.get(), 0, sizeof(PacketBundle));
    return b;
}

// A transmitter packet whose fields all read as absent, at time t.
inline void FillTx(PacketBundle& b, uint32_t t) {
    uint8_t* p = b.TxPacket;
    std::memset(p, 0, sizeof b.TxPacket);
    PutU16LE(p, kNavPacketTx);
    PutU32LE(p + 4, t);
    p[8] = 0x80;
    p[13] = p[14] = p[15] = 0xFF;
    PutU16LE(p + 18, 0xFFFF);
    p[20] = p[21] = 0x80;
    // Twenty blocks of 24 bytes from offset 22, each made of eight 3-byte groups 80 08 00. In
    // Put12's layout such a group holds two 12-bit values of 0x800, which is -2048 as signed. The
    // last block ends at 501, just before the run set at 502.
    for (int k = 0; k < 20; ++k)
        for (int i = 0; i < 24; i += 3) {
            p[22 + 24 * k + i] = 0x80;
            p[23 + 24 * k + i] = 0x08;
        }
    std::memset(p + 502, 0xFF, 40);
    std::memset(p + 542, 13, 20);
    b.HasTx = 1;
}

// A receiver packet whose fields all read as absent (no fix), at time t.
inline void FillRx(PacketBundle& b, uint32_t t) {
    uint8_t* p = b.RxPacket;
    std::memset(p, 0, sizeof b.RxPacket);
    PutU16LE(p, kNavPacketRx);
    PutU32LE(p + 4, t);
    p[8] = 0x80;
    p[27] = p[28] = 0xFF;
    PutU16LE(p + 31, 0xFFFF);
    p[33] = p[34] = 0x80;
    // Same pattern as FillTx, with three arrays per k: 24-byte blocks from 35 that end before 515,
    // 48-byte blocks from 595 that end at 1554, and five -2048 words per k from 1555.
    for (int k = 0; k < 20; ++k) {
        for (int i = 0; i < 24; i += 3) {
            p[35 + 24 * k + i] = 0x80;
            p[36 + 24 * k + i] = 0x08;
        }
        for (int i = 0; i < 48; i += 3) {
            p[595 + 48 * k + i] = 0x80;
            p[596 + 48 * k + i] = 0x08;
        }
        for (int g = 0; g < 5; ++g) PutU16LE(p + 1555 + 10 * k + 2 * g, static_cast<uint16_t>(-2048));
    }
    std::memset(p + 515, 0xFF, 80);
    std::memset(p + 3255, 13, 20);
    b.HasRx = 1;
}

// Sets the position of a receiver packet (flag set) in its own units.
inline void SetRxPosition(PacketBundle& b, double lat, double lon, double alt, double speedKmh, double course) {
    uint8_t* p = b.RxPacket;
    // Degrees are scaled by 60000 and pass through int32, so a negative value is stored in two's
    // complement: lat -1.5 gives -90000, stored as 0xFFFEA070.
    PutU32LE(p + 13, static_cast<uint32_t>(static_cast<int32_t>(lat * 60000)));
    PutU32LE(p + 17, static_cast<uint32_t>(static_cast<int32_t>(lon * 60000)));
    // The 0x8000 bit is set as the flag, so the truncated speed must stay below 0x8000. Altitude
    // is in tenths (12.3 m gives 123) and course in hundredths (90 gives 9000).
    PutU16LE(p + 21, static_cast<uint16_t>(0x8000 | static_cast<int>(speedKmh * 10 / 1.85539787)));
    PutU16LE(p + 23, static_cast<uint16_t>(static_cast<int16_t>(alt * 10)));
    PutU16LE(p + 25, static_cast<uint16_t>(course * 100));
}

// Writes value v (signed 12 bits) at index i of a packed signed 12-bit array.
inline void Put12(uint8_t* base, int i, int v) {
    // Two values share three bytes, so each write keeps the other value's nibble of p[1] and
    // neighbours can be set in any order. For example, i = 3 and v = -1 set the low nibble of
    // base[4] to F and base[5] to 0xFF.
    const unsigned u = static_cast<unsigned>(v) & 0xFFF;
    uint8_t* p = base + (i / 2) * 3;
    if (i % 2 == 0) {
        p[0] = static_cast<uint8_t>(u >> 4);
        p[1] = static_cast<uint8_t>((p[1] & 0x0F) | ((u & 0xF) << 4));
    } else {
        p[1] = static_cast<uint8_t>((p[1] & 0xF0) | (u >> 8));
        p[2] = static_cast<uint8_t>(u);
    }
}

// Packs 12-bit current values with the current array's own nibble order.
inline void PutCurrent(uint8_t* base, int i, unsigned v) {
    // Even index: low 8 bits first, then bits 8-11 in the next byte's high nibble. Odd index: top
    // nibble low in byte (3 * i) / 2, then the low 8 bits. For example, i = 1 and v = 0xABC give
    // base[1] low nibble A and base[2] = 0xBC. v is not masked, so it must fit in 12 bits.
    uint8_t* p = base + (3 * i) / 2;
    if (i % 2 == 0) {
        p[0] = static_cast<uint8_t>(v & 0xFF);
        p[1] = static_cast<uint8_t>((p[1] & 0x0F) | ((v >> 4) & 0xF0));
    } else {
        p[0] = static_cast<uint8_t>((p[0] & 0xF0) | (v >> 8));
        p[1] = static_cast<uint8_t>(v & 0xFF);
    }
}

// One SCU directory entry with its block of values.
struct ScuEntry {
    uint16_t measId;
    uint8_t rate;
    std::vector<uint8_t> block;
};

// Layout: type, total length at 2 (written last), time at 4, count at 8, one 4-byte record per
// entry from 10, then the blocks in the same order. For example, 6- and 2-byte blocks land at 18
// and 24, giving length 26.
inline void FillScu(PacketBundle& b, uint32_t t, const std::vector<ScuEntry>& entries) {
    uint8_t* p = b.ScuPacket;
    std::memset(p, 0, sizeof b.ScuPacket);
    PutU16LE(p, kNavPacketScu);
    PutU32LE(p + 4, t);
    PutU16LE(p + 8, static_cast<uint16_t>(entries.size()));
    size_t pos = 10;
    for (const ScuEntry& e : entries) {
        PutU16LE(p + pos, e.measId);
        p[pos + 2] = e.rate;
        pos += 4;
    }
    for (const ScuEntry& e : entries) {
        // An entry with an empty block still gets its directory record but adds no bytes.
        if (!e.block.empty()) std::memcpy(p + pos, e.block.data(), e.block.size());
        pos += e.block.size();
    }
    PutU16LE(p + 2, static_cast<uint16_t>(pos));
    b.HasScu = 1;
}

inline void FillEvent(PacketBundle& b, uint32_t t, uint16_t length) {
    uint8_t* p = b.EventPacket;
    std::memset(p, 0, sizeof b.EventPacket);
    PutU16LE(p, kNavPacketEvent);
    PutU16LE(p + 2, length);
    PutU32LE(p + 4, t);
    // length counts from the packet start, header included. Each payload byte holds its own offset
    // cut to 8 bits, and a length of 8 or less leaves no payload.
    for (int i = 8; i < length; ++i) p[i] = static_cast<uint8_t>(i);
    b.HasEvent = 1;
}

// Keeps every change in arrival order and counts the extent notices.
struct RecordingListener : INavSampleListener {
    std::vector<NavSampleChange> changes;
    int extents = 0;
    void OnSamplesChanged(NavSampleChange change) override { changes.push_back(change); }
    void OnExtentsChanged() override { ++extents; }
};

// Phrases for names and formats: "name<id>" for names, unit formats for a few values.
inline NavValueText TestTexts() {
    // Because the map is static, it is built once and the lambda uses it without a capture. An
    // unknown id comes back as "p" plus the id, for example "p141280".
    static const std::map<int, std::string> phrases = {
        {80100, "Time"},      {80190, "UTC"},       {80200, "%.1f s"},  {80290, "%Y-%m-%d %H:%M:%S"},
        {80221, "%.2f V"},    {80226, "%.2f"},      {80227, "%.0f"},    {80249, "%.2f A"},
        {80160, "Ch %d"},     {80360, "Channel %d"}, {80161, "S%d"},    {80361, "Servo %d"},
        {80260, "%.1f %%"},   {80261, "%.1f %%"},   {80203, "%.1f m"},  {80284, "%.1f m"},
        {80121, "TxV"},       {80321, "Transmitter voltage"}, {80220, "%.0f \u00B0C"},
    };
    NavValueText texts;
    texts.SetPhraseSource([](int id) {
        const auto it = phrases.find(id);
        if (it != phrases.end()) return it->second;
        return std::string("p") + std::to_string(id);
    });
    return texts;
}

// A fresh file path in folder, the temporary one unless given, removed with the object.
class TempPath {
public:
    explicit TempPath(const std::string& name,
                      const std::filesystem::path& folder = std::filesystem::temp_directory_path()) {
        // The counter is shared by every TempPath in the process, and the process id is added, so
        // equal name arguments still give distinct paths.
        static int counter = 0;
        m_path = (folder /
                  ("vorlanta_nav_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" + name))
                     .string();
    }
    ~TempPath() {
        // The error_code overload reports failure instead of throwing, so a path that was never
        // written is dropped quietly.
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    const std::string& str() const { return m_path; }

private:
    std::string m_path;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // If the file cannot be opened, nothing is inserted and the result is empty.
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    // Opening truncates an existing file, and binary mode prevents newline translation.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    // A trailing CRLF adds no empty last line, while a blank line in between is kept: "a\r\n\r\nb"
    // gives "a", "", "b". A lone "\n" stays inside its line.
    while (from < text.size()) {
        const size_t end = text.find("\r\n", from);
        if (end == std::string::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

}  // namespace navtest

// GPX files of shapes that cost a reader time beyond their size if it resolves names by
// climbing: deep nesting of prefixed elements, closed or cut, in UTF-8 or UTF-16; a root with
// very many attributes over very many prefixed children; and a plain track of the same size to
// compare them with. Each is about the size asked for.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

enum class GpxShape {
    Nested,          // prefixed elements nested to the end, a point at the bottom, closed
    NestedCut,       // the same, cut before any end tag
    NestedGpx,       // nested, the prefix bound to GPX 1.1
    NestedUtf16Cut,  // the first, in UTF-16 with its byte-order mark, cut
    Wide,            // a root with many attributes over many prefixed children
    Plain,           // a track as the GPX export writes it
};

inline const char* GpxShapeName(GpxShape shape) {
    switch (shape) {
    case GpxShape::Nested: return "nested prefixed elements";
    case GpxShape::NestedCut: return "nested prefixed elements, cut";
    case GpxShape::NestedGpx: return "nested elements bound to GPX";
    case GpxShape::NestedUtf16Cut: return "nested, UTF-16, cut";
    case GpxShape::Wide: return "many attributes, many children";
    case GpxShape::Plain: return "plain track";
    }
    return "";
}

// A plain track's points, as the export writes them, until bytes are reached.
inline void AppendPlainPoints(std::string& text, uint64_t bytes) {
    char point[512];
    for (uint32_t i = 0; text.size() < bytes; ++i) {
        const double angle = i * 0.0003;
        const time_t t = 1400000000 + i;
        std::tm tm{};
        gmtime_r(&t, &tm);
        const int n = std::snprintf(
            point, sizeof point,
            "   <trkpt lat=\"%.9f\" lon=\"%.9f\">\r\n    <ele>%.6f</ele>\r\n"
            "    <time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>\r\n    <course>%.6f</course>\r\n"
            "    <speed>%.6f</speed>\r\n   </trkpt>\r\n",
            48.0 + 0.05 * std::sin(angle), 9.0 + 0.05 * std::cos(angle), 400 + 100 * std::sin(angle * 7),
            tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, std::fmod(i * 0.7, 360.0),
            10 + 5 * std::sin(angle * 3));
        text.append(point, static_cast<size_t>(n));
    }
}

inline std::string GpxShapeText(GpxShape shape, uint64_t bytes) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string text;
    text.reserve(bytes + 1024);
    switch (shape) {
    case GpxShape::Nested:
    case GpxShape::NestedCut:
    case GpxShape::NestedGpx:
    case GpxShape::NestedUtf16Cut: {
        const bool gpx = shape == GpxShape::NestedGpx, closed = shape == GpxShape::Nested || gpx;
        const bool utf16 = shape == GpxShape::NestedUtf16Cut;
        const std::string open = gpx ? "<g:a>" : "<p:a>", close = gpx ? "</g:a>" : "</p:a>";
        // A UTF-16 file takes two bytes a character.
        const uint64_t characters = utf16 ? bytes / 2 : bytes;
        const uint64_t depth = characters / (open.size() + (closed ? close.size() : 0));
        text += utf16 ? "<?xml version=\"1.0\"?>\n" : head;
        text += gpx ? "<gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\">" : "<gpx xmlns:p=\"http://example.com/p\">";
        for (uint64_t i = 0; i < depth; ++i) text += open;
        text += gpx ? "<g:trkpt lat=\"47.5\" lon=\"8.25\"><g:ele>512</g:ele></g:trkpt>"
                    : "<trkpt lat=\"47.5\" lon=\"8.25\"><ele>512</ele></trkpt>";
        if (closed) {
            for (uint64_t i = 0; i < depth; ++i) text += close;
            text += "</gpx>\n";
        }
        if (!utf16) break;
        std::string wide = "\xFF\xFE";  // little-endian; the text is ASCII
        wide.reserve(2 * text.size() + 2);
        for (char c : text) {
            wide += c;
            wide += '\0';
        }
        return wide;
    }
    case GpxShape::Wide: {
        // Near half the bytes in attributes of the root, the rest in prefixed children.
        text += head + "<gpx";
        for (uint32_t i = 0; text.size() < bytes * 45 / 100; ++i) text += " a" + std::to_string(i) + "=\"1\"";
        text += " xmlns:p=\"http://example.com/p\"><trk><trkseg>";
        text += "<trkpt lat=\"47.5\" lon=\"8.25\"><ele>512</ele></trkpt>";
        while (text.size() < bytes) text += "<p:b/>";
        text += "</trkseg></trk></gpx>\n";
        break;
    }
    case GpxShape::Plain:
        text += head + "<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\">\r\n <trk>\r\n  <trkseg>\r\n";
        AppendPlainPoints(text, bytes);
        text += "  </trkseg>\r\n </trk>\r\n</gpx>\r\n";
        break;
    }
    return text;
}

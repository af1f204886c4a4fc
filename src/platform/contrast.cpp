/*
 * Computes luminance from sRGB: each channel byte is linearised, then weighted 0.2126, 0.7152 and
 * 0.0722 for red, green and blue.
 */
#include "platform/contrast.h"

#include <algorithm>
#include <cmath>

namespace {
// One sRGB channel (0..255) in linear light.
double Linear(uint32_t channel) {
    // The mask takes only the low byte, so callers shift the wanted channel down first.
    const double c = double(channel & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// Linear light (0..1) as an sRGB channel 0..255.
uint32_t Encoded(double linear) {
    const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return uint32_t(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}
}  // namespace

double RelativeLuminance(uint32_t colorRef) {
    return 0.2126 * Linear(colorRef) + 0.7152 * Linear(colorRef >> 8) + 0.0722 * Linear(colorRef >> 16);
}

double ContrastRatio(uint32_t a, uint32_t b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The 0.05 keeps the ratio finite for black: black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t ReadableTextColour(uint32_t background) {
    // On a tie, black is chosen.
    return ContrastRatio(background, 0x000000) >= ContrastRatio(background, 0xFFFFFF) ? 0x000000 : 0xFFFFFF;
}

uint32_t GreyOfSameLuminance(uint32_t colorRef) {
    const uint32_t v = Encoded(RelativeLuminance(colorRef));
    // The single encoded value goes into all three channel bytes.
    return v | v << 8 | v << 16;
}

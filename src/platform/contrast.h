// How well a text reads on its background: the contrast ratio of two colours as the web's
// accessibility guidelines define it, from 1 (the same colour) to 21 (black on white).
#pragma once

#include <cstdint>

// The least ratio at which normal-sized text reads for most people.
inline constexpr double kMinTextContrast = 4.5;
// The least ratio at which a line or a shape stands out from what lies around it.
inline constexpr double kMinGraphicContrast = 3.0;

// Relative luminance (0..1) of a 0x00BBGGRR colour.
double RelativeLuminance(uint32_t colorRef);
// Contrast ratio of two 0x00BBGGRR colours, in either order.
double ContrastRatio(uint32_t a, uint32_t b);
// Black or white, whichever reads better on background (both 0x00BBGGRR).
uint32_t ReadableTextColour(uint32_t background);
// The grey of the same relative luminance (0x00BBGGRR): a picture greyed this way keeps the
// contrast between its colours, so what read in colour still reads.
uint32_t GreyOfSameLuminance(uint32_t colorRef);

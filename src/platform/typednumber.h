// Numbers the user types into a field. The language's decimal mark is taken and, where that
// mark is a comma, a point as well: people type either, and "12.5" in German means 12.5, not
// 12. A text that could mean another number (thousands separators, two marks, a comma where
// the mark is a point, a point before exactly three digits where the mark is a comma: "1.000"
// is a thousand to a German reader) or that holds more than one number is refused with its
// reason, never read up to where it stops.
#pragma once

#include <string_view>

#include "platform/format.h"

enum class TypedNumber {
    Taken,           // read whole
    NotANumber,      // empty, no digit where the number begins, or more than a number
    Ambiguous,       // two marks, thousands separators, or a comma where the mark is a point
    NotWhole,        // a fraction in a field of whole numbers
    OutOfRange,      // a number the field cannot hold
    ThousandsGroup,  // a point before exactly three digits where the mark is a comma
};

// One number, with white space around it: an optional sign, digits, then at most one decimal
// mark and more digits. unit, when given, may follow the number (a value shown with its unit
// and edited in place keeps it). out is left alone unless the text is taken.
TypedNumber ReadTypedNumber(std::string_view text, double& out, char separator = UiDecimalSeparator(),
                            std::string_view unit = {});
// The same for a field of whole numbers: "12,0" is 12, "12,5" is refused.
TypedNumber ReadTypedWholeNumber(std::string_view text, double& out, char separator = UiDecimalSeparator());

// The phrase that tells the user why a typed text was not taken; 0 for one that was.
int TypedNumberRefusalPhrase(TypedNumber result);
// The phrase that tells the user which number ("%d") a field took in place of one typed beyond
// the range it holds, where the field keeps to its range rather than refusing.
constexpr int kPhraseTypedNumberLimited = 1025;
// Whether a status text of that phrase tells what became of a typed number: the next number
// typed makes it untrue.
bool IsTypedNumberPhrase(int phrase);

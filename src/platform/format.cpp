/*
 * Implements a printf-style formatter. It walks the format text, copies literal runs and parses
 * each '%' directive into a Directive. It then takes arguments in order and passes each to an
 * integer, character, string or floating-point writer, or writes kFormatPlaceholder when the kind
 * does not match. Every writer ends in Emit, which places the sign or prefix, the padding and the
 * body. Floating-point output replaces '.' with a separator: FileNumberScope's thread-local value
 * while a scope exists, else the process-wide UI one. A locale table maps locale names to a
 * separator and a language code.
 */
#include "platform/format.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/textcodec.h"

namespace {
// The separator of the current thread's file output, or -1 for the user's.
thread_local int t_FileSeparator = -1;
}  // namespace

namespace {

// Atomic because SetUiDecimalSeparator may store it on one thread while Format reads it on
// another.
std::atomic<char> g_UiDecimalSeparator{'.'};

// A live FileNumberScope on this thread wins; the user's separator applies only while
// t_FileSeparator is -1.
char CurrentSeparator() {
    return t_FileSeparator >= 0 ? static_cast<char>(t_FileSeparator) : g_UiDecimalSeparator.load(std::memory_order_relaxed);
}

// Bounds on widths and precisions, so that a format text cannot ask for megabytes.
constexpr int kMaxWidth = 1024;
constexpr int kMaxPrecision = 512;

// The parsed form of one directive; ParseDirective fills it, and star width or precision is set
// afterwards by FormatArgs from arguments.
struct Directive {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;  // -1: none given
    int size = 0;        // forced integer width in bits from the prefix, 0 = the argument's own
    bool wide = false;   // l, w: %c and %s take a UTF-16 unit or string
    char conv = 0;
};

void Pad(std::string& out, size_t count, char c) { out.append(count, c); }

// Writes body with the sign or prefix in front, padded to the width.
void Emit(std::string& out, const Directive& dir, std::string_view prefix, std::string_view body, bool zeroPadAllowed,
          size_t bodyLength) {
    const size_t length = prefix.size() + bodyLength;
    // fill is zero when no width is given or the text is already as wide. For example, width 6
    // with prefix "-" and body "42" gives 3.
    const size_t fill = dir.width > 0 && static_cast<size_t>(dir.width) > length ? dir.width - length : 0;
    // Left alignment takes precedence over the '0' flag, and zeros go between the sign or "0x" and
    // the digits, so "%06d" of -42 gives "-00042".
    if (dir.left) {
        out += prefix;
        out += body;
        Pad(out, fill, ' ');
    } else if (dir.zero && zeroPadAllowed) {
        out += prefix;
        Pad(out, fill, '0');
        out += body;
    } else {
        Pad(out, fill, ' ');
        out += prefix;
        out += body;
    }
}

bool IsIntegerKind(FormatArg::Kind k) {
    return k == FormatArg::Kind::Signed || k == FormatArg::Kind::Unsigned || k == FormatArg::Kind::Char8 ||
           k == FormatArg::Kind::Char16;
}

// The argument's value in the conversion's width: the prefix's width, else the argument's
// own promoted to 32 bits at least, as a variadic call would have passed it.
uint64_t IntegerBits(const FormatArg& arg, int size, int& bits) {
    bits = size ? size : std::max(arg.Bits(), 32);
    uint64_t raw = arg.GetKind() == FormatArg::Kind::Signed ? static_cast<uint64_t>(arg.SignedValue()) : arg.UnsignedValue();
    // Masking keeps only the conversion's bits. With "%hhu", 300 becomes 44; an int8_t -1 widened
    // to 32 bits prints 4294967295 under "%u".
    if (bits < 64) raw &= (uint64_t{1} << bits) - 1;
    return raw;
}

void FormatInteger(std::string& out, const Directive& dir, const FormatArg& arg) {
    int bits;
    const uint64_t raw = IntegerBits(arg, dir.size, bits);
    const bool isSignedConv = dir.conv == 'd' || dir.conv == 'i';
    bool negative = false;
    uint64_t magnitude = raw;
    // The sign comes from the top bit of the chosen width, not from the argument's kind. An
    // unsigned 0xFFFFFFFF under "%d" therefore prints -1.
    if (isSignedConv && bits > 0 && (raw >> (bits - 1)) & 1) {
        negative = true;
        const uint64_t extended = bits < 64 ? raw | (~uint64_t{0} << bits) : raw;
        // Negation in unsigned arithmetic, so the most negative 64-bit value yields 2^63 without
        // overflow.
        magnitude = 0 - extended;
    }
    int base = 10;
    if (dir.conv == 'x' || dir.conv == 'X') base = 16;
    if (dir.conv == 'o') base = 8;
    // 72 chars hold any 64-bit value in base 8 (22 digits), the longest case.
    char digits[72];
    auto result = std::to_chars(digits, digits + sizeof digits, magnitude, base);
    std::string body(digits, result.ptr);
    if (dir.conv == 'X') std::transform(body.begin(), body.end(), body.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    if (dir.precision >= 0) {
        // Precision 0 with value 0 prints no digits at all, so "%.0d" of 0 gives an empty body
        // (plus padding).
        if (dir.precision == 0 && magnitude == 0) body.clear();
        // Precision is a minimum digit count: "%.5x" of 255 gives "000ff".
        if (body.size() < static_cast<size_t>(dir.precision)) body.insert(0, dir.precision - body.size(), '0');
    }
    std::string prefix;
    if (negative)
        prefix = "-";
    else if (isSignedConv && dir.plus)
        prefix = "+";
    else if (isSignedConv && dir.space)
        prefix = " ";
    // "0x" is added only for a non-zero value. It goes after any sign, so the '0' flag pads
    // between it and the digits.
    if (dir.alt && magnitude != 0 && base == 16) prefix += dir.conv == 'X' ? "0X" : "0x";
    // Octal '#' forces a leading zero only if the body lacks one; "%#.0o" of 0 still prints "0".
    if (dir.alt && base == 8 && (body.empty() || body[0] != '0')) body.insert(0, "0");
    // Zero padding is used only without a precision, so "%08.3d" pads with spaces.
    Emit(out, dir, prefix, body, dir.precision < 0, body.size());
}

// The widest number: 309 digits before the point, the precision after it, and the exponent.
std::string ToChars(double value, std::chars_format fmt, int precision) {
    char buf[kMaxPrecision + 400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, fmt, precision);
    // A failed conversion yields an empty body rather than garbage.
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

void StripTrailingZeros(std::string& s) {
    const size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    const std::string exponent = e == std::string::npos ? "" : s.substr(e);
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    }
    s = mantissa + exponent;
}

void FormatDouble(std::string& out, const Directive& dir, double value) {
    // 'F' also upper-cases, so infinity prints as "INF".
    const bool upper = dir.conv == 'E' || dir.conv == 'G' || dir.conv == 'F';
    const char conv = static_cast<char>(std::tolower(static_cast<unsigned char>(dir.conv)));
    // The sign is taken with signbit, so -0.0 prints "-0.000000".
    const bool negative = std::signbit(value);
    const double a = std::fabs(value);
    std::string body;
    bool finite = std::isfinite(a);
    if (!finite) {
        body = std::isnan(a) ? "nan" : "inf";
    } else {
        // Without a precision, six digits are used, as with printf.
        const int precision = dir.precision < 0 ? 6 : dir.precision;
        if (conv == 'f') {
            body = ToChars(a, std::chars_format::fixed, precision);
            if (dir.alt && precision == 0) body += '.';
        } else if (conv == 'e') {
            body = ToChars(a, std::chars_format::scientific, precision);
            if (dir.alt && precision == 0) body.insert(body.find('e'), ".");
        } else {  // 'g'
            // For %g a precision of 0 counts as 1 significant digit.
            const int p = precision == 0 ? 1 : precision;
            int x = 0;
            if (a != 0.0) {
                const std::string sci = ToChars(a, std::chars_format::scientific, p - 1);
                // x is the decimal exponent after rounding to p digits. For 99999.5 with p=5,
                // "1.0000e+05" gives x=5, not 4.
                x = std::atoi(sci.c_str() + sci.find('e') + 1);
            }
            // Fixed notation when -4 <= x < p. With p=6, 123456.0 (x=5) gives "123456" and
            // 1234567.0 (x=6) gives "1.23457e+06".
            if (p > x && x >= -4)
                body = ToChars(a, std::chars_format::fixed, p - 1 - x);
            else
                body = ToChars(a, std::chars_format::scientific, p - 1);
            // Without '#', trailing zeros and a bare point go; with '#', a point is forced in
            // before any exponent or at the end.
            if (!dir.alt)
                StripTrailingZeros(body);
            else if (body.find('.') == std::string::npos)
                body.insert(std::min(body.find('e'), body.size()), ".");
        }
        const char separator = CurrentSeparator();
        // Only the decimal point is replaced, and only for finite numbers; "nan" and "inf" contain
        // none.
        if (separator != '.') std::replace(body.begin(), body.end(), '.', separator);
    }
    if (upper) std::transform(body.begin(), body.end(), body.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    std::string prefix;
    // NaN never gets '-', but '+' or ' ' still apply to it.
    if (negative && !std::isnan(a))
        prefix = "-";
    else if (dir.plus)
        prefix = "+";
    else if (dir.space)
        prefix = " ";
    // Infinity and NaN are padded with spaces even under the '0' flag.
    Emit(out, dir, prefix, body, finite, body.size());
}

void FormatString(std::string& out, const Directive& dir, const FormatArg& arg) {
    // A null pointer argument prints "(null)"; UTF-16 text is converted to UTF-8 first.
    std::string text = arg.IsNull() ? std::string("(null)")
                       : arg.GetKind() == FormatArg::Kind::Utf8 ? std::string(arg.Text())
                                                                 : Utf16ToUtf8(arg.Text16());
    if (dir.precision >= 0) {
        size_t pos = 0;
        // The precision limits what DecodeUtf8 steps over from the start, not bytes; resize then
        // cuts at that position.
        for (int n = 0; n < dir.precision && pos < text.size(); ++n) DecodeUtf8(text, pos);
        text.resize(pos);
    }
    // Strings never zero-pad, and the width is compared against Utf8Length, not the byte count.
    Emit(out, dir, {}, text, false, Utf8Length(text));
}

void FormatChar(std::string& out, const Directive& dir, const FormatArg& arg) {
    std::string text;
    uint64_t v = arg.UnsignedValue();
    if (arg.GetKind() == FormatArg::Kind::Signed) v = static_cast<uint64_t>(arg.SignedValue());
    // 'C', 'l' or 'w' makes a narrow integer count as a 16-bit unit. A Char16 argument keeps its
    // whole value, so a char32_t above 0xFFFF is still written whole.
    if (arg.GetKind() == FormatArg::Kind::Char16 || dir.wide) {
        const char32_t cp = arg.GetKind() == FormatArg::Kind::Char16 ? static_cast<char32_t>(v) : static_cast<char32_t>(v & 0xFFFF);
        // A zero character writes nothing, and Emit then pads as for an empty text.
        if (cp != 0) AppendUtf8(text, cp);
    } else {
        // An 8-bit character is a Windows-1252 one, as a narrow %c printed it.
        const char c = static_cast<char>(v & 0xFF);
        if (c != 0) text = Cp1252ToUtf8(std::string_view(&c, 1));
    }
    Emit(out, dir, {}, text, false, text.empty() ? 0 : 1);
}

// Parses the conversion at fmt[pos] (just after '%'); false when the text ends inside it or
// the conversion character is unknown. pos ends after what was read.
bool ParseDirective(std::string_view fmt, size_t& pos, Directive& dir, bool& starWidth, bool& starPrecision) {
    // Flags may repeat and come in any order; each only sets its bit.
    starWidth = starPrecision = false;
    for (; pos < fmt.size(); ++pos) {
        const char c = fmt[pos];
        if (c == '-') dir.left = true;
        else if (c == '+') dir.plus = true;
        else if (c == ' ') dir.space = true;
        else if (c == '#') dir.alt = true;
        else if (c == '0') dir.zero = true;
        else break;
    }
    if (pos < fmt.size() && fmt[pos] == '*') {
        starWidth = true;
        ++pos;
    } else {
        while (pos < fmt.size() && fmt[pos] >= '0' && fmt[pos] <= '9') {
            // Clamping at each digit keeps the value bounded: "99999" ends as 1024 and never
            // overflows int.
            dir.width = std::min(dir.width * 10 + (fmt[pos] - '0'), kMaxWidth);
            ++pos;
        }
    }
    if (pos < fmt.size() && fmt[pos] == '.') {
        ++pos;
        // A '.' with no digits or star means precision 0, as in "%.f".
        dir.precision = 0;
        if (pos < fmt.size() && fmt[pos] == '*') {
            starPrecision = true;
            ++pos;
        } else {
            while (pos < fmt.size() && fmt[pos] >= '0' && fmt[pos] <= '9') {
                dir.precision = std::min(dir.precision * 10 + (fmt[pos] - '0'), kMaxPrecision);
                ++pos;
            }
        }
    }
    const auto startsWith = [&](std::string_view s) { return fmt.substr(pos, s.size()) == s; };
    // Longer prefixes are tested first, so "I64" is not read as "I" and "hh" not as "h". 'l' and
    // 'w' set only wide, so "%ld" uses the argument's own width. 'L' is skipped.
    if (startsWith("I64")) dir.size = 64, pos += 3;
    else if (startsWith("I32")) dir.size = 32, pos += 3;
    else if (startsWith("hh")) dir.size = 8, pos += 2;
    else if (startsWith("ll")) dir.size = 64, pos += 2;
    else if (startsWith("h")) dir.size = 16, pos += 1;
    else if (startsWith("l") || startsWith("w")) dir.wide = true, pos += 1;
    else if (startsWith("I") || startsWith("z") || startsWith("j") || startsWith("t")) dir.size = 64, pos += 1;
    else if (startsWith("L")) pos += 1;
    // Ends inside the directive: pos is at the end, so the caller writes the placeholder and
    // stops.
    if (pos >= fmt.size()) return false;
    // pos passes the conversion character even when it is unknown, so that character is replaced
    // by the placeholder rather than printed.
    dir.conv = fmt[pos++];
    switch (dir.conv) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        case 'c': case 'C': case 's': case 'S':
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string FormatArgs(std::string_view fmt, std::span<const FormatArg> args) {
    std::string out;
    // Short texts, most of them, stay in the string's own buffer.
    if (fmt.size() > 15) out.reserve(fmt.size() + 16);
    size_t next = 0;  // next argument
    // Yields null once arguments run out; each call consumes one, so arguments stay in order even
    // past a mismatch.
    const auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
    size_t pos = 0;
    while (pos < fmt.size()) {
        const size_t percent = fmt.find('%', pos);
        if (percent == std::string_view::npos) {
            out += fmt.substr(pos);
            break;
        }
        out += fmt.substr(pos, percent - pos);
        pos = percent + 1;
        // "%%" prints one '%' and takes no argument.
        if (pos < fmt.size() && fmt[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }
        Directive dir;
        bool starWidth, starPrecision;
        // A malformed directive takes no argument, so later directives receive the argument it
        // would have used.
        if (!ParseDirective(fmt, pos, dir, starWidth, starPrecision)) {
            out += kFormatPlaceholder;
            continue;
        }
        bool fits = true;
        // Star arguments are taken before the value, width first, then precision.
        if (starWidth) {
            const FormatArg* w = take();
            if (w && (w->GetKind() == FormatArg::Kind::Signed || w->GetKind() == FormatArg::Kind::Unsigned)) {
                // An unsigned width is clamped before casting, so a huge value cannot turn
                // negative.
                int64_t v = w->GetKind() == FormatArg::Kind::Signed ? w->SignedValue() : static_cast<int64_t>(std::min<uint64_t>(w->UnsignedValue(), kMaxWidth));
                // A negative star width means left alignment with its magnitude, as in printf.
                if (v < 0) dir.left = true, v = -v;
                dir.width = static_cast<int>(std::min<int64_t>(v, kMaxWidth));
            } else {
                fits = false;
            }
        }
        if (starPrecision) {
            const FormatArg* p = take();
            if (p && (p->GetKind() == FormatArg::Kind::Signed || p->GetKind() == FormatArg::Kind::Unsigned)) {
                const int64_t v = p->GetKind() == FormatArg::Kind::Signed ? p->SignedValue() : static_cast<int64_t>(std::min<uint64_t>(p->UnsignedValue(), kMaxPrecision));
                // A negative star precision counts as none given.
                dir.precision = v < 0 ? -1 : static_cast<int>(std::min<int64_t>(v, kMaxPrecision));
            } else {
                fits = false;
            }
        }
        const FormatArg* arg = take();
        // The value argument has already been consumed, so a bad star argument still uses up its
        // whole directive.
        if (!fits || !arg) {
            out += kFormatPlaceholder;
            continue;
        }
        const FormatArg::Kind kind = arg->GetKind();
        switch (dir.conv) {
            case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
                // Char8 and Char16 arguments print as numbers under the integer conversions.
                if (IsIntegerKind(kind)) FormatInteger(out, dir, *arg);
                else out += kFormatPlaceholder;
                break;
            case 'c': case 'C':
                // 'C' is the wide form of 'c'.
                if (dir.conv == 'C') dir.wide = true;
                if (IsIntegerKind(kind)) FormatChar(out, dir, *arg);
                else out += kFormatPlaceholder;
                break;
            case 's': case 'S':
                if (kind == FormatArg::Kind::Utf8 || kind == FormatArg::Kind::Utf16) FormatString(out, dir, *arg);
                else out += kFormatPlaceholder;
                break;
            default:  // f F e E g G
                if (kind == FormatArg::Kind::Double) FormatDouble(out, dir, arg->DoubleValue());
                else out += kFormatPlaceholder;
                break;
        }
    }
    return out;
}

// Saving the previous value lets scopes nest: an inner scope's end restores the outer one's '.',
// not -1.
FileNumberScope::FileNumberScope() : m_saved(t_FileSeparator) { t_FileSeparator = '.'; }
FileNumberScope::~FileNumberScope() { t_FileSeparator = m_saved; }

// Relaxed ordering: only the character itself is published, with nothing else ordered after it.
void SetUiDecimalSeparator(char separator) { g_UiDecimalSeparator.store(separator, std::memory_order_relaxed); }

char UiDecimalSeparator() { return g_UiDecimalSeparator.load(std::memory_order_relaxed); }

namespace {

struct LocaleLanguage {
    std::string_view name;
    std::string_view code;  // ISO 639-1
    char separator;
};

// The languages this table knows, by the names a locale name may start with; every other
// name gets a point and no code.
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"english", "en", '.'},    {"en", "en", '.'},         {"eng", "en", '.'},  {"enu", "en", '.'},
    {"german", "de", ','},     {"deutsch", "de", ','},    {"de", "de", ','},   {"deu", "de", ','},
    {"french", "fr", ','},     {"francais", "fr", ','},   {"fr", "fr", ','},   {"fra", "fr", ','},
    {"italian", "it", ','},    {"italiano", "it", ','},   {"it", "it", ','},   {"ita", "it", ','},
    {"spanish", "es", ','},    {"espanol", "es", ','},    {"es", "es", ','},   {"esp", "es", ','},
    {"dutch", "nl", ','},      {"nederlands", "nl", ','}, {"nl", "nl", ','},   {"nld", "nl", ','},
    {"portuguese", "pt", ','}, {"pt", "pt", ','},         {"ptg", "pt", ','},
    {"czech", "cs", ','},      {"cs", "cs", ','},         {"csy", "cs", ','},
    {"polish", "pl", ','},     {"pl", "pl", ','},         {"plk", "pl", ','},
    {"danish", "da", ','},     {"da", "da", ','},         {"dan", "da", ','},
    {"swedish", "sv", ','},    {"sv", "sv", ','},         {"sve", "sv", ','},
    {"norwegian", "nb", ','},  {"no", "nb", ','},         {"nb", "nb", ','},   {"nor", "nb", ','},
    {"finnish", "fi", ','},    {"fi", "fi", ','},         {"fin", "fi", ','},
    {"hungarian", "hu", ','},  {"hu", "hu", ','},         {"hun", "hu", ','},
    {"russian", "ru", ','},    {"ru", "ru", ','},         {"rus", "ru", ','},
    {"slovak", "sk", ','},     {"sk", "sk", ','},         {"sky", "sk", ','},
    {"slovenian", "sl", ','},  {"sl", "sl", ','},         {"slv", "sl", ','},
    {"croatian", "hr", ','},   {"hr", "hr", ','},         {"hrv", "hr", ','},
    {"romanian", "ro", ','},   {"ro", "ro", ','},         {"rom", "ro", ','},
    {"turkish", "tr", ','},    {"tr", "tr", ','},         {"trk", "tr", ','},
    {"greek", "el", ','},      {"el", "el", ','},         {"ell", "el", ','},
};

// The row of a locale name's language part: "German_Germany.1252", "de_DE.UTF-8" and "de-DE"
// all give "german"/"de"; null for a name the table does not know.
const LocaleLanguage* FindLocaleLanguage(std::string_view localeName) {
    // The language part ends at the first '_', '-', '.', '@' or space. "de_DE.UTF-8" gives "de",
    // and an empty name gives "", which no row matches.
    size_t end = 0;
    while (end < localeName.size() && localeName[end] != '_' && localeName[end] != '-' && localeName[end] != '.' &&
           localeName[end] != '@' && localeName[end] != ' ')
        ++end;
    std::string language(localeName.substr(0, end));
    std::transform(language.begin(), language.end(), language.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    // Linear search over the rows, comparing against the lower-cased language part; the first row
    // whose name matches wins.
    for (const auto& row : kLocaleLanguages)
        if (row.name == language) return &row;
    return nullptr;
}

}  // namespace

char DecimalSeparatorForLocale(std::string_view localeName) {
    const LocaleLanguage* row = FindLocaleLanguage(localeName);
    // An unknown or empty locale name falls back to '.'.
    return row ? row->separator : '.';
}

std::string LanguageCodeForLocale(std::string_view localeName) {
    const LocaleLanguage* row = FindLocaleLanguage(localeName);
    // An unknown name gives an empty string rather than a default code.
    return row ? std::string(row->code) : std::string();
}

std::string NoBreakSpaces(std::string_view text) {
    std::string joined;
    joined.reserve(text.size() + 8);
    for (char c : text) {
        // Only the ASCII space byte is replaced; bytes of multi-byte UTF-8 sequences are never
        // 0x20, so other characters pass through unchanged.
        if (c == ' ') joined += kNoBreakSpace;
        else joined += c;
    }
    return joined;
}

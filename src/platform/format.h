// The one formatter for printf-style formats that come from outside the code: phrases of
// "Lang.txt", value formats of the options, names combined with numbers. It reads the
// Microsoft dialect (%d %i %u %o %x %X %c %C %s %S %f %e %E %g %G, the flags "-+ #0", widths,
// precisions, "*", the size prefixes h hh l ll L w I I32 I64 z j t, and %%) and checks each
// conversion against the argument it gets: a conversion that does not fit its argument, a
// missing argument or a conversion it does not know prints kFormatPlaceholder instead.
//
// Numbers are shown with the process-wide decimal separator of the user's language; files
// and options never go through this formatter's floating-point conversions.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

inline constexpr std::string_view kFormatPlaceholder = "<?>";

// One argument of Format, holding a view of strings: it lives only for the call.
class FormatArg {
public:
    enum class Kind : uint8_t { Signed, Unsigned, Double, Utf8, Utf16, Char8, Char16 };

    template <std::integral T>
    FormatArg(T v) {
        if constexpr (std::same_as<T, char>) {
            m_Kind = Kind::Char8;
            m_Unsigned = static_cast<unsigned char>(v);
            m_Bits = 8;
        } else if constexpr (std::same_as<T, char16_t> || std::same_as<T, wchar_t> || std::same_as<T, char32_t>) {
            m_Kind = Kind::Char16;
            m_Unsigned = static_cast<uint64_t>(v);
            m_Bits = 16;
        } else if constexpr (std::same_as<T, bool>) {
            m_Kind = Kind::Unsigned;
            m_Unsigned = v ? 1 : 0;
            m_Bits = 8;
        } else if constexpr (std::is_signed_v<T>) {
            m_Kind = Kind::Signed;
            m_Signed = v;
            m_Bits = sizeof(T) * 8;
        } else {
            m_Kind = Kind::Unsigned;
            m_Unsigned = v;
            m_Bits = sizeof(T) * 8;
        }
    }
    template <std::floating_point T>
    FormatArg(T v) : m_Kind(Kind::Double), m_Double(static_cast<double>(v)) {}
    FormatArg(const char* s) : m_Kind(Kind::Utf8), m_Null(s == nullptr), m_Text(s ? s : "") {}
    FormatArg(std::string_view s) : m_Kind(Kind::Utf8), m_Text(s) {}
    FormatArg(const std::string& s) : m_Kind(Kind::Utf8), m_Text(s) {}
    FormatArg(const char16_t* s) : m_Kind(Kind::Utf16), m_Null(s == nullptr), m_Text16(s ? s : u"") {}
    FormatArg(std::u16string_view s) : m_Kind(Kind::Utf16), m_Text16(s) {}
    FormatArg(const std::u16string& s) : m_Kind(Kind::Utf16), m_Text16(s) {}

    Kind GetKind() const { return m_Kind; }
    int Bits() const { return m_Bits; }
    int64_t SignedValue() const { return m_Signed; }
    uint64_t UnsignedValue() const { return m_Unsigned; }
    double DoubleValue() const { return m_Double; }
    bool IsNull() const { return m_Null; }
    std::string_view Text() const { return m_Text; }
    std::u16string_view Text16() const { return m_Text16; }

private:
    Kind m_Kind;
    int m_Bits = 0;
    bool m_Null = false;
    union {
        int64_t m_Signed;
        uint64_t m_Unsigned = 0;
        double m_Double;
    };
    std::string_view m_Text;
    std::u16string_view m_Text16;
};

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args);

// Arguments come by value: a field of a packed record must never bind to a reference.
template <typename... Args>
std::string Format(std::string_view format, Args... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FormatArgs(format, std::span<const FormatArg>(list.data(), list.size()));
}

// A text whose spaces do not break a wrapped line: a number with its unit ("29.3 %") stays
// on one line. Each space becomes a no-break space (U+00A0).
inline constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
std::string NoBreakSpaces(std::string_view text);

// The decimal separator of numbers the user sees and types. It follows the language: start-up
// and every language change set it from the language's locale name (phrase 3). '.' until set.
void SetUiDecimalSeparator(char separator);
char UiDecimalSeparator();

// Our table of locale names: the Windows language names ("German", "German_Germany.1252"),
// ISO codes ("de", "de_DE.UTF-8", "de-DE") and a few native names, letter case ignored.
// A name the table does not know gives '.'.
char DecimalSeparatorForLocale(std::string_view localeName);
// The ISO 639-1 code of a locale name's language from the same table ("German" gives "de");
// empty for a name it does not know.
std::string LanguageCodeForLocale(std::string_view localeName);

// While one exists, Format on this thread writes numbers with '.' whatever the language:
// for text that goes into files. Other threads keep the user's separator.
class FileNumberScope {
public:
    FileNumberScope();
    ~FileNumberScope();
    FileNumberScope(const FileNumberScope&) = delete;
    FileNumberScope& operator=(const FileNumberScope&) = delete;

private:
    int m_saved;
};

/*
 * Implements the byte sources and the output file. NavFileSource reads through a fully buffered
 * stdio stream and keeps its own position, size and first read error. NavMemorySource serves reads
 * from a caller's buffer it does not copy. NavOutFile splits text at each newline into CR LF lines
 * and hands the bytes to its replacing file.
 */
#include "nav/navio.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace {
// Size of the full buffering set on each opened file: 1 MiB.
constexpr size_t kBufferSize = 1 << 20;
}

NavFileSource::~NavFileSource() {
    if (m_file) std::fclose(m_file);
}

bool NavFileSource::Open(const std::string& path) {
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) {
        m_error = errno;
        return false;
    }
    std::setvbuf(m_file, nullptr, _IOFBF, kBufferSize);
    off_t size = -1;
    // The size comes from seeking to the end and taking the offset, then the stream goes back to
    // the start; if any of the three steps fails, Open returns false with errno kept.
    if (fseeko(m_file, 0, SEEK_END) != 0 || (size = ftello(m_file)) < 0 || fseeko(m_file, 0, SEEK_SET) != 0) {
        m_error = errno;
        return false;
    }
    m_size = static_cast<uint64_t>(size);
    return true;
}

size_t NavFileSource::Read(void* out, size_t n) {
    if (!m_file || n == 0) return 0;
    // errno is cleared so that the number kept below belongs to this fread; only the first
    // failure's number is kept, and Failed stays set for all later reads.
    errno = 0;
    const size_t got = std::fread(out, 1, n, m_file);
    if (got < n && std::ferror(m_file)) {
        if (!m_failed) m_error = errno;
        m_failed = true;
    }
    // The position advances by what was actually read, so a short read at the end leaves Tell at
    // the end of the data.
    m_position += got;
    return got;
}

bool NavFileSource::Seek(uint64_t position) {
    // Tell changes only when the seek succeeded.
    if (!m_file || fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0) return false;
    m_position = position;
    return true;
}

size_t NavMemorySource::Read(void* out, size_t n) {
    // A position at or past the end gives 0 bytes; size 10, position 8 and n 5 give 2.
    const size_t got = std::min(n, m_size - std::min(m_position, m_size));
    if (got) std::memcpy(out, m_data + m_position, got);
    m_position += got;
    return got;
}

bool NavMemorySource::Seek(uint64_t position) {
    // Every position is accepted; it is only capped at what size_t holds, and reads from past the
    // end return 0.
    m_position = static_cast<size_t>(std::min<uint64_t>(position, SIZE_MAX));
    return true;
}

bool NavOutFile::Create(const std::string& path) { return m_file.Open(path); }

void NavOutFile::WriteText(std::string_view text) {
    size_t from = 0;
    // "a\nb\n" is written as "a", CR LF, "b", CR LF; the loop stops once no text follows the last
    // newline.
    while (from < text.size()) {
        const size_t nl = text.find('\n', from);
        if (nl == std::string_view::npos) {
            WriteBytes(text.data() + from, text.size() - from);
            return;
        }
        WriteBytes(text.data() + from, nl - from);
        WriteBytes("\r\n", 2);
        from = nl + 1;
    }
}

void NavOutFile::Print(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The copy is needed because the first vsnprintf uses up args, and the second call for long
    // output must start again from the first argument.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        m_file.Fail(errno);
    } else if (static_cast<size_t>(n) < sizeof small) {
        WriteText(std::string_view(small, static_cast<size_t>(n)));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        WriteText(std::string_view(big.data(), static_cast<size_t>(n)));
    }
    va_end(again);
}

/*
 * Turns an errno value into a message through the caller's phrase lookup, using a table from errno
 * to phrase number, with the C library's strerror text for values the table lacks.
 */
#include "platform/systemerror.h"

#include <cerrno>
#include <cstring>

#include "platform/filewrite.h"
#include "platform/format.h"

namespace {
struct ErrorPhrase {
    int error;
    int phrase;
};

// Several errno values share one phrase; each errno appears once.
constexpr ErrorPhrase kErrorPhrases[] = {
    {ENOENT, 20180}, {EACCES, 20181}, {EPERM, 20181}, {EISDIR, 20182}, {ENOTDIR, 20183}, {ENOSPC, 20184},
    {EDQUOT, 20184}, {EFBIG, 20185}, {EROFS, 20186}, {EIO, 20187},    {ENAMETOOLONG, 20188}, {EBUSY, 20189},
    {EPIPE, 56101}, {ENXIO, 56102}, {ELOOP, 56103},
};
}  // namespace

std::string SystemErrorText(int error, const std::function<std::string(int)>& phrase) {
    // Only a write to a pipe or device fails with these.
    if (error == EAGAIN) return Format(phrase(56500), unsigned(kStalledWriteMs / 1000));
    if (error == ECANCELED) return phrase(56105);
    for (const ErrorPhrase& e : kErrorPhrases)
        if (e.error == error) return phrase(e.phrase);
    return std::strerror(error);
}

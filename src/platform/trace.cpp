/*
 * Writes printf-style debug traces to a target chosen once from an environment variable. Unset,
 * empty or "0" keeps tracing off, "1" means standard error, and any other value is a file opened
 * for appending. That file falls back to standard error when it cannot be opened. The target is a
 * function-local static built on first use, and its mutex serialises writes from several threads.
 */
#include "platform/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
struct TraceTarget {
    FILE* file = nullptr;
    bool enabled = false;
    std::mutex lock;
    TraceTarget() {
        const char* value = std::getenv("VORLANTA_TRACE");
        // Returning here leaves enabled false and file null, so Trace returns before touching the
        // file.
        if (!value || !*value || std::strcmp(value, "0") == 0) return;
        enabled = true;
        file = std::strcmp(value, "1") == 0 ? stderr : std::fopen(value, "a");
        if (!file) file = stderr;
    }
};
TraceTarget& Target() {
    static TraceTarget target;
    return target;
}
}  // namespace

bool TraceEnabled() { return Target().enabled; }

void Trace(const char* format, ...) {
    TraceTarget& t = Target();
    if (!t.enabled) return;
    std::lock_guard<std::mutex> guard(t.lock);
    va_list args;
    va_start(args, format);
    std::vfprintf(t.file, format, args);
    va_end(args);
    // Flushing after each trace keeps everything written so far in the file even if the process
    // ends without closing it.
    std::fflush(t.file);
}

// Debug traces. Silent unless the environment variable VORLANTA_TRACE is set (to 1, or to a
// file path to append to); traces never reach the user.
#pragma once

#include <cstdarg>

// printf-style; the format is always a literal of the program, never outside text.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool TraceEnabled();

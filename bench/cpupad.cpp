// Loaded into the program by the idle benchmark (LD_PRELOAD) when VORLANTA_BENCH_SLOWDOWN is
// set: the program then costs that factor of its CPU time.
#include <cstdlib>

#include "cpupad.h"

namespace {

struct StartPad {
    StartPad() {
        if (const char* text = std::getenv("VORLANTA_BENCH_SLOWDOWN")) StartCpuPad(std::atof(text));
    }
} g_start;

}  // namespace

// Logs of the older fixed-record layout: the reader ends on any bytes, also when the file
// header's marker turns up again.
#include <cstdint>
#include <memory>

#include "nav/navfile.h"
#include "nav/navio.h"
#include "nav/navsamplelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    NavMemorySource in(data, size);
    header->LoadLegacyLog(in, list);
    list.RecalcExtents();
    return 0;
}

// GPX tracks: any text gives samples or an error, never a read outside the text or a
// conversion of a number that does not fit.
#include <cstdint>

#include "nav/navfile.h"
#include "nav/navio.h"
#include "nav/navsamplelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NavSampleList list;
    NavMemorySource in(data, size);
    ReadGpxStream(in, list);
    list.RecalcExtents();
    return 0;
}

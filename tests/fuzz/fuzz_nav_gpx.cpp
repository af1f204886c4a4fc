// GPX tracks: any text gives samples or an error, never a read outside the text or a
// conversion of a number that does not fit; a stop names a byte of the file or its end.
#include <cstdint>

#include "nav/navfile.h"
#include "nav/navio.h"
#include "nav/navsamplelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NavSampleList list;
    NavMemorySource in(data, size);
    const NavLoadResult result = ReadGpxStream(in, list);
    if (result.stopOffset > size) __builtin_trap();
    list.RecalcExtents();
    return 0;
}

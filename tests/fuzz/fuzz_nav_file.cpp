// Navigation files: whatever the bytes, the reader stays inside its packets, slots and
// tokens, ends, and leaves a list that the extremes, names and the writer can walk.
#include <cstdint>
#include <memory>
#include <string>

#include "nav/navexport.h"
#include "nav/navfile.h"
#include "nav/navio.h"
#include "nav/navsamplelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NavOutFile* dump = [] {
        auto* f = new NavOutFile;
        f->Create("/dev/null");
        return f;
    }();
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    NavMemorySource in(data, size);
    ReadNavStream(in, *header, list, dump);
    list.RecalcExtents();
    NavValueText texts;
    for (int i = 0; i < kNavValueCount; ++i) header->GetDisplayName(i, true, texts);
    if (list.NavSampleHead()) {
        double value = 0;
        int32_t offset = 999;
        list.FormatValueAt(kNavTotalCurrent, list.NavSampleHead(), offset, true, value);
    }
    WriteNavFile("/dev/null", *header, list);
    return 0;
}

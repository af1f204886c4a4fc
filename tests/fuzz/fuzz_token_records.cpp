// Token records from files and from devices: nothing they hold may read or write outside
// the record, the slot or the image.
#include <cstdint>
#include <cstring>
#include <vector>

#include "setup/defaultsetup.h"
#include "setup/tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetupData image = DefSetupdata();
    // File form: the records back to back, each advanced by its own Length when accepted.
    size_t pos = 0;
    while (pos < size) {
        const TokenRecordStatus status = ReadFileTokenRecord(data + pos, size - pos, image);
        if (status == TokenRecordStatus::BadLength || status == TokenRecordStatus::BadCrc) break;
        pos += data[pos + 4] | (data[pos + 5] << 8);
    }
    // Wire form, as a reply frame's data.
    std::vector<SetupToken> slots(17);
    const size_t n = SplitWireTokenRecords(data, size, slots.data(), slots.size());
    for (size_t i = 0; i < n; ++i) PlaceTokenSlot(slots[i], image);
    return 0;
}

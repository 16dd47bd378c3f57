// Feeds bytes to the job file reader as a job file: header, then every item
// the header promises.
#include <cstddef>
#include <cstdint>

#include "core/job/JobFile.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    folder.Write(folder.File(), data, size);
    const auto file = pv::JobFileReader::Open(folder.File());
    if (!file) return 0;
    const pv::JobHeader header = pv::ReadJobHeader(*file);
    if (header.status != pv::JobHeaderStatus::Ok) return 0;
    uint64_t offset = header.firstItemOffset;
    for (int i = 1; i <= header.count; ++i) {
        const auto item = pv::ReadJobItem(*file, offset, i);
        if (!item) break;
        if (item->nextOffset <= offset) __builtin_trap();  // the reader never goes back
        offset = item->nextOffset;
    }
    return 0;
}

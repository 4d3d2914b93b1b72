// libFuzzer entry: cmake -DTARNELO_FUZZ=ON with clang, then run isam_xlsx_fuzz fuzz/isam_xlsx/corpus.
#include "xlsx_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_xlsx_once(data, size);
    return 0;
}

// libFuzzer target for the .xls reader.
#include "xls_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarnelo::isam::xls::fuzz_xls_input(data, size);
    return 0;
}

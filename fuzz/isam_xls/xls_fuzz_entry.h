// One fuzz input for the .xls reader: a compound file (it starts with the OLE2 signature) or a bare
// workbook stream. Every sheet is read to its end; only engine::Error may come out, and it is caught.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnelo::isam::xls {
void fuzz_xls_input(const uint8_t* data, size_t size);
}

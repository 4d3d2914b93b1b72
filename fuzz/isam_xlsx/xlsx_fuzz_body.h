#pragma once
#include <cstddef>
#include <cstdint>

// Reads every sheet of the bytes as an .xlsx, with and without a header row, then adds a sheet to it;
// only Error may come out.
void fuzz_xlsx_once(const std::uint8_t* data, std::size_t size);

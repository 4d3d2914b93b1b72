// The text driver: delimited text files ruled by the folder's schema.ini, as sources ("[Text;DATABASE=d/].[a.csv]",
// "[base#txt]" on a text connection) and as targets ("[Text;DATABASE=d/].b.csv").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/isam/driver.h"
#include "engine/isam/text/text_format.h"

namespace tarnelo::isam::text {

// The registered factory.
std::unique_ptr<Driver> make_text_driver();

// The file an object name stands for: "a.csv" as written, "base#txt" as "base.txt".
std::string object_file_name(const std::string& object);

// Reads the file at `path` with `format`, streaming. Throws Error when the file cannot be read.
std::unique_ptr<RowReader> open_text_file(const std::string& path, const TextFormat& format);

// The largest number of fields of one record of the file read with `format` (0 for a file without records):
// how many columns a read needs so that no field is left out. Throws Error when the file cannot be read.
size_t widest_record(const std::string& path, const TextFormat& format);

// Creates a comma-separated file at `path` (an existing file is an error) in the system code page, with a header
// line when `header` is set. Nothing stands at `path` until commit.
std::unique_ptr<RowWriter> create_text_file(const std::string& path, const std::vector<Column>& columns, bool header);

// A number as the text target writes it (dates: engine::date_time_text).
std::string format_number(double v);

}  // namespace tarnelo::isam::text

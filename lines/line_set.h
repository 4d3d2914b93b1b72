// Set work on the lines of text files, run as SQL by the text driver over the folder of the queried file:
// the distinct lines of a file, the lines absent from a list file, the lines present in it. Each line is one
// whole value of the one column text1 (the line schema); the result file is created by the statement beside
// the queried file and keeps the queried file's encoding and line break.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnelo::lines {

enum class LineSetForm { Distinct, NotIn, In };

// A set operation: the queried file is read by the driver, the list file (not for Distinct) as plain text.
struct LineSetRun {
    std::string queried;
    std::string list_file;
    LineSetForm form = LineSetForm::Distinct;
    std::string suffix;  // "去重复" for the distinct lines
};

// path_folder(queried) + path_base_name(queried) + suffix + ".txt".
std::string line_set_result_path(const std::string& queried, const std::string& suffix);

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + ";Extended Properties='text;HDR=NO;FMT=Delimited'".
std::string text_connection_string(const std::string& folder);

// The statement for a queried file, suffix and quoted IN-list; a line of the queried file is compared without
// the blanks at its ends, as the list's items are. An empty list has its meaning: "not in" keeps every line,
// "in" none. Empty when the file's name cannot be written as a table name.
std::string line_set_statement(const std::string& queried, LineSetForm form, const std::string& suffix,
                               const std::string& list);

// The line-set procedure: the line schema written into the queried folder's schema.ini, the statement run on
// a text connection there, the schema.ini given back as it was, the result given the queried file's encoding
// and line break. True when the statement ran; otherwise *error (when given) says why and no result file has
// been made.
bool run_line_set(const LineSetRun& run, std::string* error = nullptr);

// A set operation as both pages run it: the line-set procedure; for a merge, the whole text of the list file
// appended to the result; the result's double quotes stripped; the merge's result then cleaned; the result
// written once, in the queried file's encoding and line break. A failed statement leaves an empty result file.
// False (with *error) when some step failed.
bool run_line_operation(const LineSetRun& run, bool merge, std::string* error = nullptr);

// The distinct lines of the file into base + "去重复.txt" beside it, double quotes stripped. A failed statement
// leaves an empty result file. False (with *error) when some step failed.
bool dedupe_text_file_lines(const std::string& path, std::string* error = nullptr);

// The line schema of a file: the entries ColNameHeader, Col1 and DestTableName of its schema.ini section.
struct LineSchemaEntry {
    const char* key;
    std::string value;
};
std::vector<LineSchemaEntry> line_schema_entries(const std::string& file_name);

}  // namespace tarnelo::lines

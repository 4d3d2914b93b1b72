// The Office Open XML package of a workbook: a zip archive of XML parts (libzip), parsed with expat.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"

struct zip;
struct zip_file;

namespace tarnelo::isam::xlsx {

using engine::Error;

// A package opened for reading. Throws Error with a message for the user when the file is missing, is no
// zip archive (an encrypted workbook is an OLE2 file, as is an .xls) or is damaged.
class PackageReader {
public:
    explicit PackageReader(const std::string& path);
    ~PackageReader();
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;

    bool has(const std::string& part) const;
    // The whole part; throws Error when it is missing or unreadable.
    std::string read(const std::string& part) const;
    // Reads the part in pieces, giving each to `chunk`; throws Error when it is missing or unreadable.
    void stream(const std::string& part, const std::function<void(const char*, size_t)>& chunk) const;
    std::vector<std::string> part_names() const;
    const std::string& path() const { return path_; }

    // A part may inflate to kFreeInflation bytes, or beyond that to kMaxInflationRatio times its compressed
    // size; more is a zip bomb, not a workbook, and reading it fails.
    static constexpr std::uint64_t kFreeInflation = 64u << 20;
    static constexpr std::uint64_t kMaxInflationRatio = 100;

    // Pulls a part piece by piece.
    class Stream {
    public:
        Stream(const PackageReader& pkg, const std::string& part);
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        // Bytes read into buf, 0 at the end; throws Error on a damaged part.
        size_t read(char* buf, size_t size);

    private:
        const PackageReader& pkg_;
        std::string part_;
        ::zip_file* file_ = nullptr;
        std::uint64_t limit_ = 0;  // bytes the part may inflate to
        std::uint64_t read_ = 0;
    };

    // The file's name without its folder, for messages.
    std::string label() const;

private:
    [[noreturn]] void damaged(const std::string& part) const;
    std::string path_;
    ::zip* zip_ = nullptr;
};

// XML parsing with expat, element and attribute names given without their prefix ("row", "r", "id").
// The parts of a workbook use fixed namespaces, so the local name is what tells elements apart.
// Work and memory stay linear in the input: elements nest at most kMaxDepth deep, and no single piece of
// markup (a tag with its attributes, a comment) may grow beyond kMaxMarkup bytes, which expat would otherwise
// hold whole and scan again with every chunk. An exception thrown by a handler stops the parse and leaves
// feed() unchanged.
class XmlParser {
public:
    struct Handler {
        virtual ~Handler() = default;
        virtual void start(std::string_view name, const char** attrs) = 0;  // attrs: name, value, ..., nullptr
        virtual void end(std::string_view name) = 0;
        virtual void text(std::string_view s) = 0;
    };
    explicit XmlParser(Handler& h);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;
    static constexpr int kMaxDepth = 256;
    static constexpr size_t kMaxMarkup = 4u << 20;
    // Throws Error naming `what` on malformed XML or beyond the limits, and what a handler threw.
    void feed(const char* data, size_t size, bool last, const std::string& what);
    static std::string_view local_name(const char* name);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Value of an attribute by its local name, or nullptr.
const char* attr(const char** attrs, std::string_view local);

// Text for XML content and attribute values: &, <, >, " escaped; characters XML cannot hold, and a literal
// "_x....", written as _xHHHH_ as the format does.
void append_xml_text(std::string& out, std::string_view utf8);
// Undoes the _xHHHH_ escapes of a cell text.
std::string unescape_ooxml(std::string_view s);

// One part of a package being written.
struct PartData {
    std::string name;   // "xl/workbook.xml"
    std::string bytes;  // content, unless file is set
    std::string file;   // a file whose content is the part (large parts streamed from disk)
};

// Writes a package to `path`: a copy of `base` (when not empty) with every part of `parts` added or replaced.
// `fixed_time` gives every written part the same time stamp, so the same parts make the same bytes. Messages
// name `shown` (the user's file that a temporary `path` becomes) when it is given.
void write_package(const std::string& path, const std::string& base, const std::vector<PartData>& parts,
                   bool fixed_time, const std::string& shown = {});

}  // namespace tarnelo::isam::xlsx

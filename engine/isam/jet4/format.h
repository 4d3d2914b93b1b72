// Page-level pieces of the Jet 4 file: page stores, table definitions, rows, usage maps, long values.
// Shared by the writer and its tests; nothing here knows about the SQL engine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/little_endian.h"
#include "engine/core/value.h"

namespace tarnelo::isam::jet4::format {

using engine::Column;
using engine::JetType;
using engine::Value;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPageSize = 4096;
constexpr std::uint32_t kMaxPages = 0x80000000u / kPageSize;  // Jet's 2 GB limit
constexpr std::uint32_t kCatalogPage = 2;                     // MSysObjects' definition always sits on page 2
constexpr std::int32_t kRootContainerId = 0x0F000000;
constexpr std::int32_t kTablesContainerId = 0x0F000001;
constexpr std::int32_t kDatabasesContainerId = 0x0F000002;
constexpr std::int32_t kRelationshipsContainerId = 0x0F000003;

// Column type codes of the file.
enum : std::uint8_t {
    kBool = 0x01,
    kByte = 0x02,
    kInt = 0x03,
    kLong = 0x04,
    kMoney = 0x05,
    kFloat = 0x06,
    kDouble = 0x07,
    kDateTime = 0x08,
    kBinary = 0x09,
    kText = 0x0A,
    kOle = 0x0B,
    kMemo = 0x0C,
    kGuid = 0x0F,
    kNumeric = 0x10,
    kBigBinary = 0x11,
};

// Column flags.
enum : std::uint8_t { kFixed = 0x01, kUpdatable = 0x02, kAutoLong = 0x04, kHidden = 0x10, kSid = 0x20 };

using engine::le::get16;
using engine::le::get32;
using engine::le::put16;
using engine::le::put32;

// A file seen as numbered pages. Writing the page just past the end appends it.
class PageFile {
public:
    virtual ~PageFile() = default;
    virtual std::uint32_t page_count() const = 0;
    virtual void read(std::uint32_t page, std::uint8_t* buf) = 0;
    virtual void write(std::uint32_t page, const std::uint8_t* buf) = 0;
    std::uint32_t append(const std::uint8_t* buf) {
        const std::uint32_t n = page_count();
        write(n, buf);
        return n;
    }
    std::uint32_t append_blank();
};

class MemoryFile : public PageFile {
public:
    explicit MemoryFile(Bytes bytes = {}) : bytes_(std::move(bytes)) {}
    std::uint32_t page_count() const override { return static_cast<std::uint32_t>(bytes_.size() / kPageSize); }
    void read(std::uint32_t page, std::uint8_t* buf) override;
    void write(std::uint32_t page, const std::uint8_t* buf) override;
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

class DiskFile : public PageFile {
public:
    // Opens an existing file for reading and writing; throws Error when it cannot. Messages of writing name
    // `shown` (the user's file that a temporary `path` becomes) when it is given.
    explicit DiskFile(const std::string& path, const std::string& shown = {});
    ~DiskFile() override;
    std::uint32_t page_count() const override { return pages_; }
    void read(std::uint32_t page, std::uint8_t* buf) override;
    void write(std::uint32_t page, const std::uint8_t* buf) override;
    // Flushes to the disk; throws Error on failure.
    void sync();

private:
    std::FILE* f_ = nullptr;
    std::uint32_t pages_ = 0;
    std::string name_;
};

struct Col {
    std::string name;            // UTF-8
    JetType jt = JetType::Text;  // how values are converted
    std::uint8_t type = kText;
    std::uint16_t num = 0;        // position in the row's null mask
    std::uint16_t var_index = 0;  // variable columns: slot in the offset table
    std::uint16_t fixed_off = 0;  // fixed columns: offset behind the column count
    std::uint16_t len = 0;        // bytes
    std::uint8_t flags = 0;
    std::uint8_t ext_flags = 0;   // 0x01: text stored in the compressed form
    std::uint16_t misc = 0x0409;  // sort order of text, or precision and scale of a decimal
    bool fixed() const { return flags & kFixed; }
    bool long_value() const { return type == kMemo || type == kOle; }
};

struct TableDef {
    std::vector<Col> cols;
    std::uint16_t max_cols = 0;    // columns a row carries (deleted ones included)
    std::uint16_t num_var = 0;     // variable slots
    std::uint16_t fixed_size = 0;  // bytes of the fixed area
    bool system = false;
    int index_of(const std::string& name) const;
};

// A column as the system tables declare it: a type code of its own, flags beyond the usual ones.
struct SysColumn {
    std::string name;
    JetType jt;
    int size = 0;
    std::uint8_t type_override = 0;
    std::uint8_t extra_flags = 0;
    bool variable = false;
};

// Lays out new columns: numbers, fixed offsets, variable slots. Throws Error on an unusable definition.
TableDef layout_columns(const std::vector<Column>& columns, bool system);
TableDef layout_system_columns(const std::vector<SysColumn>& columns);

// The parts of an existing table definition the writer needs.
struct ExistingTable {
    TableDef def;
    std::uint32_t num_rows = 0;
    std::uint32_t used_map = 0;  // row pointer: page << 8 | row
    std::uint32_t num_real_idx = 0;
};
ExistingTable read_table_def(PageFile& f, std::uint32_t tdef_page);

// The pages a usage map row lists; row is page << 8 | row number.
std::vector<std::uint32_t> read_usage_map(PageFile& f, std::uint32_t row);
// Rewrites a usage map row in place (its length stays); appends map pages when the pages need them.
void write_usage_map(PageFile& f, std::uint32_t row, const std::vector<std::uint32_t>& pages);
// Marks pages first..page_count()-1 as taken in the database's free-page map on page 1.
void claim_pages_in_free_map(PageFile& f, std::uint32_t first);

// Stores the long values (memo, OLE) of one column on its own LVAL pages.
class LongValueStore {
public:
    explicit LongValueStore(PageFile& f) : f_(f) {}
    // The 12-byte field kept in the row for a value of these bytes.
    Bytes store(const Bytes& data);
    void flush();
    const std::vector<std::uint32_t>& pages() const { return pages_; }

private:
    PageFile& f_;
    std::vector<std::uint8_t> page_;
    std::uint32_t page_no_ = 0;
    bool open_ = false;
    std::vector<std::uint32_t> pages_;
};

// Encodes one row; long values go to lv[column index] (null entries for other columns).
Bytes encode_row(const TableDef& t, const std::vector<Value>& row, std::vector<LongValueStore*>& lv);

// Fills data pages of one table in order.
class DataPager {
public:
    DataPager(PageFile& f, std::uint32_t tdef_page) : f_(f), tdef_(tdef_page) {}
    void add(const Bytes& row);
    void flush();
    const std::vector<std::uint32_t>& pages() const { return pages_; }

private:
    void start();
    PageFile& f_;
    std::uint32_t tdef_;
    std::vector<std::uint8_t> page_;
    std::uint32_t page_no_ = 0;
    int rows_ = 0;
    std::uint32_t top_ = kPageSize;
    bool open_ = false;
    std::vector<std::uint32_t> pages_;
};

// Writes the definition of a new table: tdef pages reserved beforehand, usage maps on their own page.
class TableWriter {
public:
    TableWriter(PageFile& f, TableDef def);
    std::uint32_t tdef_page() const { return tdef_pages_.front(); }
    void add(const std::vector<Value>& row);
    // Writes the remaining pages, the usage maps and the definition.
    void finish();
    std::uint32_t rows() const { return rows_; }

private:
    Bytes definition(const std::vector<std::uint32_t>& map_rows) const;
    PageFile& f_;
    TableDef def_;
    std::vector<std::uint32_t> tdef_pages_;
    std::uint32_t map_page_ = 0;
    DataPager data_;
    std::vector<std::unique_ptr<LongValueStore>> lv_stores_;
    std::vector<LongValueStore*> lv_;
    std::uint32_t rows_ = 0;
    std::int64_t autonumber_ = 0;
};

// Adds one row to an existing table through its usage map (used for the catalog).
void insert_row(PageFile& f, std::uint32_t tdef_page, const std::vector<Value>& row);

// Rows of an existing table, decoded into values of the asked columns (by name); null for absent columns.
std::vector<std::vector<Value>> read_rows(PageFile& f, std::uint32_t tdef_page, const std::vector<std::string>& names);

// The text forms of the file: UTF-16LE, or compressed (FF FE, then one byte per character).
Bytes encode_text(const std::u16string& s, bool compress);
std::u16string decode_text(const std::uint8_t* p, std::size_t n);

// Page 0 with the RC4-masked header area.
Bytes header_page(double created);
// Checks page 0 of a file for an unencrypted Jet 4 database; throws Error otherwise.
void check_header(PageFile& f);

}  // namespace tarnelo::isam::jet4::format

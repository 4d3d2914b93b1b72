/*
 * Builds the fixed bytes of an empty Access database in memory, and adds a table to an existing
 * database through a copy beside the file that replaces it on commit. build_empty_database writes
 * the header, a free-map placeholder, the catalog and system tables, their catalog rows and access
 * entries, then the free map. create_table checks names, locks, stamps and copies the file, reads
 * the copy's catalog for the Tables container, MSysACEs and name clashes, and returns a
 * JetTableWriter. Rows go into the copy; commit records the table and swaps the copy in only if
 * the original and its lock are unchanged.
 */
#include "engine/isam/jet4/writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "engine/isam/jet4/format.h"
#include "platform/fs/fs.h"
#include "platform/text/letter_case.h"
#include "platform/text/text.h"

namespace tarnelo::isam::jet4 {

using namespace format;
using engine::Blob;

namespace {

// Owners of catalog entries: the engine for system objects, the built-in Admin user for the rest. The Admin
// user and the Users group carry the same security IDs in every workgroup, which keeps such files open to all.
const Bytes kEngineOwner = {0xA7, 0x31};
const Bytes kAdminOwner = {0xA6, 0x33};
const Bytes kUsersGroup = {0xA7, 0x33};

// Permission masks as Access 2000 grants them.
constexpr std::int32_t kFullRights = 0x000FFFFF;
constexpr std::int32_t kTableRights = 0x000FFEFF;  // everything but the right to change the owner

// A table whose flags equal this is set up as an engine table; any other value makes
// build_empty_database define it like a user table.
constexpr std::int32_t kSystemTableFlags = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kSystemObjectFlags = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kDbObjectId = 0x10000000;

// The empty database carries a fixed creation time, so that its bytes are the same in every build.
constexpr double kEmptyDatabaseCreated = 46371.5;  // 2026-12-15 12:00

// Local time as a date serial, used for both dates of a new table's catalog row.
double now_serial() {
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    return engine::date_serial(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

// Gives each integer field a Value holding std::int64_t whatever width its source has, the
// alternative create_table reads the catalog back with.
Value i64(std::int64_t v) { return v; }

struct CatalogEntry {
    std::int32_t id;
    std::int32_t parent;
    std::string name;
    std::int16_t type;
    std::int32_t flags;
    Bytes owner;
};

// Reads the catalog's definition again on each call and fills columns by name; a name the
// definition lacks is skipped, and every other column keeps a default Value.
std::vector<Value> catalog_row(PageFile& f, const CatalogEntry& e, double when) {
    const ExistingTable cat = read_table_def(f, kCatalogPage);
    std::vector<Value> row(cat.def.cols.size());
    auto set = [&](const char* name, Value v) {
        const int i = cat.def.index_of(name);
        if (i >= 0) row[i] = std::move(v);
    };
    set("Id", i64(e.id));
    set("ParentId", i64(e.parent));
    set("Name", e.name);
    set("Type", i64(e.type));
    set("DateCreate", when);
    set("DateUpdate", when);
    set("Owner", Blob{e.owner});
    set("Flags", i64(e.flags));
    return row;
}

std::vector<SysColumn> catalog_columns() {
    return {
        {"Id", JetType::Long},
        {"ParentId", JetType::Long},
        {"Name", JetType::Text, 255},
        {"Type", JetType::Integer},
        {"DateCreate", JetType::DateTime},
        {"DateUpdate", JetType::DateTime},
        {"Owner", JetType::Binary, 510, 0, kSid},
        {"Flags", JetType::Long},
        {"Database", JetType::Memo},
        {"Connect", JetType::Memo},
        {"ForeignName", JetType::Text, 255},
        {"RmtInfoShort", JetType::Binary, 510},
        {"RmtInfoLong", JetType::LongBinary},
        {"Lv", JetType::LongBinary},
        {"LvProp", JetType::LongBinary},
        {"LvModule", JetType::LongBinary},
        {"LvExtra", JetType::LongBinary},
    };
}

struct SystemTable {
    const char* name;
    std::vector<SysColumn> columns;
    std::int32_t flags;
};

// Only the entries with kSystemTableFlags are engine tables; MSysAccessObjects, with flags 2, gets
// the user-table treatment.
std::vector<SystemTable> system_tables() {
    return {
        {"MSysACEs",
         {{"ObjectId", JetType::Long},
          {"SID", JetType::Binary, 510, 0, kSid},
          {"ACM", JetType::Long},
          {"FInheritable", JetType::Bit}},
         kSystemTableFlags},
        {"MSysQueries",
         {{"ObjectId", JetType::Long},
          {"Attribute", JetType::Byte},
          {"Order", JetType::Binary, 510},
          {"Name1", JetType::Text, 255},
          {"Name2", JetType::Text, 255},
          {"Expression", JetType::Memo},
          {"Flag", JetType::Integer},
          {"LvExtra", JetType::Long}},
         kSystemTableFlags},
        {"MSysRelationships",
         {{"szRelationship", JetType::Text, 255},
          {"grbit", JetType::Long},
          {"ccolumn", JetType::Long},
          {"icolumn", JetType::Long},
          {"szObject", JetType::Text, 255},
          {"szColumn", JetType::Text, 255},
          {"szReferencedObject", JetType::Text, 255},
          {"szReferencedColumn", JetType::Text, 255}},
         kSystemTableFlags},
        // Access keeps its forms and reports here; the table is its own, not the engine's.
        {"MSysAccessObjects", {{"Data", JetType::Binary, 3992, kBigBinary}, {"ID", JetType::Long, 0, 0, 0, true}}, 2},
    };
}

// The database's free-page map on page 1: every page past the end of the file is free.
void write_global_maps(PageFile& f) {
    // Page 1 becomes a data page with owner field 1 and two 69-byte rows from the page's end; row
    // 0 is the free map, inline with start 0, and row 1 stays all zero.
    std::vector<std::uint8_t> pg(kPageSize, 0);
    pg[0] = 0x01;
    pg[1] = 0x01;
    put32(&pg[4], 1);
    const std::uint32_t row = 69;
    const std::uint32_t r0 = kPageSize - row, r1 = kPageSize - 2 * row;
    put16(&pg[12], 2);
    put16(&pg[14], r0);
    put16(&pg[16], r1);
    // Free space lies between the end of the two row pointers, 14 + 2 * 2 = 18, and the lower row.
    put16(&pg[2], r1 - 18);
    const std::uint32_t count = f.page_count();
    // Marks free every page from the current count up to the 512 the row's bits cover: a 10-page
    // file gets bits 10 to 511. Pages from 512 on cannot be marked.
    for (std::uint32_t p = count; p < (row - 5) * 8; ++p) pg[r0 + 5 + p / 8] |= static_cast<std::uint8_t>(1 << (p % 8));
    f.write(1, pg.data());
}

struct Ace {
    std::int32_t object;
    Bytes sid;
    std::int32_t rights;
    bool inheritable;
};

// The ACE table's definition is read once; each entry becomes its own row, with FInheritable
// stored as -1 for true and 0 for false.
void insert_aces(PageFile& f, std::uint32_t aces_page, const std::vector<Ace>& aces) {
    const ExistingTable t = read_table_def(f, aces_page);
    for (const Ace& a : aces) {
        std::vector<Value> row(t.def.cols.size());
        auto set = [&](const char* name, Value v) {
            const int i = t.def.index_of(name);
            if (i >= 0) row[i] = std::move(v);
        };
        set("ObjectId", i64(a.object));
        set("SID", Blob{a.sid});
        set("ACM", i64(a.rights));
        set("FInheritable", i64(a.inheritable ? -1 : 0));
        insert_row(f, aces_page, row);
    }
}

// A new table gets the same rights for the Users group and Admin, neither inheritable.
std::vector<Ace> table_aces(std::int32_t table_id) {
    return {{table_id, kUsersGroup, kTableRights, false}, {table_id, kAdminOwner, kTableRights, false}};
}

// Page 1 is reserved first so the catalog's definition gets the next page, which must be
// kCatalogPage; catalog rows wait for every table because a table's Id is its definition page.
Bytes build_empty_database() {
    const double when = kEmptyDatabaseCreated;
    MemoryFile f;
    const Bytes header = header_page(when);
    f.append(header.data());
    f.append_blank();  // page 1: the free-page map, written last

    TableWriter catalog(f, layout_system_columns(catalog_columns()));
    if (catalog.tdef_page() != kCatalogPage) throw engine::Error("内部错误：系统目录不在第 2 页");
    catalog.finish();

    std::vector<CatalogEntry> entries = {
        {kTablesContainerId, kRootContainerId, "Tables", 3, kSystemObjectFlags, kEngineOwner},
        {kDatabasesContainerId, kRootContainerId, "Databases", 3, kSystemObjectFlags, kEngineOwner},
        {kRelationshipsContainerId, kRootContainerId, "Relationships", 3, kSystemObjectFlags, kEngineOwner},
        {kDbObjectId, kDatabasesContainerId, "MSysDb", 2, kSystemObjectFlags, kAdminOwner},
        {static_cast<std::int32_t>(kCatalogPage), kTablesContainerId, "MSysObjects", 1, kSystemTableFlags,
         kEngineOwner},
    };
    // Maps each system table's name to its definition page, which is also its catalog Id and the
    // object of its access entries.
    std::map<std::string, std::int32_t> tdef_of;
    for (const SystemTable& t : system_tables()) {
        TableDef def = layout_system_columns(t.columns);
        // For the application table the hidden flag is cleared from every column and the
        // definition is not marked as a system one.
        if (t.flags != kSystemTableFlags) {
            // A table of the application, not of the engine: defined like a user table, hidden by its flags.
            def.system = false;
            for (Col& c : def.cols) c.flags &= static_cast<std::uint8_t>(~kHidden);
        }
        TableWriter w(f, std::move(def));
        w.finish();
        tdef_of[t.name] = static_cast<std::int32_t>(w.tdef_page());
        entries.push_back({static_cast<std::int32_t>(w.tdef_page()), kTablesContainerId, t.name, 1, t.flags,
                           t.flags == kSystemTableFlags ? kEngineOwner : kAdminOwner});
    }
    for (const CatalogEntry& e : entries) insert_row(f, kCatalogPage, catalog_row(f, e, when));
    const std::int32_t catalog_id = static_cast<std::int32_t>(kCatalogPage);
    const std::int32_t aces = tdef_of["MSysACEs"], queries = tdef_of["MSysQueries"];
    const std::int32_t relationships = tdef_of["MSysRelationships"], access = tdef_of["MSysAccessObjects"];
    // Rights for the three containers, MSysDb, the catalog and each system table; the Tables
    // entries and the Users entry on Relationships are inheritable.
    insert_aces(f, static_cast<std::uint32_t>(aces),
                {
                    {kTablesContainerId, kUsersGroup, kTableRights, true},
                    {kTablesContainerId, kAdminOwner, kTableRights, true},
                    {kDatabasesContainerId, kAdminOwner, 0x00060000, false},
                    {kRelationshipsContainerId, kUsersGroup, kFullRights, true},
                    {kRelationshipsContainerId, kAdminOwner, 0x00060001, false},
                    {kDbObjectId, kUsersGroup, 0x0000000E, false},
                    {kDbObjectId, kAdminOwner, 0x0006000E, false},
                    {catalog_id, kUsersGroup, 0x00000014, false},
                    {catalog_id, kAdminOwner, 0x00060000, false},
                    {aces, kAdminOwner, 0x00060000, false},
                    {queries, kUsersGroup, 0x00000014, false},
                    {queries, kAdminOwner, 0x00060000, false},
                    {relationships, kUsersGroup, 0x00000014, false},
                    {relationships, kAdminOwner, 0x000E0000, false},
                    {access, kUsersGroup, kFullRights, false},
                    {access, kAdminOwner, kFullRights, false},
                });
    // Written once the page count is final, so every page the steps above appended stays out of
    // the free map.
    write_global_maps(f);
    return f.bytes();
}

// A stamp of the original file: two stamps are equal only when size, inode and both parts of the
// modification time match.
struct FileStamp {
    off_t size = -1;
    ino_t inode = 0;
    struct timespec mtime {};
    bool operator==(const FileStamp& o) const {
        return size == o.size && inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

// A failed stat leaves size -1 and inode 0, so a file gone at commit never equals a stamp taken
// while it could be read.
FileStamp stamp_of(const std::string& path) {
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        s.size = st.st_size;
        s.inode = st.st_ino;
        s.mtime = st.st_mtim;
    }
    return s;
}

// The new table is written into a copy beside the file; commit puts the copy in the file's place.
class JetTableWriter : public RowWriter {
public:
    // Members are set in declaration order, so file_ is filled before first_new_page_ reads its
    // page count and before writer_ is built on it; every page the TableWriter appends lies at or
    // after first_new_page_.
    JetTableWriter(std::string path, std::unique_ptr<fs::AtomicFile> out, std::unique_ptr<fs::ReplaceLock> lock,
                   std::unique_ptr<DiskFile> file, TableDef def, std::string table, std::int32_t tables_id,
                   std::uint32_t aces_page, FileStamp stamp)
        : path_(std::move(path)),
          out_(std::move(out)),
          lock_(std::move(lock)),
          file_(std::move(file)),
          first_new_page_(file_->page_count()),
          writer_(std::make_unique<TableWriter>(*file_, std::move(def))),
          table_(std::move(table)),
          tables_id_(tables_id),
          aces_page_(aces_page),
          stamp_(stamp) {}

    // writer_ goes before file_, since the TableWriter was built on *file_.
    ~JetTableWriter() override {
        writer_.reset();
        file_.reset();
    }

    void write(const std::vector<Value>& row) override {
        if (committed_ || !writer_) throw engine::Error("Access 表已经写完，不能再添加记录");
        writer_->add(row);
    }

    // After a throw past the resets writer_ is empty, so any later write or commit fails instead
    // of retrying.
    void commit() override {
        if (committed_ || !writer_) throw engine::Error("Access 表已经写完");
        writer_->finish();
        const double when = now_serial();
        const auto id = static_cast<std::int32_t>(writer_->tdef_page());
        // The new table's catalog Id is its definition page; its flags are 0 and its owner Admin.
        insert_row(*file_, kCatalogPage, catalog_row(*file_, {id, tables_id_, table_, 1, 0, kAdminOwner}, when));
        // A copy without an MSysACEs table found by create_table gets no access entries.
        if (aces_page_) insert_aces(*file_, aces_page_, table_aces(id));
        // Comes after the catalog and ACE rows so pages they appended are claimed as well.
        claim_pages_in_free_map(*file_, first_new_page_);
        file_->sync();
        writer_.reset();
        file_.reset();
        if (!(stamp_of(path_) == stamp_) || !lock_->still_current())
            throw engine::Error("数据库“" + path_ + "”在写入期间被其他程序修改，未能写入表“" + table_ + "”");
        if (const fs::Result r = out_->commit(); !r) throw engine::Error("无法写入数据库“" + path_ + "”：" + r.why());
        committed_ = true;
    }

private:
    std::string path_;
    std::unique_ptr<fs::AtomicFile> out_;
    std::unique_ptr<fs::ReplaceLock> lock_;
    std::unique_ptr<DiskFile> file_;
    // The copy's page count before the new table; claim_pages_in_free_map starts here.
    std::uint32_t first_new_page_;
    std::unique_ptr<TableWriter> writer_;
    std::string table_;
    std::int32_t tables_id_;
    std::uint32_t aces_page_;
    FileStamp stamp_;
    bool committed_ = false;
};

}  // namespace

const std::vector<unsigned char>& empty_database() {
    static const std::vector<unsigned char> bytes = build_empty_database();
    return bytes;
}

bool write_empty_database(const std::string& path) {
    const auto& b = empty_database();
    return fs::write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(b.data()), b.size())).ok();
}

// A name is 1 to 64 UTF-16 units, does not start with a space, and holds no control character,
// none of . ! ` [ ] and no U+FFFD.
bool is_valid_object_name(const std::string& name) {
    const std::u16string n = tarnelo::text::utf8_to_utf16(name);
    if (n.empty() || n.size() > 64 || n[0] == u' ') return false;
    for (char16_t c : n)
        if (c < 0x20 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']' || c == 0xFFFD) return false;
    return true;
}

std::unique_ptr<RowWriter> create_table(const std::string& path, const std::string& table,
                                        const std::vector<Column>& columns) {
    if (!is_valid_object_name(table)) throw engine::Error("“" + table + "”不是有效的 Access 表名");
    // Column names are compared after case folding, so "Id" and "ID" clash.
    std::vector<std::u16string> seen;
    for (const Column& c : columns) {
        if (!is_valid_object_name(c.name)) throw engine::Error("“" + c.name + "”不是有效的 Access 字段名");
        const std::u16string k = tarnelo::text::fold_case(tarnelo::text::utf8_to_utf16(c.name));
        for (const auto& s : seen)
            if (s == k) throw engine::Error("表“" + table + "”中的字段名“" + c.name + "”重复");
        seen.push_back(k);
    }
    TableDef def = layout_columns(columns, false);

    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw engine::Error("找不到 Access 数据库“" + path + "”");
    // Held until the copy is in place: a second writer must not add its table to the old file.
    auto lock = std::make_unique<fs::ReplaceLock>(path);
    if (!lock->ok()) throw engine::Error("数据库“" + path + "”正由另一个操作写入，请稍后再试");
    // The stamp is taken under the lock and before the copy, so commit compares against the file
    // as it was copied.
    const FileStamp stamp = stamp_of(path);
    auto out = std::make_unique<fs::AtomicFile>(path, fs::AtomicFile::Mode::KeepExisting);
    if (!out->ok()) throw engine::Error("无法写入“" + path + "”所在的文件夹：" + out->opened().why());
    if (const fs::Result r = fs::copy_file(path, out->temp_path()); !r)
        throw engine::Error("无法写入数据库“" + path + "”：" + r.why());
    {
        const std::string temp = out->temp_path();
        // Errors from the copy name the original path rather than the temporary one.
        auto file = std::make_unique<DiskFile>(temp, path);
        check_header(*file);
        // Access keeps indexes on its catalog, which this writer does not maintain; a row added behind their
        // back would leave the file damaged for Access.
        if (read_table_def(*file, kCatalogPage).num_real_idx > 0)
            throw engine::Error("“" + path + "”是由 Access 建立的数据库，不能向其中添加表；请导出到新的 .mdb 文件");
        // Falls back to kTablesContainerId; a type-3 row named Tables under the root overrides it,
        // the last such row winning.
        std::int32_t tables_id = kTablesContainerId;
        const auto rows = read_rows(*file, kCatalogPage, {"Id", "ParentId", "Name", "Type"});
        for (const auto& r : rows) {
            const auto* name = std::get_if<std::string>(&r[2]);
            const auto* type = std::get_if<std::int64_t>(&r[3]);
            const auto* parent = std::get_if<std::int64_t>(&r[1]);
            const auto* id = std::get_if<std::int64_t>(&r[0]);
            if (name && type && parent && id && *name == "Tables" && *type == 3 && *parent == kRootContainerId)
                tables_id = static_cast<std::int32_t>(*id);
        }
        // Only an MSysACEs row under the Tables container whose Id is a page inside the copy is
        // used; otherwise aces_page stays 0 and the new table gets no access entries.
        std::uint32_t aces_page = 0;
        for (const auto& r : rows) {
            const auto* name = std::get_if<std::string>(&r[2]);
            const auto* parent = std::get_if<std::int64_t>(&r[1]);
            const auto* id = std::get_if<std::int64_t>(&r[0]);
            if (name && parent && id && *name == "MSysACEs" && *parent == tables_id && *id > 0 &&
                *id < file->page_count())
                aces_page = static_cast<std::uint32_t>(*id);
        }
        // Only names under the Tables container are compared, case-folded as with the columns.
        const std::u16string wanted = tarnelo::text::fold_case(tarnelo::text::utf8_to_utf16(table));
        for (const auto& r : rows) {
            const auto* name = std::get_if<std::string>(&r[2]);
            const auto* parent = std::get_if<std::int64_t>(&r[1]);
            if (name && parent && *parent == tables_id &&
                tarnelo::text::fold_case(tarnelo::text::utf8_to_utf16(*name)) == wanted)
                throw engine::Error("表“" + table + "”已经存在于“" + path + "”中");
        }
        // The lock, the atomic file and the open copy pass to the writer, which owns the lock from
        // here.
        return std::make_unique<JetTableWriter>(path, std::move(out), std::move(lock), std::move(file), std::move(def),
                                                table, tables_id, aces_page, stamp);
    }
}

}  // namespace tarnelo::isam::jet4

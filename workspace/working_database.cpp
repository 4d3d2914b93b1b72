/*
 * Builds the working database's path and OLE DB connection string, creates the file when it is
 * missing, lists and drops its tables, and compacts databases. The routines share no stored mode:
 * each one derives Jet or ACE from a file name through is_ace_mode, so path, connection string and
 * drop stay consistent only when they are given the same name. list_access_tables takes one of two
 * routes, chosen by the file's header.
 */
#include "workspace/working_database.h"

#include <cstdio>
#include <cstring>

#include "app/working_files.h"
#include "engine/ado/ado.h"
#include "engine/isam/driver.h"
#include "engine/sql/quoting.h"
#include "platform/fs/data_folder.h"
#include "platform/fs/fs.h"
#include "platform/ui/progress_window.h"
#include "workspace/paths.h"

namespace tarnelo::workspace {

namespace {

// True only when all 16 bytes could be read and they equal the 15-character text plus its
// terminating zero, so an unreadable file or one shorter than 16 bytes counts as not SQLite.
bool is_sqlite_file(const std::string& path) {
    char head[16] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == sizeof head && std::memcmp(head, "SQLite format 3", 16) == 0;
}

}  // namespace

bool is_ace_mode(const std::string& deciding_file_name) { return path_extension_lower(deciding_file_name) == "xlsx"; }

std::string work_database_path(bool ace) {
    return fs::data_folder() + "/" + (ace ? app::kAceWorkDatabaseName : app::kJetWorkDatabaseName);
}

std::string work_connection_string(bool ace) {
    const char* provider = ace ? "Microsoft.ACE.OLEDB.12.0" : "Microsoft.Jet.OLEDB.4.0";
    // The path as a connect value: a data folder whose name holds ';' or a quote stays one path.
    return std::string("Provider=") + provider + ";Data Source=" + isam::connect_value(work_database_path(ace)) +
           ";Persist Security Info=False";
}

std::string work_connection_string_for(const std::string& deciding_file_name) {
    return work_connection_string(is_ace_mode(deciding_file_name));
}

bool create_work_database_if_missing(bool ace) {
    std::string path = work_database_path(ace);
    // An existing file is accepted as it is, without checking its contents.
    if (fs::exists(path)) return true;
    return engine::ado::create_work_database(path, ace);
}

void drop_work_table_if_exists(const std::string& table, const std::string& selected_opened_file) {
    bool ace = is_ace_mode(selected_opened_file);
    std::vector<std::string> names;
    // Listing first means DROP runs only for an exact, case-sensitive match, so a missing table
    // sends no statement to the engine.
    list_access_tables(work_database_path(ace), names);
    for (auto& n : names) {
        if (n != table) continue;
        engine::ado::Connection con;
        con.open(work_connection_string(ace));
        // The name reaches the engine bracketed, so that any name the listing gave can be dropped.
        con.execute("DROP TABLE " + engine::sql::bracketed(n));
        con.close();
        return;
    }
}

bool list_access_tables(const std::string& file, std::vector<std::string>& names) {
    names.clear();
    if (!fs::exists(file)) return false;
    if (is_sqlite_file(file)) {
        engine::ado::Connection con;
        // Here the provider follows this file's own extension, not is_ace_mode: "x.accdb" gets
        // ACE, while .mdb or any other extension gets Jet.
        bool ace = path_extension_lower(file) == "accdb";
        std::string cs = std::string("Provider=") + (ace ? "Microsoft.ACE.OLEDB.12.0" : "Microsoft.Jet.OLEDB.4.0") +
                         ";Data Source=" + isam::connect_value(file) + ";";
        if (!con.open(cs)) return false;
        for (auto& row : con.tables_schema())
            if (row.table_type == "TABLE") names.push_back(row.table_name);
        con.close();
        return true;
    }
    // An Access file made by Access: its driver lists the plain tables.
    try {
        isam::ConnectInfo ci = isam::parse_connect(";DATABASE=" + isam::connect_value(file));
        auto driver = isam::find_driver(ci);
        names = driver->list_tables(ci);
        return true;
    } catch (const std::exception&) {
        names.clear();
        return false;
    }
}

int compact_database(const std::string& path, const std::string& password) {
    // The window brackets the engine call, so it is closed again whatever status comes back.
    ui::load_progress_window();
    int status = engine::ado::compact_database(path, password);
    ui::destroy_progress_window();
    return status;
}

}  // namespace tarnelo::workspace

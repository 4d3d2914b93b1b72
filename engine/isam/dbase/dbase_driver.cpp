/*
 * Registers the dBASE III driver. It turns an object name into a .dbf file name, looks that name
 * up in the connection's folder, and passes the path to open_dbf or create_dbf; both throw Error
 * when the file is missing, or already exists for a target.
 */
#include "engine/isam/dbase/dbase_driver.h"

#include "engine/isam/dbase/dbf_common.h"
#include "platform/fs/fs.h"

namespace tarnelo::isam::dbase {

namespace {

// "a.dbf" as written, "a" as a.dbf, "a#dbf" as a.dbf.
std::string file_name(const std::string& object) {
    // '#' becomes '.' only when no dot follows it: "a.b#dbf" gives "a.b.dbf". A name with no dot
    // gets ".dbf", and a name holding '/' is rejected.
    std::string name = object;
    size_t hash = name.rfind('#');
    if (hash != std::string::npos && name.find('.', hash) == std::string::npos) name[hash] = '.';
    if (name.find('.') == std::string::npos) name += ".dbf";
    if (name.empty() || name.find('/') != std::string::npos) throw Error("dBASE 文件名无效：" + object);
    return name;
}

class DbaseDriver : public Driver {
public:
    std::string name() const override { return "dbase iii"; }
    bool accepts(const ConnectInfo& connect) const override { return connect.type == "dbase iii"; }

    std::unique_ptr<RowReader> open_source(const ExternalRef& ref) override {
        const std::string folder = folder_of(ref.connect, "dBASE ");
        const std::string want = file_name(ref.object);
        std::string file = find_in_folder(folder, want);
        // An empty result from find_in_folder means no file matched.
        if (file.empty()) throw Error("找不到 dBASE 文件：" + folder + "/" + want);
        return open_dbf(folder + "/" + file);
    }

    std::unique_ptr<RowWriter> create_target(const ExternalRef& ref, const std::vector<Column>& columns) override {
        const std::string folder = folder_of(ref.connect, "dBASE ");
        const std::string file = file_name(ref.object);
        // Refuses before writing anything, so an existing file is never overwritten.
        if (!find_in_folder(folder, file).empty()) throw Error("文件已存在：" + folder + "/" + file);
        return create_dbf(folder + "/" + file, columns);
    }
};

}  // namespace

std::unique_ptr<Driver> make_dbase_driver() { return std::make_unique<DbaseDriver>(); }

}  // namespace tarnelo::isam::dbase

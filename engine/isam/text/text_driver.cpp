/*
 * Registers the "text" driver for connections of type text. A source is looked up by file name in
 * the connection's folder; its format is settled from schema.ini or from the connection, and it is
 * read as a stream. A target is refused when its name is empty, contains '/', or names a file
 * already there; otherwise a new delimited file is created, with a header line unless HDR says no.
 */
#include "engine/isam/text/text_driver.h"

#include <dirent.h>

#include "platform/fs/fs.h"
#include "platform/text/ascii.h"

namespace tarnelo::isam::text {

namespace {

class TextDriver : public Driver {
public:
    std::string name() const override { return "text"; }
    bool accepts(const ConnectInfo& connect) const override { return connect.type == "text"; }

    std::unique_ptr<RowReader> open_source(const ExternalRef& ref) override {
        const std::string folder = folder_of(ref.connect, "文本");
        std::string file = find_in_folder(folder, object_file_name(ref.object));
        if (file.empty()) throw Error("找不到文本文件：" + folder + "/" + object_file_name(ref.object));
        TextFormat format = resolve_format(folder, file, ref.connect);
        return open_text_file(folder + "/" + file, format);
    }

    std::unique_ptr<RowWriter> create_target(const ExternalRef& ref, const std::vector<Column>& columns) override {
        const std::string folder = folder_of(ref.connect, "文本");
        const std::string file = object_file_name(ref.object);
        if (file.empty() || file.find('/') != std::string::npos) throw Error("文本文件名无效：" + ref.object);
        if (!find_in_folder(folder, file).empty()) throw Error("文件已存在：" + folder + "/" + file);
        // Only HDR=NO, in any case, drops the header line; a missing HDR means YES.
        const bool header = tarnelo::text::ascii_lower(ref.connect.get("HDR", "YES")) != "no";
        return create_text_file(folder + "/" + file, columns, header);
    }
};

}  // namespace

std::string object_file_name(const std::string& object) {
    std::string name = object;
    // "名单.2023#txt" is 名单.2023.txt: the last '#' stands for the dot of the extension.
    size_t hash = name.rfind('#');
    // The '#' becomes a dot only when no dot follows it: "名单.2023#txt" gives "名单.2023.txt", while
    // "a#b.txt" stays as written.
    if (hash != std::string::npos && name.find('.', hash) == std::string::npos) name[hash] = '.';
    return name;
}

std::unique_ptr<Driver> make_text_driver() { return std::make_unique<TextDriver>(); }

}  // namespace tarnelo::isam::text

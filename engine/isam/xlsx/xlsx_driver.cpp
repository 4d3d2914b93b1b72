/*
 * Exposes .xlsx workbooks as an external database driver for connections whose type is "excel
 * 12.0". open_source resolves the DATABASE= path and a sheet object such as "S$" to a workbook
 * sheet, and builds a sheet reader that honours the HDR and IMEX options. create_target hands the
 * same path and object to create_sheet_writer. list_tables reports sheet names with a trailing
 * "$", which sheet_name_of strips off again on the way in. The reader holds the Workbook through a
 * shared_ptr, so the workbook outlives open_source for the deferred row opener.
 */
#include "engine/isam/xlsx/xlsx_driver.h"

#include "engine/isam/sheet/sheet.h"
#include "engine/isam/xlsx/workbook_reader.h"
#include "engine/isam/xlsx/workbook_writer.h"
#include "platform/text/ascii.h"

namespace tarnelo::isam::xlsx {

namespace {

// "Sheet1$" (also quoted "'My Sheet$'") -> "Sheet1".
std::string sheet_name_of(std::string object) {
    // One pair of enclosing quotes comes off first, so "'My Sheet$'" becomes "My Sheet$" before
    // the '$' test; a lone "'" of size 1 is left as it is.
    if (object.size() >= 2 && object.front() == '\'' && object.back() == '\'')
        object = object.substr(1, object.size() - 2);
    // Only one trailing '$' is dropped, so "S$$" becomes "S$".
    if (!object.empty() && object.back() == '$') object.pop_back();
    return object;
}

// What the messages call the file they name.
const std::string kNoun = "工作簿";

// Each entry point calls this before touching any file, so a connection without DATABASE= fails
// before anything is opened.
std::string database_of(const ConnectInfo& connect) {
    std::string db = connect.database();
    if (db.empty()) throw Error("连接字符串中没有指定工作簿（DATABASE=）");
    return db;
}

class XlsxDriver : public Driver {
public:
    std::string name() const override { return "excel 12.0"; }

    bool accepts(const ConnectInfo& connect) const override { return connect.type == "excel 12.0"; }

    std::unique_ptr<RowReader> open_source(const ExternalRef& ref) override {
        const std::string path = database_of(ref.connect);
        return reading_file(path, kNoun, [&] {
            auto book = std::make_shared<Workbook>(path);
            std::string name = sheet_name_of(ref.object);
            const Workbook::SheetEntry* entry = book->find_sheet(name);
            if (!entry) throw Error("工作簿“" + book->package().label() + "”中没有工作表“" + name + "”");
            // HDR defaults to YES, and only a case-insensitive "NO" makes the first row data; any
            // other value, such as "false", keeps the header.
            bool header = tarnelo::text::ascii_upper(ref.connect.get("HDR", "YES")) != "NO";
            // IMEX is set only by exactly "1".
            bool imex = ref.connect.get("IMEX") == "1";
            // The entry is copied so the deferred row opener captures the sheet by value,
            // alongside the shared book.
            Workbook::SheetEntry sheet = *entry;
            // Decoding the XML is most of a read, so the second pass reads the rows the first one spooled.
            return reader_naming_file(
                sheet::make_sheet_reader(sheet::spool_second_pass([book, sheet] { return book->open_rows(sheet); }),
                                         header, imex,
                                         "工作簿“" + book->package().label() + "”的工作表“" + sheet.name + "”"),
                path, kNoun);
        });
    }

    std::unique_ptr<RowWriter> create_target(const ExternalRef& ref, const std::vector<Column>& columns) override {
        return create_sheet_writer(database_of(ref.connect), ref.object, columns);
    }

    std::vector<std::string> list_tables(const ConnectInfo& connect) override {
        Workbook book(database_of(connect));
        std::vector<std::string> out;
        // The "$" suffix gives names in the form that open_source accepts back.
        for (const auto& s : book.sheets()) out.push_back(s.name + "$");
        return out;
    }
};

}  // namespace

std::unique_ptr<Driver> make_driver() { return std::make_unique<XlsxDriver>(); }

}  // namespace tarnelo::isam::xlsx

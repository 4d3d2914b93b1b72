/*
 * Provides the Excel 8.0 driver: worksheets of an .xls workbook are read through Workbook and
 * targets are written through SheetWriter. open_source resolves DATABASE, opens the workbook,
 * finds the sheet named by the object and wraps a sheet reader whose rows come from HeldRows.
 * list_tables names each worksheet with a trailing $, the form open_source accepts back.
 */
#include "engine/isam/xls/xls_driver.h"

#include "engine/isam/sheet/sheet.h"
#include "engine/isam/xls/biff_reader.h"
#include "engine/isam/xls/biff_writer.h"
#include "platform/text/ascii.h"

namespace tarnelo::isam::xls {

namespace {

// Keeps the workbook alive for as long as a pass over one of its sheets runs.
class HeldRows : public sheet::SheetRows {
public:
    // wb_ is declared before rows_, so it is set first and rows_ can be made from it; destruction
    // runs in reverse, so the rows go before the workbook reference.
    HeldRows(std::shared_ptr<const Workbook> wb, int sheet) : wb_(std::move(wb)), rows_(wb_->rows(sheet)) {}
    bool next_row(std::vector<sheet::Cell>& cells) override { return rows_->next_row(cells); }

private:
    std::shared_ptr<const Workbook> wb_;
    std::unique_ptr<sheet::SheetRows> rows_;
};

class XlsTarget : public RowWriter {
public:
    XlsTarget(const std::string& path, const std::string& sheet, const std::vector<Column>& columns)
        : writer_(path, sheet, columns) {}
    void write(const std::vector<Value>& row) override { writer_.write_row(row); }
    void commit() override { writer_.commit(); }

private:
    SheetWriter writer_;
};

// Only '/' separates folders; a path without one is returned whole.
std::string file_label(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the messages call the file they name.
const std::string kNoun = "工作簿";

std::string database_of(const ConnectInfo& connect) {
    std::string path = connect.database();
    if (path.empty()) throw Error("Excel 数据源缺少 DATABASE=文件路径");
    return path;
}

class XlsDriver : public Driver {
public:
    std::string name() const override { return "excel 8.0"; }
    bool accepts(const ConnectInfo& connect) const override { return connect.type == "excel 8.0"; }

    std::unique_ptr<RowReader> open_source(const ExternalRef& ref) override {
        const std::string path = database_of(ref.connect);
        return reading_file(path, kNoun, [&] {
            auto wb = Workbook::open(path);
            std::string name = ref.object;
            // "Sheet1$" and "Sheet1" name the same sheet; only one trailing $ is removed.
            if (!name.empty() && name.back() == '$') name.pop_back();
            int index = wb->find_worksheet(name);
            if (index < 0) throw Error("工作簿“" + file_label(path) + "”中找不到工作表“" + name + "”");
            // HDR defaults to YES; only NO in any letter case turns the header row off, any other
            // value keeps it.
            bool header = tarnelo::text::ascii_upper(ref.connect.get("HDR", "YES")) != "NO";
            // IMEX counts only when it is exactly the text 1.
            bool imex = ref.connect.get("IMEX") == "1";
            // The factory captures the shared workbook, so each pass over the sheet gets fresh
            // HeldRows that keep the workbook alive after this call returns.
            return reader_naming_file(
                sheet::make_sheet_reader([wb, index] { return std::make_unique<HeldRows>(wb, index); }, header, imex,
                                         "工作簿“" + file_label(path) + "”的工作表“" + name + "”"),
                path, kNoun);
        });
    }

    std::unique_ptr<RowWriter> create_target(const ExternalRef& ref, const std::vector<Column>& columns) override {
        // Nothing is checked here; the path and the object as sheet name go straight to
        // SheetWriter.
        return std::make_unique<XlsTarget>(database_of(ref.connect), ref.object, columns);
    }

    std::vector<std::string> list_tables(const ConnectInfo& connect) override {
        auto wb = Workbook::open(database_of(connect));
        std::vector<std::string> out;
        for (auto& n : wb->worksheet_names()) out.push_back(n + "$");
        return out;
    }
};

}  // namespace

std::unique_ptr<Driver> make_driver() { return std::make_unique<XlsDriver>(); }

}  // namespace tarnelo::isam::xls

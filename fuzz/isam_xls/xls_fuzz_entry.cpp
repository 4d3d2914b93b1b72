#include "xls_fuzz_entry.h"

#include <unistd.h>

#include <string>

#include "engine/isam/sheet/sheet.h"
#include "engine/isam/xls/biff_reader.h"
#include "platform/fs/fs.h"

namespace tarnelo::isam::xls {

namespace {

void read_everything(std::shared_ptr<const Workbook> wb) {
    for (size_t i = 0; i < wb->sheets().size(); ++i) {
        if (wb->sheets()[i].type != 0) continue;
        int index = static_cast<int>(i);
        for (bool header : {true, false}) {
            auto reader = sheet::make_sheet_reader([wb, index] { return wb->rows(index); }, header, true);
            std::vector<engine::Value> row;
            while (reader->next(row)) {}
        }
    }
}

}  // namespace

void fuzz_xls_input(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        if (size >= 8 && bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0) {
            static const std::string path = fs::temp_file_name("xls_fuzz") + std::to_string(getpid()) + ".xls";
            fs::write_file(path, bytes);
            auto wb = Workbook::open(path);
            fs::remove_file(path);
            read_everything(wb);
        } else {
            read_everything(std::make_shared<const Workbook>(std::move(bytes)));
        }
    } catch (const engine::Error&) {}
}

}  // namespace tarnelo::isam::xls

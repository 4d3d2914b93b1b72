// Excel's day numbers around its phantom 29 February 1900, through both workbook formats: what an independent
// writer put in a workbook reads the same from an .xls and an .xlsx, and what we write is what independent
// readers find and what we read back.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine/isam/driver.h"
#include "engine/isam/sheet/excel_date.h"
#include "tests/support/python.h"
#include "tests/support/temp_dir.h"

using namespace tarnelo;
using engine::Column;
using engine::JetType;
using engine::Value;

namespace {

struct Format {
    const char* name;
    const char* connect;  // before DATABASE=
    const char* ext;
};
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

const Format kFormats[] = {{"xls", "Excel 8.0;", ".xls"}, {"xlsx", "Excel 12.0;", ".xlsx"}};

std::shared_ptr<isam::Driver> driver(const Format& f, const std::string& file) {
    static bool installed = [] {
        isam::install_builtin_drivers();
        return true;
    }();
    (void)installed;
    return isam::find_driver(isam::parse_connect(std::string(f.connect) + "DATABASE=" + file));
}

isam::ExternalRef ref(const Format& f, const std::string& file, const std::string& object) {
    return {isam::parse_connect(std::string(f.connect) + "DATABASE=" + file), object};
}

std::vector<double> read_dates(const Format& f, const std::string& file, const std::string& sheet) {
    auto reader = driver(f, file)->open_source(ref(f, file, sheet + "$"));
    EXPECT_EQ(reader->columns().at(0).type, JetType::DateTime);
    std::vector<double> out;
    std::vector<Value> row;
    while (reader->next(row)) {
        if (auto d = std::get_if<double>(&row.at(0)))
            out.push_back(*d);
        else
            ADD_FAILURE() << "not a date in row " << out.size() + 1;
    }
    return out;
}

std::string joined(const std::vector<double>& v) {
    std::string s;
    for (double d : v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", d);
        s += (s.empty() ? "" : " ") + std::string(buf);
    }
    return s;
}

// Excel days as an independent writer stores them, date-formatted, under the header "d".
const char* kWriteSerials = R"PY(
import sys
serials = [float(x) for x in sys.argv[3:]]
if sys.argv[1] == "xls":
    import xlwt
    wb = xlwt.Workbook()
    ws = wb.add_sheet("d")
    style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm")
    ws.write(0, 0, "d")
    for i, v in enumerate(serials):
        ws.write(i + 1, 0, v, style)
    wb.save(sys.argv[2])
else:
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "d"
    ws["A1"] = "d"
    for i, v in enumerate(serials):
        c = ws.cell(row=i + 2, column=1, value=v)
        c.number_format = "yyyy-mm-dd hh:mm"
    wb.save(sys.argv[2])
)PY";

// The stored day numbers of the first column below the header, read without any date rule of the reader's.
const char* kReadSerials = R"PY(
import sys, re, zipfile
if sys.argv[1] == "xls":
    import xlrd
    ws = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
    print(" ".join("%g" % ws.cell_value(r, 0) for r in range(1, ws.nrows)))
else:
    z = zipfile.ZipFile(sys.argv[2])
    part = [n for n in z.namelist() if re.match(r"xl/worksheets/sheet\d+\.xml$", n)][0]
    xml = z.read(part).decode()
    cells = re.findall(r'<c r="A(\d+)"[^>]*><v>([^<]*)</v>', xml)
    print(" ".join("%g" % float(v) for r, v in cells if int(r) > 1))
)PY";

class ExcelDates : public ::testing::TestWithParam<Format> {};

TEST_P(ExcelDates, DaysAroundThePhantomLeapDayRead) {
    const Format& f = GetParam();
    test::TempDir dir;
    const std::string file = dir.file(std::string("in") + f.ext);
    // Excel's 59 is 1900-02-28, 60 the 29 February that never was, 61 1900-03-01, 0 a time alone, 1 1900-01-01.
    test::run_python(kWriteSerials, {f.name, file, "59", "60", "61", "0", "1", "60.5", "0.25"});
    EXPECT_EQ(joined(read_dates(f, file, "d")), "60 60 61 0 2 60.5 0.25");
    EXPECT_DOUBLE_EQ(engine::date_serial(1900, 2, 28), 60);
    EXPECT_DOUBLE_EQ(engine::date_serial(1900, 3, 1), 61);
    EXPECT_DOUBLE_EQ(engine::date_serial(1900, 1, 1), 2);
}

TEST_P(ExcelDates, DaysAroundThePhantomLeapDayWriteAndReadBack) {
    const Format& f = GetParam();
    test::TempDir dir;
    const std::string file = dir.file(std::string("out") + f.ext);
    // Jet days: a time alone, 1899-12-31, 1900-01-01, 1900-02-28, 1900-03-01, 1900-02-28 06:00, 2009-06-08.
    const std::vector<double> jet = {0.5, 1, 2, 60, 61, 60.25, engine::date_serial(2009, 6, 8)};
    {
        auto w = driver(f, file)->create_target(ref(f, file, "d"), {Column{"d", JetType::DateTime}});
        for (double d : jet) w->write({Value{d}});
        w->commit();
    }
    // Excel has no 1899-12-31: it becomes day 0; 1900-02-28 is 59 and the phantom 60 is never written.
    EXPECT_EQ(test::run_python(kReadSerials, {f.name, file}), "0.5 0 1 59 61 59.25 39972\n");
    EXPECT_EQ(joined(read_dates(f, file, "d")), "0.5 0 2 60 61 60.25 39972");
    if (std::string(f.name) == "xlsx") {
        // openpyxl shows the dates a user wrote
        EXPECT_EQ(test::run_python("import sys, openpyxl\n"
                                   "ws = openpyxl.load_workbook(sys.argv[1])['d']\n"
                                   "print([str(ws.cell(row=r, column=1).value) for r in range(4, 7)])\n",
                                   {file}),
                  "['1900-01-01 00:00:00', '1900-02-28 00:00:00', '1900-03-01 00:00:00']\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Workbooks, ExcelDates, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& i) { return std::string(i.param.name); });

TEST(ExcelDateRule, The1904SystemIsAFixedOffset) {
    EXPECT_DOUBLE_EQ(isam::sheet::jet_from_excel(0, true), engine::date_serial(1904, 1, 1));
    EXPECT_DOUBLE_EQ(isam::sheet::excel_from_jet(engine::date_serial(1904, 1, 2), true), 1);
}

}  // namespace

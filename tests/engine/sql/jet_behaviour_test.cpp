// What users type into conditions, each case against what Jet 4.0 gives through its OLE DB provider: the
// expression service's functions with their Null rules, Like's wildcards, and text equality and order.
#include "sql_test_support.h"

#include <cctype>

using namespace sqltest;

namespace {

// One expression or statement and the single value it must give.
struct Case {
    const char* sql;       // an expression, or a whole statement when it starts with "select"
    const char* expected;  // the value as WorkDb shows it, "NULL", or "E:" + the error message
};

// Lets a failing case be printed as its SQL instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.sql; }

// Builds a test name from the SQL: letters and digits kept, each run of anything else folded into
// one underscore, none at the start or end, then the index. "Len(s)" at index 0 gives L, e, n, "_"
// for "(", s, "_" for ")", the trailing "_" popped, so "Len_s_0". The index keeps names apart when
// two cases fold to the same letters, or, with non-ASCII bytes that isalnum rejects in the C
// locale, to few or none.
std::string case_name(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.sql; *p; ++p) {
        const bool alnum = std::isalnum(static_cast<unsigned char>(*p));
        if (alnum)
            name += *p;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name + "_" + std::to_string(info.index);
}

// One working database for a whole table of cases: a row of Nulls beside a few values.
class JetCases : public testing::TestWithParam<Case> {
protected:
    // Runs once for each suite derived from JetCases, so every case of that suite shares one
    // database. Table t holds a single row, so each expression gives a single value; n, s and d
    // are its Nulls, while k and x carry the values 2 and 'hello world'.
    static void SetUpTestSuite() {
        db_ = new WorkDb;
        db_->ok("create table t (n Long, s varchar(20), d DateTime, k Long, x varchar(20))");
        db_->ok("insert into t values (Null, Null, Null, 2, 'hello world')");
    }
    // Deleting and nulling the pointer lets the next suite derived from JetCases start from
    // nothing and build its own database.
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }

    // The single value the case gives, or its error.
    static std::string value(const std::string& sql) {
        // rfind at position 0 tests whether the text starts with "select" (in lower case only);
        // any other case is wrapped as "select <expr> from t", which gives t's one row.
        const std::string statement = sql.rfind("select", 0) == 0 ? sql : "select " + sql + " from t";
        ado::Recordset rs;
        // A statement that fails to open gives "E:" and its message, which is the form kNullUse
        // and kBadCall take.
        if (!rs.open(db_->con, statement, ado::Source::Text)) return "E:" + rs.last_error();
        // An error raised while fetching the first row leaves the recordset at eof with a message,
        // so it too is reported as "E:"; only an eof with no message is "(no row)".
        if (rs.eof()) return rs.last_error().empty() ? "(no row)" : "E:" + rs.last_error();
        // Formatted by the field's Jet type, which is how True and False show as -1 and 0 and a
        // date as yyyy-mm-dd.
        return value_text(rs.value(0), rs.field(0).jet_type);
    }

    static WorkDb* db_;
};

WorkDb* JetCases::db_ = nullptr;

// The message when a function is given Null where it needs a value; kBadCall is the one for an
// argument out of range.
const char* const kNullUse = "E:无效使用 Null";
const char* const kBadCall = "E:无效的过程调用或参数";

}  // namespace

// ---- the expression service's functions, with Nulls ---------------------------------------------------------

class JetFunctions : public JetCases {};

TEST_P(JetFunctions, GiveWhatJetGives) { EXPECT_EQ(value(GetParam().sql), GetParam().expected) << GetParam().sql; }

// The pattern the cases keep: Len, Left, Mid, Trim, UCase and InStr give Null for a Null text but
// raise kNullUse for a Null count or start, while InStrRev, Replace, StrReverse and the $ forms
// raise on any Null. InStr with compare 0 compares binary, so "WORLD" is not found (0), though
// case-blind it is found at 7. LenB counts two bytes a character, so 'ab' gives 4; StrConv has no
// mode 16.
INSTANTIATE_TEST_SUITE_P(Text, JetFunctions,
                         testing::ValuesIn(std::vector<Case>{
                             {"Len(s)", "NULL"},
                             {"Len(x)", "11"},
                             {"Left(s, 2)", "NULL"},
                             {"Left(x, n)", kNullUse},
                             {"Right(x, 5)", "world"},
                             {"Mid(s, 2)", "NULL"},
                             {"Mid(x, n)", kNullUse},
                             {"Mid(x, 7, n)", kNullUse},
                             {"Trim(s)", "NULL"},
                             {"UCase(s)", "NULL"},
                             {"UCase('ｅé')", "ＥÉ"},
                             {"LCase('ΣΟΦΊΑ')", "σοφία"},
                             {"InStr(x, 'WORLD')", "7"},
                             {"InStr(s, 'a')", "NULL"},
                             {"InStr(n, x, 'a')", kNullUse},
                             {"InStr(1, x, 'WORLD', 0)", "0"},
                             {"InStrRev('abcabc', 'bc')", "5"},
                             {"InStrRev('abcabc', 'bc', 4)", "2"},
                             {"InStrRev('abcabc', 'x')", "0"},
                             {"InStrRev(s, 'a')", kNullUse},
                             {"Replace('aXbxc', 'x', '-')", "a-b-c"},
                             {"Replace(s, 'a', 'b')", kNullUse},
                             {"StrReverse('张三丰')", "丰三张"},
                             {"StrReverse(s)", kNullUse},
                             {"StrConv('hello world', 3)", "Hello World"},
                             {"StrConv('hELLO wORLD', 1)", "HELLO WORLD"},
                             {"StrConv('ABC', 2)", "abc"},
                             {"StrConv('ab 1', 4)", "ａｂ　１"},
                             {"StrConv('ＡＢ　１', 8)", "AB 1"},
                             {"StrConv(s, 1)", "NULL"},
                             {"StrConv(x, n)", kNullUse},
                             {"StrConv(x, 16)", kBadCall},
                             {"Space(3) & '|'", "   |"},
                             {"Space(n)", kNullUse},
                             {"String(3, 'xy')", "xxx"},
                             {"String(3, s)", "NULL"},
                             {"String(n, 'x')", kNullUse},
                             {"StrComp('É', 'é')", "0"},
                             {"StrComp('a', s)", "NULL"},
                             {"Asc('A')", "65"},
                             {"Asc(s)", kNullUse},
                             {"AscW('张')", "24352"},
                             {"Chr(65)", "A"},
                             {"ChrW(24352)", "张"},
                             {"Chr(n)", kNullUse},
                             {"Left$(x, 5)", "hello"},
                             {"Left$(s, 1)", kNullUse},
                             {"UCase$(s)", kNullUse},
                             {"LenB('ab')", "4"},
                         }),
                         case_name);

// Round and CInt round halves to even (2.5 gives 2, 3.5 gives 4); Int floors -2.5 to -3 while Fix
// cuts it to -2. Oct(-1) is the 32-bit pattern of -1, 4294967295, in octal. Abs, Int, Sgn, Round
// and Hex pass Null through; Sqr, Exp and Hex$ raise on it. A true comparison such as Rnd() < 1
// shows as -1.
INSTANTIATE_TEST_SUITE_P(Numbers, JetFunctions,
                         testing::ValuesIn(std::vector<Case>{
                             {"Sqr(16)", "4"},
                             {"Sqr(n)", kNullUse},
                             {"Sqr(-1)", kBadCall},
                             {"Exp(0)", "1"},
                             {"Log(1)", "0"},
                             {"Log(0)", kBadCall},
                             {"Atn(1) * 4", "3.14159265358979"},
                             {"Cos(0)", "1"},
                             {"Sin(0)", "0"},
                             {"Tan(0)", "0"},
                             {"Exp(n)", kNullUse},
                             {"Abs(n)", "NULL"},
                             {"Abs(-2.5)", "2.5"},
                             {"Int(-2.5)", "-3"},
                             {"Fix(-2.5)", "-2"},
                             {"Int(n)", "NULL"},
                             {"Sgn(n)", "NULL"},
                             {"Sgn(-0.5)", "-1"},
                             {"Round(2.5)", "2"},
                             {"Round(3.5)", "4"},
                             {"Round(n)", "NULL"},
                             {"Round(2.5, n)", kNullUse},
                             {"Hex(255)", "FF"},
                             {"Hex(n)", "NULL"},
                             {"Oct(8)", "10"},
                             {"Oct(-1)", "37777777777"},
                             {"Hex$(n)", kNullUse},
                             {"Rnd() < 1", "-1"},
                         }),
                         case_name);

// 6/8/2009 is a Monday: Weekday counts from Sunday by default (2), from Monday when given 2 (1),
// and the case expects 0, the system's first day, to be Monday. In DatePart 'ww' the fourth
// argument picks the first week of the year: 2 the first with four days, so Friday 1/1/2010 falls
// in week 53 of 2009; 3 the first full week, so Saturday 1/3/2009 is still week 52. TimeSerial(25,
// 0, 0) runs into the next day past the zero date 1899-12-30, and DateAdd of a month from Jan 31
// stops at Feb 28.
INSTANTIATE_TEST_SUITE_P(Dates, JetFunctions,
                         testing::ValuesIn(std::vector<Case>{
                             {"Weekday(#6/8/2009#)", "2"},
                             {"Weekday(#6/7/2009#)", "1"},
                             {"Weekday(#6/8/2009#, 2)", "1"},
                             {"Weekday(#6/8/2009#, 0)", "1"},
                             {"Weekday(d)", "NULL"},
                             {"Weekday(#6/8/2009#, n)", kNullUse},
                             {"DatePart('q', #6/8/2009#)", "2"},
                             {"DatePart('yyyy', #6/8/2009#)", "2009"},
                             {"DatePart('y', #2/1/2009#)", "32"},
                             {"DatePart('w', #6/8/2009#)", "2"},
                             {"DatePart('ww', #1/1/2009#)", "1"},
                             {"DatePart('ww', #1/4/2009#)", "2"},
                             {"DatePart('ww', #12/31/2009#)", "53"},
                             {"DatePart('ww', #1/4/2009#, 2)", "1"},
                             {"DatePart('ww', #1/1/2010#, 2, 2)", "53"},
                             {"DatePart('ww', #1/4/2010#, 2, 2)", "1"},
                             {"DatePart('ww', #1/3/2009#, 1, 3)", "52"},
                             {"DatePart('ww', #1/4/2009#, 1, 3)", "1"},
                             {"DatePart('h', #6/8/2009 13:05:09#)", "13"},
                             {"DatePart('d', d)", "NULL"},
                             {"DatePart(s, #6/8/2009#)", kNullUse},
                             {"DatePart('x', #6/8/2009#)", kBadCall},
                             {"DateValue('2009-6-8 13:30')", "2009-06-08"},
                             {"DateValue(#6/8/2009 13:30#)", "2009-06-08"},
                             {"TimeValue('2009-6-8 13:30')", "1899-12-30 13:30:00"},
                             {"DateValue(s)", kNullUse},
                             {"TimeValue(d)", kNullUse},
                             {"TimeSerial(13, 30, 0)", "1899-12-30 13:30:00"},
                             {"TimeSerial(25, 0, 0)", "1899-12-31 01:00:00"},
                             {"TimeSerial(n, 0, 0)", kNullUse},
                             {"DateSerial(2009, 6, 8)", "2009-06-08"},
                             {"DateSerial(2009, n, 8)", kNullUse},
                             {"DateAdd('m', 1, #1/31/2009#)", "2009-02-28"},
                             {"DateAdd('d', 1, d)", "NULL"},
                             {"DateAdd('d', n, #1/1/2009#)", kNullUse},
                             {"DateDiff('d', d, #6/8/2009#)", "NULL"},
                             {"DateDiff('ww', #6/7/2009#, #6/8/2009#, 2)", "1"},
                             {"Year(d)", "NULL"},
                             {"Month(#6/8/2009#)", "6"},
                             {"MonthName(6)", "六月"},
                             {"MonthName(13)", kBadCall},
                             {"WeekdayName(1)", "星期一"},
                             {"WeekdayName(1, True, 1)", "周日"},
                             {"WeekdayName(n)", kNullUse},
                             {"Year(Date()) = Year(Now())", "-1"},
                             {"Time() < 1", "-1"},
                             {"Timer() >= 0", "-1"},
                             {"Len(Date$())", "10"},
                         }),
                         case_name);

// CByte(256) overflows and CCur keeps four decimals, 1.23456 giving 1.2346. Dates are read month
// first while the first number can be a month (12/6 is December 6) and day first otherwise (13/6
// is June 13). CVDate and CVar pass Null through where CDate and CStr raise; Str leaves a blank
// for the sign. In FormatNumber the third argument 0 drops the leading zero (-.5), a fourth of -1
// puts negatives in brackets, and a fifth of 0 turns grouping off.
INSTANTIATE_TEST_SUITE_P(Conversions, JetFunctions,
                         testing::ValuesIn(std::vector<Case>{
                             {"CSng(1.5)", "1.5"},
                             {"CSng(n)", kNullUse},
                             {"CByte(255)", "255"},
                             {"CByte(256)", "E:溢出"},
                             {"CInt(2.5)", "2"},
                             {"CLng(s)", kNullUse},
                             {"CDbl('1.5')", "1.5"},
                             {"CCur(1.23456)", "1.2346"},
                             {"CDec(1.5)", "1.5"},
                             {"CStr(#6/8/2009#)", "2009/6/8"},
                             {"CStr(1E+20)", "1E+20"},
                             {"1E+20 & ''", "1E+20"},
                             {"CStr(d)", kNullUse},
                             {"CDate('2009-6-8')", "2009-06-08"},
                             // month first while the first number can be a month (up to 12), else day first
                             {"CDate('12/6/2009')", "2009-12-06"},
                             {"#12/6/2009#", "2009-12-06"},
                             {"CDate('13/6/2009')", "2009-06-13"},
                             {"#13/6/2009#", "2009-06-13"},
                             {"CDate('6/12/2009')", "2009-06-12"},
                             {"#6/12/2009#", "2009-06-12"},
                             {"CDate('13/12/2009')", "2009-12-13"},
                             {"#13/12/2009#", "2009-12-13"},
                             {"#6/13/2009#", "2009-06-13"},
                             {"#8-Jun-2009#", "2009-06-08"},
                             {"#June 8, 2009#", "2009-06-08"},
                             {"#2009年6月8日#", "2009-06-08"},
                             {"Month(#6/8/2009#)", "6"},
                             {"CDate(d)", kNullUse},
                             {"CVDate(d)", "NULL"},
                             {"CVar(n)", "NULL"},
                             {"CVar(k)", "2"},
                             {"CBool(k)", "-1"},
                             {"CBool(n)", kNullUse},
                             {"Val('12.5abc')", "12.5"},
                             {"Val(s)", kNullUse},
                             {"Str(3)", " 3"},
                             {"Str(n)", "NULL"},
                             {"Format(n, '0.00')", "NULL"},
                             {"Format(1234.5, '#,##0.00')", "1,234.50"},
                             {"Format$(n)", kNullUse},
                             {"FormatNumber(1234.567)", "1,234.57"},
                             {"FormatNumber(-0.5, 1, 0)", "-.5"},
                             {"FormatNumber(1234.5, 0, -1, 0, 0)", "1235"},
                             {"FormatNumber(-3, 0, -1, -1)", "(3)"},
                             {"FormatNumber(n)", kNullUse},
                             {"FormatCurrency(1234.5)", "¥1,234.50"},
                             {"FormatCurrency(-2)", "¥-2.00"},
                             {"FormatPercent(0.1234)", "12.34%"},
                             {"FormatPercent(n)", kNullUse},
                             {"FormatDateTime(#6/8/2009 13:05#, 1)", "2009年6月8日"},
                             {"FormatDateTime(#6/8/2009 13:05#, 2)", "2009/6/8"},
                             {"FormatDateTime(#6/8/2009 13:05#, 4)", "13:05"},
                             {"FormatDateTime(#6/8/2009 13:05#)", "2009/6/8 13:05:00"},
                             {"FormatDateTime(d)", kNullUse},
                         }),
                         case_name);

// The tests give -1 and 0; a Null is not Empty, so IsEmpty(n) is 0, and VarType gives the usual
// codes: 1 Null, 3 Long, 5 Double, 7 Date, 8 String.
INSTANTIATE_TEST_SUITE_P(Tests, JetFunctions,
                         testing::ValuesIn(std::vector<Case>{
                             {"IsNull(n)", "-1"},
                             {"IsNull(k)", "0"},
                             {"IsEmpty(n)", "0"},
                             {"IsError(k)", "0"},
                             {"IsNumeric(s)", "0"},
                             {"IsNumeric('1.5')", "-1"},
                             {"IsNumeric(#6/8/2009#)", "0"},
                             {"IsDate(d)", "0"},
                             {"IsDate(#6/8/2009#)", "-1"},
                             {"IsDate('2009-6-8')", "-1"},
                             {"VarType(n)", "1"},
                             {"VarType(k)", "3"},
                             {"VarType(x)", "8"},
                             {"VarType(#6/8/2009#)", "7"},
                             {"VarType(1.5)", "5"},
                             {"TypeName(x)", "String"},
                             {"TypeName(s)", "Null"},
                         }),
                         case_name);

// Switch gives Null when no condition is true, a Null condition counting as not true, and raises
// on an odd number of arguments; Choose gives Null for an index out of range but raises on a Null
// index. Partition pads both numbers to the width of the largest, three digits for 100, so 25 in
// steps of 10 gives "  20:  29"; values below the start and past the stop get an open end, and a
// stop not past the start is refused. IIf takes its false branch for a Null condition.
INSTANTIATE_TEST_SUITE_P(Choices, JetFunctions,
                         testing::ValuesIn(std::vector<Case>{
                             {"Switch(k = 2, 'two', k = 1, 'one')", "two"},
                             {"Switch(k = 5, 'five')", "NULL"},
                             {"Switch(n = 1, 'x', True, 'y')", "y"},
                             {"Switch(k = 2, 'two', k = 1)", kBadCall},
                             {"Choose(2, 'a', 'b', 'c')", "b"},
                             {"Choose(4, 'a', 'b')", "NULL"},
                             {"Choose(0, 'a')", "NULL"},
                             {"Choose(n, 'a')", kNullUse},
                             {"Partition(25, 0, 100, 10)", "  20:  29"},
                             {"Partition(-1, 0, 99, 5)", "   : -1"},
                             {"Partition(100, 0, 99, 5)", "100:   "},
                             {"Partition(7, 0, 99, 1)", "  7:  7"},
                             {"Partition(n, 0, 99, 5)", "NULL"},
                             {"Partition(1, 5, 5, 1)", kBadCall},
                             {"IIf(n, 'y', 'n')", "n"},
                             // Nz belongs to Access, not to the expression service behind the OLE DB provider.
                             {"Nz(n, 0)", "E:表达式中“Nz”函数未定义。"},
                         }),
                         case_name);

INSTANTIATE_TEST_SUITE_P(Finance, JetFunctions,
                         testing::ValuesIn(std::vector<Case>{
                             {"Pmt(0.1, 2, 1000)", "-576.190476190476"},
                             {"IPmt(0.1, 1, 2, 1000)", "-100"},
                             {"PPmt(0.1, 1, 2, 1000)", "-476.190476190476"},
                             {"FV(0.1, 2, -100)", "210"},
                             {"Round(PV(0.1, 2, -576.190476190476), 6)", "1000"},
                             {"Round(NPer(0.1, -576.190476190476, 1000), 6)", "2"},
                             {"Round(Rate(2, -576.190476190476, 1000), 6)", "0.1"},
                             {"SLN(10000, 1000, 5)", "1800"},
                             {"SYD(10000, 1000, 5, 1)", "3000"},
                             {"DDB(2400, 300, 10, 1)", "480"},
                             {"Round(DDB(2400, 300, 10, 10), 2)", "22.12"},
                             {"Pmt(n, 2, 1000)", kNullUse},
                             {"SLN(1, 1, 0)", kBadCall},
                             {"IPmt(0.1, 3, 2, 1000)", kBadCall},
                             {"RGB(255, 0, 0)", "255"},
                             {"RGB(0, 0, 300)", "16711680"},
                             {"QBColor(9)", "16711680"},
                             {"QBColor(16)", kBadCall},
                         }),
                         case_name);

// ---- Like's wildcards ----------------------------------------------------------------------------------------

class JetLike : public JetCases {};

// The expected values follow the help text's sets, ranges and # for a digit, and a Null operand
// gives Null.
TEST_P(JetLike, MatchesAsJetDoes) { EXPECT_EQ(value(GetParam().sql), GetParam().expected) << GetParam().sql; }

// Like here matches % and _ as wildcards and * and ? literally; a bracket set escapes a wildcard,
// and [!...] negates a set. Letter case is ignored across full-width and accented letters, but a
// trailing blank in the value must be matched, so 'ef3 ' fails 'ef3' and passes 'ef3%'.
INSTANTIATE_TEST_SUITE_P(Wildcards, JetLike,
                         testing::ValuesIn(std::vector<Case>{
                             // % and _ are the wildcards; * and ? stand for themselves
                             {"'abc' like 'a%'", "-1"},
                             {"'abc' like 'a*'", "0"},
                             {"'a*' like 'a*'", "-1"},
                             {"'Bell' like 'B_ll'", "-1"},
                             {"'Bell' like 'B?ll'", "0"},
                             {"'B?ll' like 'B?ll'", "-1"},
                             {"'abc' like '%'", "-1"},
                             {"'' like '%'", "-1"},
                             // the sets, ranges and digits of the help text
                             {"'Ball' like 'B[ae]ll'", "-1"},
                             {"'Bell' like 'B[ae]ll'", "-1"},
                             {"'bill' like 'b[!ae]ll'", "-1"},
                             {"'ball' like 'b[!ae]ll'", "0"},
                             {"'bbd' like 'b[a-c]d'", "-1"},
                             {"'bdd' like 'b[a-c]d'", "0"},
                             {"'113' like '1#3'", "-1"},
                             {"'1a3' like '1#3'", "0"},
                             {"'a*b' like 'a[*]b'", "-1"},
                             {"'50%' like '%[%]'", "-1"},
                             {"'a_b' like 'a[_]b'", "-1"},
                             {"'axb' like 'a[_]b'", "0"},
                             {"'abc' not like 'a%'", "0"},
                             // letter case never counts; trailing blanks do
                             {"'ÉCOLE' like 'é%'", "-1"},
                             {"'ｅｆ３' like 'Ｅ_３'", "-1"},
                             {"'ef3 ' like 'ef3'", "0"},
                             {"'ef3 ' like 'ef3%'", "-1"},
                             {"x like 'HELLO%'", "-1"},
                             {"s like '%'", "NULL"},
                         }),
                         case_name);

// ---- text equality and order ---------------------------------------------------------------------------------

class JetText : public JetCases {};

TEST_P(JetText, ComparesAsJetDoes) { EXPECT_EQ(value(GetParam().sql), GetParam().expected) << GetParam().sql; }

// For =, <> and > trailing blanks are dropped, while a leading blank, a tab or an inner blank
// still counts. Case folds for full-width, accented and Greek letters, but one letter never
// becomes two (ß is not SS) and accents are kept (e is not é). Case-blind order puts 'a' before
// 'B', and full-width 'ａ' before 'Ｂ'.
INSTANTIATE_TEST_SUITE_P(Equality, JetText,
                         testing::ValuesIn(std::vector<Case>{
                             // trailing blanks do not count, leading ones and other white space do
                             {"'ef3 ' = 'ef3'", "-1"},
                             {"'ef3' = 'ef3   '", "-1"},
                             {"' ef3' = 'ef3'", "0"},
                             {"'ef3' & Chr(9) = 'ef3'", "0"},
                             {"'ef3 x' = 'ef3x'", "0"},
                             {"'ef3 ' <> 'ef3'", "0"},
                             {"'ef3 ' > 'ef3'", "0"},
                             // every letter that has a case
                             {"'EF3' = 'ef3'", "-1"},
                             {"'Ｅｆ' = 'ｅＦ'", "-1"},
                             {"'École' = 'éCOLE'", "-1"},
                             {"'ΣΟΦΊΑ' = 'σοφία'", "-1"},
                             {"'Straße' = 'STRASSE'", "0"},
                             {"'张三' = '张三'", "-1"},
                             {"'e' = 'é'", "0"},
                             // columns and computed texts alike
                             {"x = 'HELLO WORLD  '", "-1"},
                             {"UCase(x) = x", "-1"},
                             {"Left(x, 5) & '' = 'HELLO'", "-1"},
                             {"x in ('HELLO WORLD ', 'x')", "-1"},
                             {"Mid(x, 1) in ('HELLO WORLD')", "-1"},
                             {"Left(x, 1) between 'G' and 'I'", "-1"},
                             {"'a' < 'B'", "-1"},
                             {"Chr(97) < 'B'", "-1"},
                             {"'Ｂ' > 'ａ'", "-1"},
                         }),
                         case_name);

// The expected order is case-blind with the full-width letters after the ASCII ones, and it holds
// for a column, for a computed text and for one coming out of a sub-select. That is why max(F1 &
// '') is Ｂ, and why only "A" is below 'B': "b" equals it.
TEST(JetTextOrder, CaseIsIgnoredInEveryOrder) {
    WorkDb db;
    db.ok("create table t (F1 varchar(10))");
    for (const char* v : {"b", "A", "C", "d", "Ｂ", "ａ"}) db.ok(std::string("insert into t values ('") + v + "')");
    const std::vector<std::string> order{"A", "b", "C", "d", "ａ", "Ｂ"};
    EXPECT_EQ(db.rows("select F1 from t order by F1"), order);
    EXPECT_EQ(db.rows("select F1 & '' from t order by F1 & ''"), order);
    EXPECT_EQ(db.rows("select F1 from t order by Left(F1, 1) desc"),
              (std::vector<std::string>{"Ｂ", "ａ", "d", "C", "b", "A"}));
    EXPECT_EQ(db.rows("select x from (select F1 & '' as x from t) as q order by x"), order);
    EXPECT_EQ(db.rows("select min(Left(F1, 1)), max(F1 & ''), min(F1) from t"), std::vector<std::string>{"A|Ｂ|A"});
    EXPECT_EQ(db.rows("select min(x), max(x) from (select UCase(F1) & '' as x from t) as q"),
              std::vector<std::string>{"A|Ｂ"});
    EXPECT_EQ(db.rows("select count(*) from t where F1 & '' < 'B'"), std::vector<std::string>{"1"});
}

// a holds 'ef3 ', 'EF3', 'Ｅｆ3' and 'ef4', and b holds 'ef3  '. Only rows 1 and 2 meet b, since
// trailing blanks and case are ignored but full-width Ｅｆ is not ef. So IN counts 2, NOT IN and NOT
// EXISTS count 2, and DISTINCT and GROUP BY find the three groups {'ef3 ', 'EF3'}, 'Ｅｆ3' and
// 'ef4', with counts 1, 1 and 2.
TEST(JetTextOrder, TrailingBlanksJoinGroupAndDeduplicate) {
    WorkDb db;
    db.ok("create table a (k varchar(10), n Long)");
    db.ok("create table b (k varchar(10))");
    db.ok("insert into a values ('ef3 ', 1)");
    db.ok("insert into a values ('EF3', 2)");
    db.ok("insert into a values ('Ｅｆ3', 3)");
    db.ok("insert into a values ('ef4', 4)");
    db.ok("insert into b values ('ef3  ')");
    db.ok("create index ik on b (k)");
    // b's index on k is in place, and the second form compares against a computed text, so both
    // kinds of join must meet the same rows.
    EXPECT_EQ(db.rows("select a.n from a, b where a.k = b.k order by a.n"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(db.rows("select a.n from a inner join b on b.k = a.k & '' order by a.n"),
              (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(db.rows("select count(*) from a where k in (select k from b)"), std::vector<std::string>{"2"});
    EXPECT_EQ(db.rows("select count(*) from a where k not in (select k from b)"), std::vector<std::string>{"2"});
    EXPECT_EQ(db.rows("select count(*) from a where not exists (select * from b where b.k = a.k)"),
              std::vector<std::string>{"2"});
    EXPECT_EQ(db.rows("select count(*) from (select distinct k from a)"), std::vector<std::string>{"3"});
    EXPECT_EQ(db.rows("select count(*) from (select distinct k & '' from a)"), std::vector<std::string>{"3"});
    EXPECT_EQ(db.rows("select count(*) from a group by k order by count(*)"),
              (std::vector<std::string>{"1", "1", "2"}));
    EXPECT_EQ(db.rows("select count(*) from a group by Trim(k) & '' order by count(*)"),
              (std::vector<std::string>{"1", "1", "2"}));
    // Like keeps the blanks
    EXPECT_EQ(db.rows("select n from a where k like 'ef3' order by n"), (std::vector<std::string>{"2"}));
}

// Comparisons between computed texts (no column collation of their own) stay case-blind: the translator puts
// Jet's collation on them.
TEST(JetTextOrder, ComparisonsBetweenComputedTextsIgnoreCase) {
    WorkDb db;
    db.ok("create table t (F1 varchar(10), F2 varchar(10))");
    db.ok("insert into t values ('Ball', 'BALL')");
    // The row holds 'Ball' and 'BALL': every comparison below finds them equal, so = and IN count
    // 1, <> and > count 0, Left(F1, 1) is not below 'b', and the union collapses 'Ball' and 'BALL
    // ' into one row.
    const Case cases[] = {
        {"select count(*) from t where F1 & '' = F2 & ''", "1"},
        {"select count(*) from t where UCase(F1) = LCase(F2)", "1"},
        {"select count(*) from t where Left(F1, 2) <> Left(F2, 2)", "0"},
        {"select count(*) from t where Trim(F1) in (Trim(F2))", "1"},
        {"select count(*) from t where Mid(F1, 1) between LCase(F2) and LCase(F2)", "1"},
        {"select count(*) from t where F1 & '' > LCase(F2)", "0"},
        {"select count(*) from t where Left(F1, 1) & '' < 'b'", "0"},
        {"select count(*) from (select F1 & '' from t union select F2 & '  ' from t)", "1"},
    };
    // Each case is a whole statement whose single row must be the expected count.
    for (const auto& c : cases) EXPECT_EQ(db.rows(c.sql), std::vector<std::string>{c.expected}) << c.sql;
}

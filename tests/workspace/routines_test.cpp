/*
 * Checks two lookups the workspace uses: ado_type_name turns an ADO type code into its display
 * name, and sql_type_of turns a display name into the SQL type a column is made with.
 */
#include "workspace/export_writer.h"
#include "workspace/structure.h"

#include <gtest/gtest.h>

using namespace tarnelo::workspace;

TEST(WorkspaceRoutines, TypeNames) {
    struct {
        int code;
        const char* name;
    } cases[] = {{202, "文本"},      {203, "备注"},      {20, "长整型数字"},  {16, "双精度型数字"},
                 {17, "字节型数字"}, {135, "日期/时间"}, {72, "OLE 对象"},    {6, "货币"},
                 {11, "是/否"},      {2, "整型数字"},    {4, "单精度型数字"}, {8, "文本"}};
    for (auto& c : cases) EXPECT_EQ(ado_type_name(c.code), c.name) << c.code;
    // An empty name gets Binary, the same as an OLE object.
    EXPECT_EQ(sql_type_of(""), "Binary");
    EXPECT_EQ(sql_type_of("OLE 对象"), "Binary");
    EXPECT_EQ(sql_type_of("日期/时间"), "Time");
    EXPECT_EQ(sql_type_of("是/否"), "bit");
    EXPECT_EQ(sql_type_of("文本"), "varchar");
}

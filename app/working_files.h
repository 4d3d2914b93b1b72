// Names that the reset and the workspace share: the six-format filter of both file dialogs and the files of the
// working database in either mode.
#pragma once

namespace tarnelo::app {

inline constexpr const char* kSixFormatFilter =
    "dBASE III (*.dbf)|*.dbf|Excel2003及以下(*.xls)|*.xls|Excel2007(*.xlsx)|*.xlsx|CSV文档(逗号分隔符)(*.csv)|*.csv|"
    "文本文档(自定义分隔符)(*.txt)|*.txt|access文件(*.mdb)|*.mdb";

inline constexpr const char* kJetWorkDatabaseName = "结果表.mdb";
inline constexpr const char* kAceWorkDatabaseName = "结果表.accdb";
// The engine lock files that stand beside the working database of each mode.
inline constexpr const char* kJetWorkLockName = "结果表.ldb";
inline constexpr const char* kAceWorkLockName = "结果表.laccdb";

}  // namespace tarnelo::app

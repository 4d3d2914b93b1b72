// libFuzzer target: statement text of any shape goes through the parser, the binder and the translator, and
// runs against a small working database inside a transaction that is rolled back. It must give an error
// or a result, never a crash or a hang.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ado/ado.h"
#include "engine/sql/engine.h"
#include "engine/sql/parser.h"
#include "platform/fs/fs.h"
#include "sql_fuzz_input.h"

using namespace tarnelo::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run_fuzz_input(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

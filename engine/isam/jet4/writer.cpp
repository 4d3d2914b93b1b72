#include "engine/isam/jet4/writer.h"

namespace tarnelo::isam::jet4 {

const std::vector<unsigned char>& empty_database() {
    static const std::vector<unsigned char> none;
    return none;
}

std::unique_ptr<RowWriter> create_table(const std::string&, const std::string&, const std::vector<Column>&) {
    throw Error("尚不能写入 Access 数据库");
}

}  // namespace tarnelo::isam::jet4

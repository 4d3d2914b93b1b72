// The file as numbered pages: in memory for a new database, on disk for one that exists.
#include "engine/isam/jet4/format.h"

#include "platform/fs/fs.h"

#include <cerrno>
#include <cstring>

namespace tarnelo::isam::jet4::format {

using engine::Error;

// Hands one zero-filled page to append; the usage-map writer uses the result as the new page's
// number and writes the real content there afterwards.
std::uint32_t PageFile::append_blank() {
    std::vector<std::uint8_t> z(kPageSize, 0);
    return append(z.data());
}

void MemoryFile::read(std::uint32_t page, std::uint8_t* buf) {
    // page_count() itself is one past the last page, so it cannot be read.
    if (page >= page_count()) throw Error("Access 数据库已损坏：页号超出文件");
    std::memcpy(buf, bytes_.data() + static_cast<std::size_t>(page) * kPageSize, kPageSize);
}

void MemoryFile::write(std::uint32_t page, const std::uint8_t* buf) {
    // A write may overwrite a page or extend the file by exactly one page at the end, never leave
    // a gap; page kMaxPages and above is refused.
    if (page > page_count()) throw Error("Access 数据库写入位置无效");
    if (page >= kMaxPages) throw Error("Access 数据库不能超过 2 GB");
    if (page == page_count()) bytes_.resize(bytes_.size() + kPageSize);
    std::memcpy(bytes_.data() + static_cast<std::size_t>(page) * kPageSize, buf, kPageSize);
}

DiskFile::DiskFile(const std::string& path, const std::string& shown) : name_(shown.empty() ? path : shown) {
    f_ = std::fopen(path.c_str(), "r+b");
    if (!f_) throw Error("无法打开文件“" + path + "”");
    if (fseeko(f_, 0, SEEK_END) != 0) throw Error("无法读取文件“" + path + "”");
    const off_t size = ftello(f_);
    // Closed by hand because the destructor never runs when a constructor throws; a file shorter
    // than a page or with a partial last page is rejected.
    if (size < static_cast<off_t>(kPageSize) || size % kPageSize != 0) {
        std::fclose(f_);
        f_ = nullptr;
        throw Error("“" + path + "”不是 Access 数据库");
    }
    pages_ = static_cast<std::uint32_t>(size / kPageSize);
}

DiskFile::~DiskFile() {
    if (f_) std::fclose(f_);
}

void DiskFile::read(std::uint32_t page, std::uint8_t* buf) {
    if (page >= pages_) throw Error("Access 数据库已损坏：页号超出文件");
    if (fseeko(f_, static_cast<off_t>(page) * kPageSize, SEEK_SET) != 0 ||
        std::fread(buf, 1, kPageSize, f_) != kPageSize)
        throw Error("读取 Access 数据库失败");
}

void DiskFile::write(std::uint32_t page, const std::uint8_t* buf) {
    if (page > pages_) throw Error("Access 数据库写入位置无效");
    if (page >= kMaxPages) throw Error("Access 数据库不能超过 2 GB");
    if (fseeko(f_, static_cast<off_t>(page) * kPageSize, SEEK_SET) != 0 ||
        std::fwrite(buf, 1, kPageSize, f_) != kPageSize)
        throw Error("写入 Access 数据库“" + name_ + "”失败：" + fs::error_text(errno));
    // pages_ is never reread from disk, so this is the only place it grows.
    if (page == pages_) ++pages_;
}

void DiskFile::sync() {
    // Only empties the stdio buffer into the file.
    if (std::fflush(f_) != 0) throw Error("写入 Access 数据库“" + name_ + "”失败：" + fs::error_text(errno));
}

}  // namespace tarnelo::isam::jet4::format

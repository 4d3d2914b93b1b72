/*
 * Loads an OLE2 compound file into an in-memory tree of OleNode values through libgsf and writes
 * such a tree back. read_ole opens the file, keeps the root's class id and walks every storage
 * with read_node, copying each stream's bytes under one byte budget equal to the file's size.
 * write_ole makes a stdio sink from a path or an open FILE, and write_to builds an MSOLE outfile
 * on it, restores the class id and recreates the tree with write_node. Each entry point calls
 * init_gsf first.
 */
#include "engine/isam/xls/ole_file.h"

#include <gsf/gsf.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "engine/core/value.h"
#include "platform/fs/fs.h"

namespace tarnelo::isam::xls {

using engine::Error;

namespace {

// std::call_once runs gsf_init only on the first call, even when several threads arrive together.
void init_gsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Holds one GObject reference and drops it at scope end, so a throw mid-read still releases it;
// copying is deleted so it cannot be dropped twice.
struct GObj {
    void* p = nullptr;
    explicit GObj(void* o) : p(o) {}
    ~GObj() {
        if (p) g_object_unref(p);
    }
    GObj(const GObj&) = delete;
    GObj& operator=(const GObj&) = delete;
};

// Takes ownership of err: returns its message, empty for a null error or message, and frees it.
std::string gerror_text(GError* err) {
    std::string s = err && err->message ? err->message : "";
    if (err) g_error_free(err);
    return s;
}

// budget: bytes the streams may still take; no stream of a sound file is larger than the file itself,
// so a broken directory that claims more is refused instead of filling the memory.
void read_node(GsfInput* input, OleNode& node, int depth, gsf_off_t& budget) {
    // Depth 0 is the root; more than 32 nested storages ends the walk with an error instead of
    // recursing further.
    if (depth > 32) throw Error("Excel 文件的存储结构嵌套过深，文件已损坏");
    int n = GSF_IS_INFILE(input) ? gsf_infile_num_children(GSF_INFILE(input)) : -1;
    if (n >= 0 && depth > 0) node.storage = true;
    if (n < 0) {
        gsf_off_t size = gsf_input_size(input);
        // A negative size, or one beyond what is left, is refused: a 1 MB file whose streams
        // already took 900 KB refuses a stream claiming 200 KB.
        if (size < 0 || size > budget) throw Error("Excel 文件已损坏，无法读取");
        budget -= size;
        node.data.resize(static_cast<size_t>(size));
        if (size > 0 && !gsf_input_read(input, static_cast<size_t>(size), reinterpret_cast<guint8*>(node.data.data())))
            throw Error("Excel 文件已损坏或被截断，无法读取");
        return;
    }
    for (int i = 0; i < n; ++i) {
        GsfInput* child = gsf_infile_child_by_index(GSF_INFILE(input), i);
        if (!child) throw Error("Excel 文件已损坏，无法读取");
        // Releases the child at the end of the iteration, also when read_node throws.
        GObj hold(child);
        OleNode c;
        const char* name = gsf_infile_name_by_index(GSF_INFILE(input), i);
        c.name = name ? name : "";
        // The budget is passed by reference, so all siblings and descendants draw on one
        // remainder.
        read_node(child, c, depth + 1, budget);
        node.children.push_back(std::move(c));
    }
}

bool write_node(GsfOutfile* parent, const OleNode& node) {
    for (const auto& c : node.children) {
        GsfOutput* out = gsf_outfile_new_child(parent, c.name.c_str(), c.storage);
        if (!out) return false;
        bool ok = true;
        if (c.storage) {
            ok = write_node(GSF_OUTFILE(out), c);
        } else if (!c.data.empty()) {
            ok = gsf_output_write(out, c.data.size(), reinterpret_cast<const guint8*>(c.data.data()));
        }
        // The child is closed even after a failed write, and the close's result is folded into ok.
        ok = gsf_output_close(out) && ok;
        g_object_unref(out);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// Only direct children of the root that are streams; with duplicate names the first wins.
OleNode* OleFile::find(const std::string& name) {
    for (auto& c : root.children)
        if (!c.storage && c.name == name) return &c;
    return nullptr;
}

OleFile read_ole(const std::string& path) {
    init_gsf();
    GError* err = nullptr;
    GsfInput* in = gsf_input_stdio_new(path.c_str(), &err);
    if (!in) {
        gerror_text(err);
        throw Error("无法打开 Excel 文件：" + path);
    }
    GObj hold_in(in);
    GsfInfile* ole = gsf_infile_msole_new(in, &err);
    if (!ole) {
        gerror_text(err);
        throw Error("不是有效的 Excel 97-2003 工作簿（.xls）：" + path);
    }
    GObj hold_ole(ole);
    OleFile file;
    file.root.storage = true;
    file.has_clsid = gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole), file.clsid);
    gsf_off_t budget = gsf_input_size(in);
    read_node(GSF_INPUT(ole), file.root, 0, budget);
    return file;
}

namespace {

void write_to(GsfOutput* sink, const OleFile& file, const std::string& named) {
    GObj hold_sink(sink);
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    if (!ole) throw Error("无法写出 Excel 文件：" + named);
    if (file.has_clsid) gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole), file.clsid);
    bool ok = write_node(ole, file.root);
    // Closing the outfile writes its directory into the sink, so this can fail after every node
    // was written.
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    if (!ok) {
        // The stdio sink keeps the system's error number as its error's code (a full disk).
        const GError* e = gsf_output_error(sink);
        const std::string why = e && e->code > 0 ? fs::error_text(e->code) : std::string();
        throw Error("写出 Excel 文件失败：" + named + (why.empty() ? "" : "（" + why + "）"));
    }
}

}  // namespace

void write_ole(const std::string& path, const OleFile& file, const std::string& shown) {
    init_gsf();
    const std::string& named = shown.empty() ? path : shown;
    GError* err = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &err);
    if (!sink) {
        const std::string why = gerror_text(err);
        throw Error("无法写出 Excel 文件：" + named + (why.empty() ? "" : "（" + why + "）"));
    }
    write_to(sink, file, named);
}

void write_ole(std::FILE* stream, const OleFile& file, const std::string& shown) {
    init_gsf();
    // TRUE keeps the stream open when the sink is released; the caller still owns it.
    GsfOutput* sink = gsf_output_stdio_new_FILE(shown.c_str(), stream, TRUE);
    if (!sink) throw Error("无法写出 Excel 文件：" + shown);
    write_to(sink, file, shown);
    // The flush pushes buffered bytes to the file so that an error such as a full disk is reported
    // here.
    if (std::fflush(stream) != 0) throw Error("写出 Excel 文件失败：" + shown + "（" + fs::error_text(errno) + "）");
}

}  // namespace tarnelo::isam::xls

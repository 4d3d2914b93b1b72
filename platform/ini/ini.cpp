/*
 * Edits INI text as a list of lines that keep their own breaks, so a change touches only the line
 * it adds, replaces or erases, and every other line is joined back unchanged. split_lines cuts the
 * text, find_section finds the first matching [section] by trimmed, ASCII case-insensitive name,
 * and entry_of and is_key parse key=value lines inside it. with_entry and without_entry rebuild
 * the text with join. write_entry and remove_entry read a file, apply one of them, and replace the
 * file through fs::write_file_atomic, keeping its mode.
 */
#include "platform/ini/ini.h"

#include "platform/text/ascii.h"

namespace tarnelo::ini {

namespace {

// A line read with its CR, as a file of CR LF breaks gives it.
constexpr std::string_view kLineBlanks = " \t\r";

// Lines with their breaks, so that untouched lines are written back byte for byte.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    // Each piece runs through its '\n', so no piece is empty and only the last may lack a break:
    // "a\r\nb" gives "a\r\n" and "b", and empty text gives no lines.
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        const size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

std::string_view line_body(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

bool is_section(std::string_view body, std::string_view* name) {
    const std::string_view t = text::trim(body, kLineBlanks);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    if (name) *name = text::trim(t.substr(1, t.size() - 2), kLineBlanks);
    return true;
}

// The key of an entry line; nothing for a comment or a line without '='.
bool entry_of(std::string_view body, Entry* entry) {
    const std::string_view t = text::trim(body, kLineBlanks);
    const size_t eq = t.find('=');
    // Only ';' marks a comment. The '=' is sought in the trimmed line, so " k = v " gives key "k"
    // and value "v".
    if (t.empty() || t.front() == ';' || eq == std::string_view::npos) return false;
    if (entry)
        *entry = {std::string(text::trim(t.substr(0, eq), kLineBlanks)),
                  std::string(text::trim(t.substr(eq + 1), kLineBlanks))};
    return true;
}

bool is_key(std::string_view body, std::string_view key) {
    Entry e;
    return entry_of(body, &e) && text::ascii_iequals(e.key, text::trim(key, kLineBlanks));
}

std::string eol_of(const std::vector<std::string>& lines) {
    for (const auto& l : lines)
        if (l.size() >= 2 && l[l.size() - 2] == '\r' && l.back() == '\n') return "\r\n";
    return lines.empty() ? "\r\n" : "\n";
}

// The lines of the first [section]: [first line after its header, end of the section); npos when it is missing.
std::pair<size_t, size_t> find_section(const std::vector<std::string>& lines, std::string_view section) {
    const std::string wanted = text::ascii_lower(std::string(text::trim(section, kLineBlanks)));
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view body = line_body(lines[i]);
        if (i == 0 && body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);  // saved with a byte-order mark
        std::string_view name;
        if (is_section(body, &name) && text::ascii_lower(std::string(name)) == wanted) {
            // The section ends at the next header line, so entries before any header, and those of
            // a later section with the same name, are never reached.
            size_t j = i + 1;
            while (j < lines.size() && !is_section(line_body(lines[j]), nullptr)) ++j;
            return {i + 1, j};
        }
    }
    return {std::string::npos, std::string::npos};
}

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l;
    return out;
}

fs::Result read_if_there(const std::string& path, std::string& text) {
    text.clear();
    return fs::exists(path) ? fs::read_file(path, text) : fs::Result();
}

}  // namespace

std::vector<Entry> section_entries(std::string_view text, std::string_view section) {
    const auto lines = split_lines(text);
    const auto [begin, end] = find_section(lines, section);
    std::vector<Entry> out;
    if (begin == std::string::npos) return out;
    for (size_t i = begin; i < end; ++i) {
        Entry e;
        if (entry_of(line_body(lines[i]), &e)) out.push_back(std::move(e));
    }
    return out;
}

std::string with_entry(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
    auto lines = split_lines(text);
    const std::string eol = eol_of(lines);
    // The key and value go in as given, untrimmed; matching trims only when it compares.
    const std::string entry = std::string(key) + "=" + std::string(value) + eol;
    const auto [begin, end] = find_section(lines, section);
    if (begin == std::string::npos) {
        // split_lines yields no empty line, so back() has a byte to test. A last line without a
        // break gets one before the new header.
        if (!lines.empty() && lines.back().back() != '\n') lines.back() += eol;
        lines.push_back("[" + std::string(section) + "]" + eol);
        lines.push_back(entry);
        return join(lines);
    }
    for (size_t i = begin; i < end; ++i) {
        // Only the first matching line is rewritten; a later duplicate stays as it was.
        if (is_key(line_body(lines[i]), key)) {
            lines[i] = entry;
            return join(lines);
        }
    }
    // After the section's last non-blank line.
    size_t at = end;
    while (at > begin && text::trim(line_body(lines[at - 1]), kLineBlanks).empty()) --at;
    // at never drops below begin, which is at least 1, so lines[at-1] exists. For "[s]\nk=1",
    // adding j=2 gives "[s]\nk=1\nj=2\n". An empty section takes the entry right after its header.
    if (at > 0 && lines[at - 1].back() != '\n') lines[at - 1] += eol;
    lines.insert(lines.begin() + static_cast<long>(at), entry);
    return join(lines);
}

std::string without_entry(std::string_view text, std::string_view section, std::string_view key) {
    auto lines = split_lines(text);
    const auto [begin, end] = find_section(lines, section);
    if (begin == std::string::npos) return std::string(text);
    for (size_t i = begin; i < end; ++i) {
        if (is_key(line_body(lines[i]), key)) {
            // Only the first match is erased. With no such key the text comes back unchanged.
            lines.erase(lines.begin() + static_cast<long>(i));
            break;
        }
    }
    return join(lines);
}

fs::Result write_entry(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value) {
    std::string text;
    // A missing file reads as empty text, so the write creates it holding just the header and
    // entry, with CR LF breaks.
    if (fs::Result r = read_if_there(path, text); !r) return r;
    return fs::write_file_atomic(path, with_entry(text, section, key, value), fs::AtomicFile::Mode::KeepExisting);
}

fs::Result remove_entry(const std::string& path, std::string_view section, std::string_view key) {
    std::string text;
    if (!fs::exists(path)) return {};
    if (fs::Result r = fs::read_file(path, text); !r) return r;
    const std::string after = without_entry(text, section, key);
    // Unchanged text means the key was absent, and the file is left unwritten.
    if (after == text) return {};
    return fs::write_file_atomic(path, after, fs::AtomicFile::Mode::KeepExisting);
}

}  // namespace tarnelo::ini

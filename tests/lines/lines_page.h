// The main window with the two line-operation pages wired, a scripted prompter installed and the program's
// folder in a fresh temporary folder with the subfolders prog, a and b.
#pragma once

#include "app/main_window.h"
#include "lines/wiring.h"
#include "platform/fs/fs.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_application.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarnelo::test {

using Button = tarnelo::app::Control<QPushButton>;

// A table of cases names each test after its case's name.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
    // Returns the name field of the case; gtest needs these names to be unique.
    return info.param.name;
}

class LinesPage : public testing::Test {
protected:
    void SetUp() override {
        test_application();
        // The subfolders must exist before the program folder override points at prog.
        for (const char* sub : {"prog", "a", "b"}) std::filesystem::create_directories(path(sub));
        // The override is set before the window is built, so the window sees prog as its folder.
        fs::set_program_folder_override(path("prog"));
        window_ = std::make_unique<app::MainWindow>();
        tarnelo::lines::wire_main_window(*window_);
        // The scripted prompter is installed only after the window is wired.
        scoped_ = std::make_unique<ScopedPrompter>(prompter_);
    }
    void TearDown() override {
        // Teardown runs in reverse: the prompter is removed first, then the window, and last the
        // override is cleared.
        scoped_.reset();
        window_.reset();
        fs::set_program_folder_override("");
    }

    std::string path(const std::string& name) const { return dir_.file(name); }
    void put(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(fs::write_file(path(name), bytes));
    }
    std::string read(const std::string& name) const {
        std::string s;
        fs::read_file(path(name), s);
        return s;
    }
    std::vector<std::string> entries(const std::string& sub) const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(path(sub))) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    app::MainWindow& w() { return *window_; }
    tarnelo::ui::TextBox& box_a() { return *w().get(app::ctl::t_编辑框1); }
    tarnelo::ui::TextBox& box_b() { return *w().get(app::ctl::t_编辑框2); }
    tarnelo::ui::TextBox& box_result() { return *w().get(app::ctl::t_编辑框3); }
    void click(const Button& b) { w().get(b)->click(); }
    // Gives an empty string when no message was shown.
    std::string last_message() const { return prompter_.messages().empty() ? "" : prompter_.messages().back(); }
    // The titles of the file requests, in the order the prompter saw them.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& r : prompter_.file_requests()) out.push_back(r.title);
        return out;
    }
    // The timing message with this tail, and nothing else, closed the last click.
    void expect_timing(const std::string& tail) const {
        // ASSERT failures here only return from the helper. Exactly one message is allowed.
        ASSERT_EQ(prompter_.messages().size(), 1u);
        const std::string& m = prompter_.messages()[0];
        const std::string head = "执行完毕！总花费时间：";
        ASSERT_EQ(m.rfind(head, 0), 0u) << m;
        ASSERT_GE(m.size(), head.size() + tail.size());
        EXPECT_EQ(m.substr(m.size() - tail.size()), tail) << m;
        // For head + "123" + tail the middle is "123", which must be digits only and not empty.
        const std::string ms = m.substr(head.size(), m.size() - head.size() - tail.size());
        EXPECT_FALSE(ms.empty());
        EXPECT_TRUE(std::all_of(ms.begin(), ms.end(), [](char c) { return c >= '0' && c <= '9'; })) << m;
    }

    TempDir dir_{"tarnelo-lines-page"};
    // Members are destroyed in reverse order, so scoped_ goes before prompter_ and window_ before
    // dir_.
    std::unique_ptr<app::MainWindow> window_;
    ScriptedPrompter prompter_;
    std::unique_ptr<ScopedPrompter> scoped_;
};

}  // namespace tarnelo::test

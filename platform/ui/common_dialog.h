// A common file dialog as a control: it keeps its file name, filter ("text|pattern|..."), title and default
// extension between showings. show() asks through the installed Prompter; on OK the file name becomes the
// chosen path, on cancel it stays as it was.
#pragma once

#include <QObject>

#include <string>

namespace tarnelo::ui {

class CommonDialog : public QObject {
    Q_OBJECT
public:
    enum class Kind { Open, Save };
    explicit CommonDialog(Kind kind, QObject* parent = nullptr) : QObject(parent), kind_(kind) {}

    Kind kind() const { return kind_; }
    const std::string& file_name() const { return file_name_; }
    void set_file_name(const std::string& path) { file_name_ = path; }
    const std::string& filter() const { return filter_; }
    void set_filter(const std::string& filter) { filter_ = filter; }
    const std::string& title() const { return title_; }
    void set_title(const std::string& title) { title_ = title; }
    const std::string& default_ext() const { return default_ext_; }
    void set_default_ext(const std::string& ext) { default_ext_ = ext; }

    bool show();  // modal; true when the user confirmed a file

private:
    Kind kind_;
    std::string file_name_;
    std::string filter_;
    std::string title_;
    std::string default_ext_;
};

}  // namespace tarnelo::ui

#include "app/instance.h"

#include "platform/ui/prompter.h"

namespace tarnelo::app {

std::unique_ptr<fs::FolderLock> claim_data_folder(const std::string& folder) {
    if (!fs::set_data_folder(folder)) {
        ui::message_box("不能创建用户数据文件夹“" + folder +
                        "”：Tarnelo 的工作数据库放在这里。请检查这个文件夹的权限。");
        return nullptr;
    }
    auto lock = std::make_unique<fs::FolderLock>(fs::data_folder());
    if (!lock->held()) {
        ui::message_box("Tarnelo 已经在运行。同一用户一次只能运行一个 Tarnelo：它们共用用户数据文件夹“" +
                        fs::data_folder() + "”中的工作数据库。请使用已经打开的窗口（它可能隐藏在通知区域中）。");
        return nullptr;
    }
    for (const auto& p : fs::put_back_kept_files()) ui::message_box(fs::put_back_message(p));
    // Partial results and copies that runs killed while writing left beside the user's files.
    fs::remove_stale_temporaries();
    return lock;
}

}  // namespace tarnelo::app

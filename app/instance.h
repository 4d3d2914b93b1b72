// Start-up of one instance: the user's data folder becomes the folder of the working database, the instance
// holds the folder's lock while it runs, files an earlier run had kept aside and not put back are put back (or the
// user is told where they are), and the partial files of runs killed while writing are removed.
#pragma once

#include <memory>
#include <string>

#include "platform/fs/data_folder.h"

namespace tarnelo::app {

// Takes `folder` as the data folder and its lock. When another instance holds the lock, or the folder cannot be
// made, says so in a message box and gives nullptr: the program then ends without touching the folder.
std::unique_ptr<fs::FolderLock> claim_data_folder(const std::string& folder);

}  // namespace tarnelo::app

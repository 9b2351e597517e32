#pragma once

// Shows files selected in the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus); where no
// file manager answers, it opens the files' folders instead.

#include <string>
#include <vector>

namespace mirl::FileRevealer {

void reveal(const std::vector<std::string>& paths);

}  // namespace mirl::FileRevealer

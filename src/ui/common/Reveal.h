#pragma once
// Shows a file selected in the file manager: on a Mac the Finder, elsewhere the desktop's file
// manager through its D-Bus ShowItems, else its folder opened.
#include <string>

namespace sorvana::ui {

void revealInFileManager(const std::string& path);

}  // namespace sorvana::ui

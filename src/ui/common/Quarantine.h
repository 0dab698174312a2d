#pragma once
// What the views say about the download mark that makes macOS refuse a plug-in, in the current
// language.
#include <string>

namespace sorvana::ui {

std::string releaseQuarantineText();  // the button
std::string releaseQuarantineHelp();  // its help: only for plug-ins the user trusts

}  // namespace sorvana::ui

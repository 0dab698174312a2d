#pragma once
// The texts of the window's notices: the unlock banner, the warning about running music
// applications and the working overlay.
#include <string>
#include <vector>

namespace sorvana::ui {

std::string unlockBannerText();
std::string unlockBannerButton();
// Empty when no name is given. One sentence in the singular, however many names.
std::string dawWarningText(const std::vector<std::string>& names);
std::string workingText();
// Shown instead while the window waits for the running changes to end before it closes.
std::string finishingText();

}  // namespace sorvana::ui

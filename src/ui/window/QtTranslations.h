#pragma once
// Qt's own texts (the standard buttons, the text fields' context menu, the file dialog on Linux)
// in the language of the window: the ones installed with Qt, from its translations folder.
#include <string>

namespace sorvana::ui {

// Makes Qt's texts speak `code` ("it", "en", "de") from now on; English needs no file. Answers
// whether Qt's texts are now in that language (false when the translation is not installed).
bool useQtTranslations(const std::string& code);

}  // namespace sorvana::ui

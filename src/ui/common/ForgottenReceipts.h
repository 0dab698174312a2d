#pragma once
// The sentence every confirmation carries when it forgets at least one installer receipt: a
// trashed file can come back from the Trash, a forgotten receipt cannot.
#include <string>

namespace sorvana::ui {

std::string forgottenReceiptsWarning();

}  // namespace sorvana::ui

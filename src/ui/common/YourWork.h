#pragma once
// The user's own work among related files and leftovers: never taken by a tick meant for a whole
// product or group, and named one by one in the confirmation when the user ticks it.
#include <string>
#include <vector>

#include "related/Linker.h"

namespace sorvana::ui {

// Documents, content (a maker's sample library in /Users/Shared) and applications are the user's,
// whatever name they carry; so is what the search found to hold the user's work.
bool holdsUserWork(const LinkedItem& item);

// "Your file: «A». It holds your own work and will go to the Trash too.", naming each of `items`
// that holds the user's work; empty when none does.
std::string yourWorkParagraph(const std::vector<LinkedItem>& items);

}  // namespace sorvana::ui

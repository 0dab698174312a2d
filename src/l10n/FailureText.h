#pragma once
// Failure reasons in the current language: what reaches a report is never the system's English.
#include <string>

#include "platform/Outcome.h"

namespace sorvana {

// The reason of a failure as a sentence in the current language, with its subject in quotes and the
// system's error in words ("Cannot move “X.vst3”: permission denied."). A failure of kind `other`
// keeps its own message.
std::string failureText(const Failure& failure);

// Why an item cannot go to `folder` (back to it, when `goingBack`): a file is where the folder
// should be, and only the user can tell what to do with it.
std::string folderIsAFileText(const std::string& folder, bool goingBack);

// Why nothing is moved into `folder`: it is a link, which would take the item to another place.
std::string folderIsALinkText(const std::string& folder);

// An errno value in words, in the current language; an unknown value gives its number.
std::string errorText(int code);

}  // namespace sorvana

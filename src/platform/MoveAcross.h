#pragma once
// The move between volumes behind fs::move, with the steps that touch the original handed in, so
// that a test can make the removal or the putting back fail part-way. Only fs::move and the tests
// call this; everyone else calls fs::move.
#include <functional>
#include <string>

#include "platform/Outcome.h"

namespace sorvana::platform::fs::detail {

struct MoveSteps {
    // Whether this process can remove the whole item once it is copied; a failure of kind
    // cannotRemoveOriginal stops the move before anything is copied.
    std::function<Outcome<void>(const std::string& item)> checkRemovable;
    // Removes the original after its copy is in place; may stop part-way.
    std::function<Outcome<void>(const std::string& item)> remove;
    // Puts back into `original` everything missing there, taken from the complete `copy`.
    std::function<Outcome<void>(const std::string& copy, const std::string& original)> putBack;
    // Told where the complete copy is, once it is in place and before `remove` starts.
    std::function<void(const std::string& copy)> copied;
};

// The steps fs::move uses; `copied` tells this thread's WholeCopyNotices.
MoveSteps systemMoveSteps();

// Copies into a private staging folder next to `to`, renames the copy into place without replacing,
// then removes `from`. See fs::move for what each outcome leaves where.
Outcome<void> moveAcrossVolumes(const std::string& from, const std::string& to, const MoveSteps& steps);

// The prefix of staging folders; the process id and a random part follow ("-<pid>-XXXXXX").
inline constexpr const char* kStagingPrefix = ".sorvana-move-";

// Removes the staging folders in `folder` left by processes that are gone.
void removeStaleStaging(const std::string& folder);

// Whether a live process is staging a move in `folder` (a .trashinfo without its item may be one).
bool hasLiveStaging(const std::string& folder);

}  // namespace sorvana::platform::fs::detail

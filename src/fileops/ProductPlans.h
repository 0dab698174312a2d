#pragma once
// The plans of the actions on whole products, one rule for the window and the command line.
#include <functional>
#include <string>
#include <vector>

#include "fileops/FileOp.h"
#include "inventory/Model.h"
#include "related/Linker.h"

namespace sorvana::FileActions {

// Trashes the bundles `filter` lets through (all of them without a filter). Only a product whose
// every bundle goes also loses its product-matched related items (`includeLinked`) and its receipts
// (`forgetReceipts`); `links` is asked about those products only. Looks at nothing on disk itself.
std::vector<FileOp> productTrashOps(const std::vector<PluginProduct>& products,
                                    const std::function<bool(const PluginBundle&)>& filter,
                                    bool includeLinked, bool forgetReceipts,
                                    const std::function<LinkResult(const PluginProduct&)>& links);

// The user's Audio Unit cache and the Audio Unit helper's preferences, those of them that exist,
// then the registrar restart.
std::vector<FileOp> resetAUCacheOps(const std::string& home,
                                    const std::function<bool(const std::string&)>& exists);

}  // namespace sorvana::FileActions

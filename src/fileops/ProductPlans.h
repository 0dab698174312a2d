#pragma once
// The plans of the actions on whole products, one rule for the window and the command line.
#include <functional>
#include <string>
#include <vector>

#include "fileops/FileOp.h"
#include "inventory/Model.h"
#include "related/Linker.h"

namespace sorvana::FileActions {

// Which bundles of a product an action takes; knowing the product lets a filter spare a bundle
// that is the product's only copy of something.
using ProductBundleFilter = std::function<bool(const PluginProduct&, const PluginBundle&)>;

// The bundles of `product` the filter lets through (all of them without a filter), in order.
std::vector<PluginBundle> takenBundles(const PluginProduct& product, const ProductBundleFilter& filter);
// Whether the product goes entirely: at least one bundle is taken, and none is left.
bool goesWhole(const PluginProduct& product, const ProductBundleFilter& filter);
// Whether trashing many products at once takes this related item along: only what is named after
// the product itself, and never what holds the user's own work (documents, content, applications),
// which goes only when ticked in the product's own detail.
// Information-only items (other software) and the user's own presets, music and documents never go.
bool goesWithProduct(const LinkedItem& item);
// The receipts that may be forgotten with the product: not those that still record software that
// stays (an item listed for information only).
std::vector<std::string> forgettableReceipts(const LinkResult& found);

// Trashes the bundles `filter` lets through (all of them without a filter). Only a product whose
// every bundle goes also loses the related items `goesWithProduct` accepts (`includeLinked`) and its
// receipts (`forgetReceipts`); `links` is asked about those products only. Looks at nothing on disk
// itself.
std::vector<FileOp> productTrashOps(const std::vector<PluginProduct>& products,
                                    const ProductBundleFilter& filter, bool includeLinked,
                                    bool forgetReceipts,
                                    const std::function<LinkResult(const PluginProduct&)>& links);

// Gives each move or trash of a bundle of `inventory` the bundle's identity as scanned, where the
// op does not carry one yet.
void attachSeen(std::vector<FileOp>& ops, const std::vector<PluginProduct>& inventory);

// The user's Audio Unit cache and the Audio Unit helper's preferences, those of them that exist,
// then the registrar restart.
std::vector<FileOp> resetAUCacheOps(const std::string& home,
                                    const std::function<bool(const std::string&)>& exists);

}  // namespace sorvana::FileActions

/*
 * Works out the file operations for removing products and for resetting the Audio Unit cache,
 * without touching the disk itself. The filter decides which bundles of a product go; only when
 * all of them do may its linked items and receipts follow, and those pass goesWithProduct and
 * forgettableReceipts first. productTrashOps hands what is left to trashOps, and attachSeen can
 * then add to the operations the identities found by the scan.
 */
#include "fileops/ProductPlans.h"

#include <map>
#include <set>

#include "platform/PathText.h"
#include "related/Paths.h"

namespace sorvana::FileActions {

// An empty filter takes every bundle; the order of the product is kept.
std::vector<PluginBundle> takenBundles(const PluginProduct& product, const ProductBundleFilter& filter) {
    std::vector<PluginBundle> taken;
    for (const PluginBundle& b : product.bundles)
        if (!filter || filter(product, b)) taken.push_back(b);
    return taken;
}

// A product with 3 bundles goes whole when 3 are taken, not when 2 are. One without bundles never
// does, or its linked files would go with nothing removed.
bool goesWhole(const PluginProduct& product, const ProductBundleFilter& filter) {
    const std::size_t taken = takenBundles(product, filter).size();
    return taken != 0 && taken == product.bundles.size();
}

bool goesWithProduct(const LinkedItem& item) {
    if (item.match != LinkMatch::product || item.informational || item.userWork) return false;
    // Checked on the path too: an item made by hand or before the flag was known.
    if (Paths::isUsersOwnWork(item.path) || Paths::isSystemSoftware(item.path)) return false;
    // There is no default, so a compiler that checks switches can point here when a category is
    // added and must be decided on.
    switch (item.category) {
        case LinkCategory::documents:
        case LinkCategory::content:
        case LinkCategory::application:
            return false;
        case LinkCategory::support:
        case LinkCategory::preferences:
        case LinkCategory::cache:
        case LinkCategory::presets:
        case LinkCategory::service:
        case LinkCategory::other:
            return true;
    }
    return false;
}

// An informational item is not removed by goesWithProduct, so a receipt that covers it must stay.
// With receipts A and B found and B listed by such an item, only A is returned.
std::vector<std::string> forgettableReceipts(const LinkResult& found) {
    std::set<std::string> kept;
    for (const LinkedItem& item : found.items)
        if (item.informational) kept.insert(item.receipts.begin(), item.receipts.end());
    std::vector<std::string> out;
    for (const std::string& r : found.receipts)
        if (kept.count(r) == 0) out.push_back(r);
    return out;
}

std::vector<FileOp> productTrashOps(const std::vector<PluginProduct>& products,
                                    const ProductBundleFilter& filter, bool includeLinked,
                                    bool forgetReceipts,
                                    const std::function<LinkResult(const PluginProduct&)>& links) {
    std::vector<std::string> paths;
    // A set, because two products may share a receipt, which is then forgotten once.
    std::set<std::string> receipts;
    for (const PluginProduct& product : products) {
        for (const PluginBundle& b : takenBundles(product, filter)) paths.push_back(b.url);
        // A product that keeps some of its bundles never loses its related files or receipts.
        if (!goesWhole(product, filter) || !(includeLinked || forgetReceipts)) continue;
        // Asked only for products that go whole and only when its answer is used.
        const LinkResult found = links(product);
        if (includeLinked)
            for (const LinkedItem& item : found.items)
                if (goesWithProduct(item)) paths.push_back(item.path);
        if (forgetReceipts)
            for (const std::string& r : forgettableReceipts(found)) receipts.insert(r);
    }
    return trashOps(paths, {receipts.begin(), receipts.end()});
}

std::vector<FileOp> resetAUCacheOps(const std::string& home,
                                    const std::function<bool(const std::string&)>& exists) {
    std::vector<FileOp> ops;
    for (const char* candidate :
         {"/Library/Caches/AudioUnitCache", "/Library/Preferences/com.apple.audio.InfoHelper.plist"})
        if (exists(home + candidate)) ops.push_back(FileOp::trash(home + candidate));
    // Comes last, so that the registrar starts afresh after the cache files are gone, and is added
    // even when neither file exists.
    ops.push_back(FileOp::restartAURegistrar());
    return ops;
}

void attachSeen(std::vector<FileOp>& ops, const std::vector<PluginProduct>& inventory) {
    std::map<std::string, platform::fs::ItemIdentity> scanned;
    // Keyed by the standardized path, so that two spellings of one path meet. When a path occurs
    // twice, emplace keeps the first identity.
    for (const PluginProduct& p : inventory)
        for (const PluginBundle& b : p.bundles)
            if (b.identity) scanned.emplace(platform::path::standardized(b.url), *b.identity);
    for (FileOp& op : ops) {
        // An identity already set is kept, and only moves and trashings get one.
        if (op.seen || !(op.kind == FileOp::Kind::move || op.kind == FileOp::Kind::trash)) continue;
        if (auto found = scanned.find(platform::path::standardized(op.path)); found != scanned.end())
            op.seen = found->second;
    }
}

}  // namespace sorvana::FileActions

#include "fileops/ProductPlans.h"

#include <set>

namespace sorvana::FileActions {

std::vector<FileOp> productTrashOps(const std::vector<PluginProduct>& products,
                                    const std::function<bool(const PluginBundle&)>& filter,
                                    bool includeLinked, bool forgetReceipts,
                                    const std::function<LinkResult(const PluginProduct&)>& links) {
    std::vector<std::string> paths;
    std::set<std::string> receipts;
    for (const PluginProduct& product : products) {
        std::size_t taken = 0;
        for (const PluginBundle& b : product.bundles) {
            if (filter && !filter(b)) continue;
            paths.push_back(b.url);
            ++taken;
        }
        // A product that keeps some of its bundles never loses its related files or receipts.
        if (taken == 0 || taken != product.bundles.size() || !(includeLinked || forgetReceipts)) continue;
        const LinkResult found = links(product);
        if (includeLinked)
            for (const LinkedItem& item : found.items)
                if (item.match == LinkMatch::product) paths.push_back(item.path);
        if (forgetReceipts) receipts.insert(found.receipts.begin(), found.receipts.end());
    }
    return trashOps(paths, {receipts.begin(), receipts.end()});
}

std::vector<FileOp> resetAUCacheOps(const std::string& home,
                                    const std::function<bool(const std::string&)>& exists) {
    std::vector<FileOp> ops;
    for (const char* candidate :
         {"/Library/Caches/AudioUnitCache", "/Library/Preferences/com.apple.audio.InfoHelper.plist"})
        if (exists(home + candidate)) ops.push_back(FileOp::trash(home + candidate));
    ops.push_back(FileOp::restartAURegistrar());
    return ops;
}

}  // namespace sorvana::FileActions

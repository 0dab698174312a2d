#include "related/Linker.h"

#include <algorithm>
#include <map>
#include <set>

#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"
#include "related/MatchTokens.h"
#include "related/Receipts.h"

namespace sorvana {

namespace LinkMatches {

int rawValue(LinkMatch m) {
    return static_cast<int>(m);
}

std::optional<LinkMatch> fromRawValue(int raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<LinkMatch>(raw);
}

std::string label(LinkMatch m) {
    switch (m) {
        case LinkMatch::product:
            return tr("Specifico", "Specific", "Spezifisch");
        case LinkMatch::receipt:
            return "Installer";
        case LinkMatch::vendor:
            return tr("Produttore", "Maker", "Hersteller");
    }
    return {};
}

std::string color(LinkMatch m) {
    switch (m) {
        case LinkMatch::product:
            return "green";
        case LinkMatch::receipt:
            return "blue";
        case LinkMatch::vendor:
            return "orange";
    }
    return {};
}

std::string caseName(LinkMatch m) {
    switch (m) {
        case LinkMatch::product:
            return "product";
        case LinkMatch::receipt:
            return "receipt";
        case LinkMatch::vendor:
            return "vendor";
    }
    return {};
}

}  // namespace LinkMatches

LinkedItem LinkedItem::make(std::string path, LinkMatch match, std::vector<std::string> receipts) {
    LinkedItem item;
    item.isDirectory = platform::fs::isDirectory(path).value_or(false);
    item.category = Paths::category(path);
    item.path = std::move(path);
    item.match = match;
    item.receipts = std::move(receipts);
    return item;
}

bool LinkedItem::requiresAdmin() const {
    const std::string home = Paths::home();
    return path.compare(0, home.size() + 1, home + "/") != 0;
}

namespace Linker {

namespace {

class Collector {
public:
    explicit Collector(const PluginProduct& product) {
        for (const auto& b : product.bundles)
            own_.insert(own_.end(), {b.url, b.enabledURL(), b.disabledURL()});
    }

    void add(const std::string& path, LinkMatch match,
             const std::optional<std::string>& receipt = std::nullopt) {
        if (Paths::isForbidden(path) || Paths::isInsidePluginRoot(path) || isOwn(path)) return;
        auto it = items_.find(path);
        if (it == items_.end()) {
            items_.emplace(
                path,
                LinkedItem::make(path, match, receipt ? std::vector{*receipt} : std::vector<std::string>{}));
            return;
        }
        LinkedItem& item = it->second;
        item.match = std::min(item.match, match);
        if (receipt && std::find(item.receipts.begin(), item.receipts.end(), *receipt) == item.receipts.end())
            item.receipts.push_back(*receipt);
    }

    std::vector<LinkedItem> sortedItems() const {
        std::vector<LinkedItem> items;
        items.reserve(items_.size());
        for (const auto& [path, item] : items_) items.push_back(item);
        const std::string lang = L10n::current();
        std::stable_sort(items.begin(), items.end(), [&](const LinkedItem& a, const LinkedItem& b) {
            if (a.match != b.match) return a.match < b.match;
            const std::string ca = LinkCategories::rawValue(a.category),
                              cb = LinkCategories::rawValue(b.category);
            if (ca != cb) return ca < cb;
            return platform::text::localizedStandardCompare(a.path, b.path, lang) < 0;
        });
        return items;
    }

private:
    bool isOwn(const std::string& path) const {
        return std::any_of(own_.begin(), own_.end(),
                           [&](const std::string& o) { return platform::path::isSameOrInside(path, o); });
    }

    std::vector<std::string> own_;
    std::map<std::string, LinkedItem> items_;
};

void searchByName(const MatchTokens& t, const RivalTokens& rivals, Collector& found) {
    auto theirs = [&](const std::string& path) {
        const std::string raw = platform::fs::lastPathComponent(path);
        return rivals.claims(raw, normalizeToken(raw), t);
    };
    for (const Paths::Spot& spot : Paths::spots()) {
        for (const std::string& child : Paths::children(spot.url, spot.dirsOnly)) {
            const std::string raw = platform::fs::lastPathComponent(child);
            const std::string n = normalizeToken(raw);
            if (rivals.claims(raw, n, t)) continue;
            const bool makerKnown = t.matchesVendor(n) || t.matchesPrefix(raw);
            if (t.matchesProduct(n, makerKnown)) {
                found.add(child, LinkMatch::product);
                continue;
            }
            if (!makerKnown) continue;
            // Inside a maker's folder, partial product words count without further proof.
            if (spot.dive && Paths::isDirectory(child))
                for (const std::string& grandchild : Paths::children(child, false))
                    if (t.containsProductWord(normalizeToken(platform::fs::lastPathComponent(grandchild))) &&
                        !theirs(grandchild))
                        found.add(grandchild, LinkMatch::product);
            found.add(child, LinkMatch::vendor);
        }
    }
}

std::set<std::string> receiptsOf(const PluginProduct& product) {
    std::set<std::string> ids;
    for (const auto& b : product.bundles) {
        ids.merge(Receipts::packages(b.url));
        // Receipts record where the installer put a bundle, not where it was moved to.
        if (b.isDisabled) ids.merge(Receipts::packages(b.enabledURL()));
    }
    return ids;
}

// What a receipt lists is the product's by that evidence; only its rating asks the other products.
void addReceiptContents(const MatchTokens& t, const RivalTokens& rivals, const std::set<std::string>& ids,
                        Collector& found) {
    auto namesProduct = [&](const std::string& p) {
        const std::string raw = platform::fs::lastPathComponent(p);
        const std::string n = normalizeToken(raw);
        return t.containsProductWord(n) && !rivals.claims(raw, n, t);
    };
    auto forbidden = [](const std::string& p) {
        return Paths::isForbidden(p) || Paths::isInsidePluginRoot(p);
    };
    for (const std::string& id : ids) {  // std::set iterates in ascending string order
        std::set<std::string> existing;
        // A link to an unplugged drive is nothing the user could tidy up.
        for (auto& file : Receipts::files(id))
            if (platform::fs::isPresent(file)) existing.insert(std::move(file));
        for (const std::string& p : Paths::representatives(existing, namesProduct, forbidden))
            found.add(p, namesProduct(p) ? LinkMatch::product : LinkMatch::receipt, id);
    }
}

}  // namespace

LinkResult links(const PluginProduct& product, const std::vector<PluginProduct>& inventory) {
    const MatchTokens tokens(product);
    const RivalTokens rivals(product, inventory);
    Collector found(product);
    searchByName(tokens, rivals, found);
    const std::set<std::string> ids = receiptsOf(product);
    addReceiptContents(tokens, rivals, ids, found);
    return {found.sortedItems(), std::vector<std::string>(ids.begin(), ids.end())};
}

}  // namespace Linker
}  // namespace sorvana

#pragma once
// The related files, folders and receipts of one product, each rated by how sure the match is.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inventory/Model.h"
#include "platform/StopToken.h"
#include "related/Paths.h"

namespace sorvana {

enum class LinkMatch { product = 0, receipt = 1, vendor = 2 };

namespace LinkMatches {
int rawValue(LinkMatch m);
std::optional<LinkMatch> fromRawValue(int raw);
std::string label(LinkMatch m);     // in the current language
std::string color(LinkMatch m);     // "green", "blue", "orange"
std::string caseName(LinkMatch m);  // "product", "receipt", "vendor"
}  // namespace LinkMatches

struct LinkedItem {
    std::string path;
    LinkMatch match = LinkMatch::vendor;
    std::vector<std::string> receipts;
    std::int64_t size = -1;
    bool isDirectory = false;
    LinkCategory category = LinkCategory::other;
    // Another program's, or shared with other programs or makers (an application, a driver, a
    // framework, a service of an installed application, a licence system's folder): listed so the
    // user knows it is there, never ticked and never moved with a plug-in.
    bool informational = false;
    // Holds the user's own work (presets, music, documents): listed, never ticked for the user.
    bool userWork = false;

    // Asks the disk once whether the path is a folder, and for a folder of the home's Application
    // Support whether it holds a preset folder; takes the category from the path.
    static LinkedItem make(std::string path, LinkMatch match, std::vector<std::string> receipts);

    const std::string& id() const { return path; }
    bool requiresAdmin() const;
    bool operator==(const LinkedItem&) const = default;
};

struct LinkResult {
    std::vector<LinkedItem> items;
    std::vector<std::string> receipts;
    bool operator==(const LinkResult&) const = default;
};

namespace Linker {
// `inventory` is every installed product (the product itself may be among them): a name that
// another product or maker explains better is never this product's. Once `stop` is asked no
// further folder or receipt is searched and nothing is found: what was found so far would pass
// for all of it.
LinkResult links(const PluginProduct& product, const std::vector<PluginProduct>& inventory,
                 platform::StopToken stop = {});
}  // namespace Linker

}  // namespace sorvana

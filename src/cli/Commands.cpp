/*
 * Holds the table that ties a command name to the function that runs it, and the read-only
 * listings behind several entries. findCommand looks a name up; the entry found says which
 * argument and options are allowed and which function to call with the parsed Invocation. The
 * listing functions here work alike: gather fresh data, complete it where the options ask for
 * that, then write either JSON or a text table to out and return the exit status. Records are
 * encoded by small helpers, and linkedItemJson is shared with the leftovers listing. Nothing is
 * kept between calls, so a listing shows the disk as it was scanned during that call.
 */
#include "cli/Commands.h"

#include <algorithm>
#include <ctime>
#include <ostream>

#include "cli/BrowseCommands.h"
#include "cli/Changes.h"
#include "cli/LeftoversCommand.h"
#include "cli/ProjectsCommands.h"
#include "cli/Table.h"
#include "inventory/Scanner.h"
#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/JsonWriter.h"
#include "platform/Text.h"
#include "platform/Workspace.h"
#include "related/Linker.h"
#include "state/EntryText.h"
#include "state/Sorting.h"
#include "state/Store.h"

namespace sorvana::cli {

using platform::jsonArray;
using platform::JsonObjectWriter;
using platform::jsonString;

namespace {

// Long lists go out element by element: what is written is never held whole.
template <class T, class Encode>
void streamJsonList(std::ostream& out, const std::vector<T>& values, Encode encode) {
    // One element is encoded, handed to the array and dropped before the next, so memory use does
    // not grow with the length of the encoded output. The array needs close() after the last
    // element, also when the list is empty.
    platform::JsonArrayStream array(out);
    for (const auto& v : values) array.add(encode(v));
    array.close();
}

// Unlike streamJsonList, this returns the whole array as a string, because links has to nest it
// inside an object through rawField.
template <class T, class Encode>
std::string jsonList(const std::vector<T>& values, Encode encode) {
    std::vector<std::string> items;
    items.reserve(values.size());
    for (const auto& v : values) items.push_back(encode(v));
    return jsonArray(items);
}

// Enum values go out by caseName, while the text table uses rawValue, title and singular. A change
// to the wording of the table therefore leaves the JSON values alone.
std::string bundleJson(const PluginBundle& b) {
    JsonObjectWriter w;
    w.field("url", b.url)
        .field("format", PluginFormats::caseName(b.format))
        .field("scope", PluginScopes::caseName(b.scope))
        .field("activeRoot", b.activeRoot)
        .field("disabledRoot", b.disabledRoot)
        .field("isDisabled", b.isDisabled)
        .field("name", b.name)
        .field("auName", b.auName)
        .field("bundleID", b.bundleID)
        .field("version", b.version)
        .field("vendorAU", b.vendorAU)
        .field("vendorSigner", b.vendorSigner)
        .field("vendorDomain", b.vendorDomain)
        .field("kind", PluginKinds::caseName(b.kind))
        .field("archs", b.archs)
        .field("isDamaged", b.isDamaged);
    // A modification time that tests false means there is no date, and it is written as a bare
    // JSON null through rawField instead of as a formatted date. The key is present either way, so
    // readers can rely on it.
    if (b.modified)
        w.field("modified", isoDate(b.modified));
    else
        w.rawField("modified", "null");
    w.field("size", b.size)
        .field("archLabel", b.archLabel())
        .field("relativePath", b.relativePath())
        .field("isIntelOnly", b.isIntelOnly())
        .field("isQuarantined", b.isQuarantined)
        .field("isArmUnsigned", b.isArmUnsigned);
    return w.str();
}

// Takes the first vendor that is both set and non-empty, in the order AU, signer, domain. With
// vendorAU set to an empty string and vendorSigner "Acme", the answer is "Acme"; with none usable
// it is a dash, so the table cell is never blank.
std::string maker(const PluginBundle& b) {
    for (const auto* v : {&b.vendorAU, &b.vendorSigner, &b.vendorDomain})
        if (*v && !(*v)->empty()) return **v;
    return "\u2014";
}

// Joins the translated words that apply with ", " and returns an empty string for a bundle with
// nothing to report. The lambda adds the separator only once s has content, so a bundle that is
// damaged but not disabled gets no leading comma.
std::string state(const PluginBundle& b) {
    std::string s;
    if (b.isDisabled) s = tr(phrase::disabledWord);
    auto add = [&s](const std::string& word) { s += (s.empty() ? "" : ", ") + word; };
    if (b.isDamaged) add(tr(phrase::damagedWord));
    if (b.isQuarantined) add(tr(phrase::quarantinedWord));
    if (b.isArmUnsigned) add(tr(phrase::noAppleSiliconWord));
    return s;
}

// Lists single bundles without grouping them into products. The JSON branch returns before any
// table is built, so no count line ends up behind the array.
int bundles(const Invocation& inv, const Services&, std::ostream& out, std::ostream&) {
    const std::vector<PluginBundle> list = Scanner::scanAll();
    if (inv.json) {
        streamJsonList(out, list, bundleJson);
        return 0;
    }
    TextTable table({tr(phrase::name), tr(phrase::format), tr(phrase::scope), tr(phrase::type),
                     tr(phrase::version), tr(phrase::architecture), tr(phrase::maker), tr(phrase::size),
                     tr("Stato", "State", "Status"), tr(phrase::path)});
    // Columns count from zero, so 9 is the tenth header, the path. Adding or moving a column
    // before it means changing this index, the headers and the order of the cells in addRow
    // together.
    table.setMaxWidth(9, kPathWidth);  // the path column
    for (const auto& b : list)
        table.addRow({b.name, PluginFormats::rawValue(b.format), PluginScopes::title(b.scope),
                      PluginKinds::singular(b.kind), b.version.value_or("\u2014"), b.archLabel(), maker(b),
                      formatBytes(b.size), state(b), b.relativePath()});
    out << table.render();
    out << trCount(static_cast<long long>(list.size()), {"bundle", "bundle"}, {"bundle", "bundles"},
                   {"Bundle", "Bundles"})
        << "\n";
    return 0;
}

// The bundles of a product appear only as their url, not as nested records. The projectCount key
// is written only when a count is passed in, so leaving the argument out means "not known" and
// differs from passing 0.
std::string productJson(const PluginProduct& p, std::optional<std::size_t> projectCount = std::nullopt) {
    std::vector<std::string> paths, formats;
    for (const auto& b : p.bundles) paths.push_back(b.url);
    for (PluginFormat f : p.formats()) formats.push_back(PluginFormats::caseName(f));
    JsonObjectWriter w;
    w.field("id", p.id)
        .field("name", p.name)
        .field("vendor", p.vendor)
        .field("bundles", paths)
        .field("formats", formats)
        .field("formatsLabel", p.formatsLabel())
        .field("version", p.version())
        .field("kind", PluginKinds::caseName(p.kind()))
        .field("archLabel", p.archLabel())
        .field("totalSize", p.totalSize())
        .field("hasDisabled", p.hasDisabled())
        .field("allDisabled", p.allDisabled())
        .field("isIntelOnly", p.isIntelOnly())
        .field("isDamaged", p.isDamaged())
        .field("hasRedundantVST2", p.hasRedundantVST2())
        .field("isQuarantined", p.isQuarantined())
        .field("isArmUnsigned", p.isArmUnsigned())
        .field("hasMixedVersions", p.hasMixedVersions());
    if (projectCount) w.field("projectCount", static_cast<std::int64_t>(*projectCount));
    return w.str();
}

// Builds the text of the problems column from translated words in a fixed order, joined by ", ",
// or an empty string when none applies. allDisabled is tested before hasDisabled so that a wholly
// disabled product is not described as partly disabled.
std::string problems(const PluginProduct& p) {
    std::vector<std::string> list;
    if (p.allDisabled())
        list.push_back(tr(phrase::disabledWord));
    else if (p.hasDisabled())
        list.push_back(tr("in parte disattivato", "partly disabled", "teilweise deaktiviert"));
    if (p.isIntelOnly()) list.push_back(tr("solo Intel", "Intel only", "nur Intel"));
    if (p.hasRedundantVST2()) list.push_back(tr("VST2 doppioni", "redundant VST2", "doppelte VST2"));
    if (p.isDamaged()) list.push_back(tr(phrase::damagedWord));
    if (p.isQuarantined()) list.push_back(tr(phrase::quarantinedWord));
    if (p.isArmUnsigned()) list.push_back(tr(phrase::noAppleSiliconWord));
    if (p.hasMixedVersions())
        list.push_back(tr("versioni diverse", "mixed versions", "unterschiedliche Versionen"));
    std::string joined;
    for (const auto& s : list) joined += (joined.empty() ? "" : ", ") + s;
    return joined;
}

// The unused entry and the projects sort order go by the products' project counts.
bool needsProjects(const Invocation& inv) {
    // The parse error is dropped on purpose at this point: this function only answers yes or no,
    // and products passes the same entry to productRows and reports the error set there.
    std::string error;
    const std::optional<SidebarItem> item = EntryText::parse(inv.entry.value_or(""), error);
    if (item && item->which() == SidebarItem::Case::unusedByProjects) return true;
    const std::string sort = inv.sort.value_or("");
    // Walks the comma-separated sort fields. For "a,b", of size 3, the first comma at 1 gives "a"
    // and at becomes 2; then find returns npos, min turns that into 3, the field is "b", and at
    // becomes 4, which ends the loop. An empty string never enters it.
    for (std::size_t at = 0; at < sort.size();) {
        const std::size_t end = std::min(sort.find(',', at), sort.size());
        const std::string field = sort.substr(at, end - at);
        // A field must match in full, with or without "-desc". Spaces are not trimmed, so a field
        // with a blank after the comma is not recognised here.
        if (field == SortFields::spelling(SortField::projects) ||
            field == std::string(SortFields::spelling(SortField::projects)) + "-desc")
            return true;
        at = end + 1;
    }
    return false;
}

// The order of steps matters: products are grouped, then given their project counts if needed, and
// only then filtered and sorted by productRows, which may depend on those counts. The project
// folders are not read when neither JSON, the entry nor the sort asks for them.
int products(const Invocation& inv, const Services&, std::ostream& out, std::ostream& err) {
    std::string error;
    std::vector<PluginProduct> all = Scanner::group(Scanner::scanAll());
    // Matched against every installed product, whichever rows are shown.
    if (inv.json || needsProjects(inv)) readProjectUsage(inv, all);
    const std::vector<PluginProduct> list =
        productRows(all, inv.entry.value_or(""), inv.search.value_or(""), inv.sort.value_or(""), error);
    // A non-empty error text is the sign of failure, not an empty list, since a search may rightly
    // match nothing. It is checked before anything goes to out, and status 2 marks it as a usage
    // error.
    if (!error.empty()) {
        err << "sorvana-cli: " << terminalText(error) << "\n";
        return 2;
    }
    if (inv.json) {
        // A product without a count is reported as 0, so in this listing the projectCount key is
        // present for each product.
        streamJsonList(out, list, [&](const PluginProduct& p) {
            return productJson(p, static_cast<std::size_t>(p.projectCount.value_or(0)));
        });
        return 0;
    }
    TextTable table({tr(phrase::name), tr(phrase::maker), tr(phrase::formats), tr(phrase::type),
                     tr(phrase::version), tr(phrase::architecture), tr(phrase::size),
                     tr("Problemi", "Problems", "Probleme")});
    for (const auto& p : list)
        table.addRow({p.name, p.vendor, p.formatsLabel(), PluginKinds::singular(p.kind()), p.version(),
                      p.archLabel(), formatBytes(p.totalSize()), problems(p)});
    out << table.render();
    out << trCount(static_cast<long long>(list.size()), {"prodotto", "prodotti"}, {"product", "products"},
                   {"Produkt", "Produkte"})
        << "\n";
    return 0;
}

// Adapts sidebarCommand to the function type the command table requires; the services are not
// needed and are dropped. The leftovers function does the same.
int sidebar(const Invocation& inv, const Services&, std::ostream& out, std::ostream& err) {
    return sidebarCommand(inv, out, err);
}

int leftovers(const Invocation& inv, const Services&, std::ostream& out, std::ostream& err) {
    return leftoversCommand(inv, out, err);
}

// positional[0] is the command itself and positional[1] the target file. Indexing a vector does no
// bounds check, so the argument must have been checked against the table entry before this is
// called.
int csv(const Invocation& inv, const Services&, std::ostream& out, std::ostream& err) {
    return csvCommand(inv, inv.positional[1], out, err);
}

// Reads the running applications through the workspace taken from the services, so a test can
// supply its own list. With JSON an empty result still goes out as an array; only the text form
// replaces it with a sentence.
int daws(const Invocation& inv, const Services& services, std::ostream& out, std::ostream&) {
    const std::vector<std::string> names = dawNames(workspaceOf(services)->runningApplications());
    if (inv.json) {
        out << jsonList(names, [](const std::string& n) { return jsonString(n); });
    } else if (names.empty()) {
        out << tr("Nessun DAW in esecuzione.", "No DAW is running.", "Es läuft keine DAW.") << "\n";
    } else {
        for (const auto& n : names) out << terminalText(n) << "\n";
    }
    return 0;
}

// Needs positional[1], the product id, to be present. The id is compared exactly with those of a
// fresh scan, and product then points into list, so list must stay unchanged until the function
// ends.
int links(const Invocation& inv, const Services&, std::ostream& out, std::ostream& err) {
    const std::string& id = inv.positional[1];
    const std::vector<PluginProduct> list = Scanner::group(Scanner::scanAll());
    auto product = std::find_if(list.begin(), list.end(), [&](const PluginProduct& p) { return p.id == id; });
    if (product == list.end()) {
        // An unknown id is a command that failed, status 1, not a usage error: the command line
        // was well formed, but the product was not found.
        err << "sorvana-cli: no product with the id '" << terminalText(id) << "'\n";
        return 1;
    }
    LinkResult result = Linker::links(*product, list);
    // Sizes are measured only on request, before either output form is chosen. Without the option
    // item.size is not filled in here, which is why the same flag also decides whether a size is
    // shown.
    if (inv.sizes)
        for (auto& item : result.items) item.size = allocatedSize(item.path);

    if (inv.json) {
        auto encode = [&](const LinkedItem& item) { return linkedItemJson(item, inv.sizes); };
        JsonObjectWriter w;
        w.field("product", product->id)
            .rawField("items", jsonList(result.items, encode))
            .field("receipts", result.receipts);
        out << w.str() << "\n";
        return 0;
    }
    std::vector<std::string> headers = {tr(phrase::path), tr(phrase::match), tr(phrase::category),
                                        tr("Amministratore", "Admin", "Administrator")};
    // This header and the size cell added to each row below hang on the same flag; they must
    // change together or rows and headers no longer line up.
    if (inv.sizes) headers.push_back(tr(phrase::size));
    TextTable table(headers);
    table.setMaxWidth(0, kPathWidth);
    for (const auto& item : result.items) {
        std::vector<std::string> row = {item.path, LinkMatches::label(item.match),
                                        LinkCategories::title(item.category),
                                        item.requiresAdmin() ? tr("sì", "yes", "ja") : ""};
        if (inv.sizes) row.push_back(formatBytes(item.size));
        table.addRow(row);
    }
    out << terminalText(product->name) << " (" << terminalText(product->vendor) << ")\n\n" << table.render();
    out << "\n" << tr("Ricevute: ", "Receipts: ", "Belege: ");
    if (result.receipts.empty()) out << "\u2014";
    for (std::size_t i = 0; i < result.receipts.size(); ++i)
        out << (i ? ", " : "") << terminalText(result.receipts[i]);
    out << "\n";
    return 0;
}

// The options shared by the commands that change something; entries below add their own flags to
// these with a bitwise or.
constexpr unsigned kChanging = kJsonOption | kDryRunOption;

// Fields follow the order of Command: name, argument, several, options, run, optional. Lambdas
// serve where the target function takes no Services; they capture nothing, so they convert to
// plain function pointers. Only undo sets the last field, which lets its BATCH-ID be left out; the
// other entries keep the default false.
constexpr Command kCommands[] = {
    {"bundles", nullptr, false, kJsonOption, &bundles},
    {"products", nullptr, false, kJsonOption | kBrowseOptions | kFolderOption, &products},
    {"projects", nullptr, false, kJsonOption | kFolderOption,
     [](const Invocation& inv, const Services&, std::ostream& out, std::ostream& err) {
         return projectsCommand(inv, out, err);
     }},
    {"usage", "PRODUCT-ID", false, kJsonOption | kFolderOption,
     [](const Invocation& inv, const Services&, std::ostream& out, std::ostream& err) {
         return usageCommand(inv, out, err);
     }},
    {"missing", nullptr, false, kJsonOption | kFolderOption,
     [](const Invocation& inv, const Services&, std::ostream& out, std::ostream& err) {
         return missingCommand(inv, out, err);
     }},
    {"sidebar", nullptr, false, kJsonOption | kFolderOption, &sidebar},
    {"leftovers", nullptr, false, kJsonOption | kSizesOption, &leftovers},
    {"csv", "FILE", false, 0, &csv},
    {"daws", nullptr, false, kJsonOption, &daws},
    {"links", "PRODUCT-ID", false, kJsonOption | kSizesOption, &links},
    {"history", nullptr, false, kJsonOption, &history},
    {"disable", "PRODUCT-ID", true, kChanging | kFormatOption, &disable},
    {"enable", "PRODUCT-ID", true, kChanging | kFormatOption, &enable},
    {"trash", "PRODUCT-ID", true, kChanging | kFormatOption | kRelatedOption | kForgetReceiptsOption, &trash},
    {"release-quarantine", "PRODUCT-ID", true, kChanging, &releaseQuarantine},
    {"reset-au-cache", nullptr, false, kChanging, &resetAUCache},
    {"undo", "BATCH-ID", false, kChanging, &undo, true},
    {"authorise", nullptr, false, kChanging, &authorise},
    {"revoke", nullptr, false, kChanging, &revoke},
};

}  // namespace

// Stands outside the unnamed namespace because the leftovers listing encodes its items with it
// too, which keeps the records of both commands alike.
std::string linkedItemJson(const LinkedItem& item, bool withSize) {
    JsonObjectWriter w;
    w.field("path", item.path)
        .field("match", LinkMatches::caseName(item.match))
        .field("category", LinkCategories::caseName(item.category))
        .field("receipts", item.receipts)
        .field("isDirectory", item.isDirectory)
        .field("requiresAdmin", item.requiresAdmin());
    // Only other software carries the mark, so the usual record keeps its shape.
    if (item.informational) w.field("informational", true);
    // The key is left out altogether when sizes were not measured, so a reader cannot take an
    // unmeasured size for a real one.
    if (withSize) w.field("size", item.size);
    return w.str();
}

// Compares the contents of the names exactly, case included, from the top of the table. The
// pointer returned refers to static data: it stays valid for the whole run and must not be freed.
// An unknown name gives null, which the caller has to check.
const Command* findCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace sorvana::cli

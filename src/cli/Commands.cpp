#include "cli/Commands.h"

#include "cli/Json.h"
#include "cli/Table.h"
#include "inventory/Scanner.h"
#include "inventory/Sizes.h"
#include "l10n/L10n.h"

#include <ctime>
#include <ostream>

namespace sorvana::cli {

namespace {

std::string isoDate(const std::optional<TimePoint>& t) {
    if (!t) return {};
    std::time_t secs = std::chrono::system_clock::to_time_t(*t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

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
    if (b.modified)
        w.field("modified", isoDate(b.modified));
    else
        w.rawField("modified", "null");
    w.field("size", b.size)
        .field("archLabel", b.archLabel())
        .field("relativePath", b.relativePath())
        .field("isIntelOnly", b.isIntelOnly());
    return w.str();
}

std::string maker(const PluginBundle& b) {
    for (const auto* v : {&b.vendorAU, &b.vendorSigner, &b.vendorDomain})
        if (*v && !(*v)->empty()) return **v;
    return "\u2014";
}

std::string state(const PluginBundle& b) {
    std::string s;
    if (b.isDisabled) s = tr("disattivato", "disabled", "deaktiviert");
    if (b.isDamaged) {
        if (!s.empty()) s += ", ";
        s += tr("danneggiato", "damaged", "beschädigt");
    }
    return s;
}

int bundles(const Invocation& inv, std::ostream& out, std::ostream& err) {
    if (inv.positional.size() > 1) {
        err << "sorvana-cli: bundles takes no arguments\n";
        return 2;
    }
    const std::vector<PluginBundle> list = Scanner::scanAll();
    if (inv.json) {
        std::vector<std::string> items;
        items.reserve(list.size());
        for (const auto& b : list) items.push_back(bundleJson(b));
        out << jsonArray(items);
        return 0;
    }
    TextTable table({tr("Nome", "Name", "Name"), tr("Formato", "Format", "Format"),
                     tr("Ambito", "Scope", "Bereich"), tr("Tipo", "Kind", "Art"),
                     tr("Versione", "Version", "Version"), tr("Architettura", "Architecture", "Architektur"),
                     tr("Produttore", "Maker", "Hersteller"), tr("Dimensione", "Size", "Größe"),
                     tr("Stato", "State", "Status"), tr("Percorso", "Path", "Pfad")});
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

constexpr Command kCommands[] = {
    {"bundles", &bundles},
};

}  // namespace

const Command* findCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace sorvana::cli

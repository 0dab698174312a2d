#include "fileops/FileOp.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "l10n/L10n.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"

namespace sorvana {

// The braces fill kind, path and destination in declaration order; attributes, seen and owner keep
// their empty defaults, so a planner that knows the item's identity must set it afterwards.
FileOp FileOp::move(std::string from, std::string to) {
    return {Kind::move, std::move(from), std::move(to)};
}

FileOp FileOp::trash(std::string path) {
    return {Kind::trash, std::move(path), {}};
}

FileOp FileOp::forgetReceipt(std::string id) {
    return {Kind::forgetReceipt, std::move(id), {}};
}

FileOp FileOp::restartAURegistrar() {
    return {Kind::restartAURegistrar, {}, {}};
}

FileOp FileOp::restore(std::string from, std::string to) {
    return {Kind::restore, std::move(from), std::move(to)};
}

FileOp FileOp::releaseQuarantine(std::string bundle) {
    return {Kind::releaseQuarantine, std::move(bundle), {}};
}

// The empty braces hold the place of destination, so that the values land in attributes, the
// fourth field.
FileOp FileOp::restoreQuarantine(std::string bundle, std::vector<SavedAttribute> values) {
    return {Kind::restoreQuarantine, std::move(bundle), {}, std::move(values)};
}

FileOp FileOp::restoreReceipt(std::string id, std::string keptIn) {
    return {Kind::restoreReceipt, std::move(id), std::move(keptIn)};
}

std::string FileOp::label() const {
    switch (kind) {
        case Kind::move: {
            const std::string name(platform::path::lastComponent(path));
            const bool disabling = destination.find("Disabled") != std::string::npos ||
                                   destination.find("(Unused)") != std::string::npos;
            if (disabling) return tr("Disattivato: " + name, "Disabled: " + name, "Deaktiviert: " + name);
            return tr("Riattivato: " + name, "Enabled: " + name, "Reaktiviert: " + name);
        }
        case Kind::trash: {
            std::string name(platform::path::lastComponent(path));
            if (labelNamesFolder) name += " — " + platform::shownPath(platform::path::parent(path));
            return tr("Nel Cestino: " + name, "Moved to Trash: " + name, "Im Papierkorb: " + name);
        }
        case Kind::forgetReceipt:
            return tr("Ricevuta dimenticata: " + path, "Receipt forgotten: " + path,
                      "Beleg vergessen: " + path);
        case Kind::restartAURegistrar:
            return tr("Registro Audio Unit riavviato", "Audio Unit registry restarted",
                      "Audio-Unit-Registrierung neu gestartet");
        case Kind::restore: {
            const std::string name(platform::path::lastComponent(destination));
            return tr("Ripristinato: " + name, "Put back: " + name, "Zurückgelegt: " + name);
        }
        case Kind::releaseQuarantine: {
            const std::string name(platform::path::lastComponent(path));
            return tr("Tolto dalla quarantena: " + name, "Released from quarantine: " + name,
                      "Aus der Quarantäne genommen: " + name);
        }
        case Kind::restoreQuarantine: {
            const std::string name(platform::path::lastComponent(path));
            return tr("Rimesso in quarantena: " + name, "Put back in quarantine: " + name,
                      "Wieder in Quarantäne: " + name);
        }
        case Kind::restoreReceipt:
            return tr("Ricevuta ripristinata: " + path, "Receipt put back: " + path,
                      "Beleg zurückgelegt: " + path);
    }
    return {};
}

bool FileOp::touchesAU() const {
    switch (kind) {
        case Kind::move:
        case Kind::trash:
        case Kind::restore:
        case Kind::releaseQuarantine:
        case Kind::restoreQuarantine:
            return platform::text::asciiLowered(platform::path::extension(path)) == "component";
        case Kind::forgetReceipt:
        case Kind::restoreReceipt:
            return false;
        case Kind::restartAURegistrar:
            return true;
    }
    return false;
}

std::string FileOp::caseName() const {
    switch (kind) {
        case Kind::move:
            return "move";
        case Kind::trash:
            return "trash";
        case Kind::forgetReceipt:
            return "forgetReceipt";
        case Kind::restartAURegistrar:
            return "restartAURegistrar";
        case Kind::restore:
            return "restore";
        case Kind::releaseQuarantine:
            return "releaseQuarantine";
        case Kind::restoreQuarantine:
            return "restoreQuarantine";
        case Kind::restoreReceipt:
            return "restoreReceipt";
    }
    return {};
}

ReportId ReportId::random() {
    // One generator per thread, seeded from the system's entropy source.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        // Eight values feed the seed because a single 32-bit one could start the generator in only
        // about four billion ways.
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    ReportId id;
    id.bits = {generator(), generator()};
    return id;
}

// The first word gives the 8-4-4 groups and the second the 4-12 ones: 0x0123456789abcdef and
// 0xfedcba9876543210 print as 01234567-89ab-cdef-fedc-ba9876543210. That is 36 characters and the
// terminator, which fit the buffer.
std::string ReportId::text() const {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08x-%04x-%04x-%04x-%012llx", unsigned(bits[0] >> 32),
                  unsigned((bits[0] >> 16) & 0xFFFF), unsigned(bits[0] & 0xFFFF), unsigned(bits[1] >> 48),
                  static_cast<unsigned long long>(bits[1] & 0xFFFFFFFFFFFFULL));
    return buffer;
}

namespace FileActions {

std::vector<FileOp> disableOps(const std::vector<PluginBundle>& bundles) {
    std::vector<FileOp> ops;
    for (const PluginBundle& b : bundles)
        if (!b.isDisabled) {
            ops.push_back(FileOp::move(b.url, b.disabledURL()));
            // Lets the executor notice that something else has taken this path since the scan.
            ops.back().seen = b.identity;
        }
    return ops;
}

std::vector<FileOp> enableOps(const std::vector<PluginBundle>& bundles) {
    std::vector<FileOp> ops;
    for (const PluginBundle& b : bundles)
        if (b.isDisabled) {
            ops.push_back(FileOp::move(b.url, b.enabledURL()));
            ops.back().seen = b.identity;
        }
    return ops;
}

// Trashing a folder takes its contents along, so a separate operation for an item inside it would
// find nothing left to move. The set also merges paths that are equal once standardised. Receipts
// come after all the trashes, in the order given and with repeats kept.
std::vector<FileOp> trashOps(const std::vector<std::string>& paths,
                             const std::vector<std::string>& forgetReceipts) {
    std::set<std::string> sorted;
    for (const std::string& p : paths) sorted.insert(platform::path::standardized(p));
    std::vector<FileOp> ops;
    std::vector<std::string> kept;
    for (const std::string& p : sorted) {
        // A folder sorts before everything inside it, so each kept path is a top-most one.
        const bool inside = std::any_of(kept.begin(), kept.end(), [&](const std::string& k) {
            // The character after the prefix must be a slash, so that with "/a" kept, "/a/b" is
            // dropped but "/ab" stays. The root is tested apart because it already ends in its
            // slash.
            return p.size() > k.size() && p.compare(0, k.size(), k) == 0 && (k == "/" || p[k.size()] == '/');
        });
        if (inside) continue;
        kept.push_back(p);
        ops.push_back(FileOp::trash(p));
    }
    for (const std::string& id : forgetReceipts) ops.push_back(FileOp::forgetReceipt(id));
    return ops;
}

std::vector<FileOp> releaseQuarantineOps(const std::vector<PluginBundle>& bundles) {
    std::vector<FileOp> ops;
    for (const PluginBundle& b : bundles)
        if (b.isQuarantined) ops.push_back(FileOp::releaseQuarantine(b.url));
    return ops;
}

// Uses the same test as releaseQuarantineOps, so it is true exactly when that would return at
// least one operation; keep the two in step.
bool canReleaseQuarantine(const std::vector<PluginBundle>& bundles) {
    return std::any_of(bundles.begin(), bundles.end(), [](const PluginBundle& b) { return b.isQuarantined; });
}

}  // namespace FileActions
}  // namespace sorvana

std::size_t std::hash<sorvana::FileOp>::operator()(const sorvana::FileOp& op) const noexcept {
    std::size_t h = std::hash<int>{}(static_cast<int>(op.kind));
    auto mix = [&](const std::string& s) {
        h ^= std::hash<std::string>{}(s) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    };
    if (op.kind != sorvana::FileOp::Kind::restartAURegistrar) mix(op.path);
    if (op.isMove() || op.kind == sorvana::FileOp::Kind::restoreReceipt) mix(op.destination);
    for (const sorvana::SavedAttribute& a : op.attributes) {
        mix(a.path);
        mix(a.value);
    }
    return h;
}

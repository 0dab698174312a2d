/*
 * Adds, tests and removes one user's access entry on the system-wide plug-in folders. grant and
 * revoke first build their script, return early when there is none, and otherwise hand it to
 * runScript, which calls the route and turns the result into a report. The test and the grant both
 * start from systemRoots, so they agree on which folders count, while revokeScript walks
 * PluginRoots::all itself to reach more. No state is kept between calls: the folders are looked up
 * again each time.
 */
#include "fileops/SystemAccess.h"

#include <utility>

#include "fileops/AccessScripts.h"
#include "fileops/Privileged.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/AclReader.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Process.h"

namespace sorvana::SystemAccess {
namespace {

// Runs the script as Privileged::run does when not in process: the route's result as it came.
// A failure's reason is the route's error text untouched, unless the dialog was dismissed.
OpReport runScript(platform::PrivilegedRoute& route, const std::string& script, std::string success,
                   std::string failureLabel) {
    OpReport report;
    ProcessResult result = route.run(script, Privileged::prompt());
    // The exit status only: the script's own output holds the folders' paths.
    const std::string logged = "administrator run for the system folders' access rule: exit status " +
                               std::to_string(result.status) +
                               (Privileged::wasCancelled(result) ? ", authorisation cancelled" : "");
    if (result.status == 0)
        platform::log::info(platform::log::Area::fileops, logged);
    else
        platform::log::warning(platform::log::Area::fileops, logged);
    // Status 0 alone decides success; whatever a successful run left in err is dropped. The report
    // gets exactly one line, succeeded or failed, and grant relies on that.
    if (result.status == 0) {
        report.succeeded.push_back(std::move(success));
        return report;
    }
    // wasCancelled searches err before the other branch moves it out, so the order of test and
    // move matters.
    std::string reason =
        Privileged::wasCancelled(result) ? tr(phrase::authorisationCancelled) : std::move(result.err);
    report.failed.emplace_back(std::move(failureLabel), std::move(reason));
    return report;
}

}  // namespace

std::string user() {
    return platform::acl::currentUserName();
}

std::string ace(const std::string& user) {
    // The last two words make new files and folders inherit the entry; without them a plug-in
    // installed later would not carry it. writesecurity is not granted, so the entry does not let
    // the user change the permissions themselves.
    return "user:" + user +
           " allow list,add_file,search,add_subdirectory,delete_child,delete,readattr,writeattr,"
           "readextattr,writeextattr,readsecurity,file_inherit,directory_inherit";
}

std::vector<PluginRoot> systemRoots() {
    std::vector<PluginRoot> roots;
    // A plug-in folder that links to an unplugged drive has nothing to authorise.
    for (PluginRoot& root : PluginRoots::all()) {
        if (root.scope == PluginScope::system && platform::fs::isPresent(root.active))
            roots.push_back(std::move(root));
    }
    return roots;
}

bool listingHasEntry(std::string_view listing, std::string_view userName) {
    return platform::acl::listingHasEntry(listing, userName);
}

bool hasRule(const std::string& path, const std::string& user) {
    return platform::acl::hasEntry(path, user);
}

bool isUnlocked(const std::string& user) {
    // Stops at the first folder without the rule, which saves child processes: with three roots
    // and the second one lacking it, two are started, not three. An empty list falls through to
    // true.
    for (const PluginRoot& root : systemRoots()) {
        if (!hasRule(root.active, user)) return false;
    }
    return true;
}

std::optional<std::string> grantScript(const std::string& user) {
    const std::vector<PluginRoot> roots = systemRoots();
    // No script means no authorisation dialog: grant returns before it touches the route.
    if (roots.empty()) return std::nullopt;
#if defined(__APPLE__)
    return AccessScripts::macGrant(roots, ace(user));
#else
    return AccessScripts::posixGrant(roots, user);
#endif
}

std::optional<std::string> revokeScript(const std::string& user) {
    // Unlike systemRoots(), a root whose active folder is gone still has its disabled folder cleared.
    std::vector<std::string> folders;
    for (const PluginRoot& root : PluginRoots::all()) {
        if (root.scope != PluginScope::system) continue;
        // Each system root adds up to two paths, active before disabled: two roots, one of them
        // without a disabled folder, give three. The pointers avoid copying paths that do not
        // exist; push_back copies the others, so the list outlives the roots.
        for (const std::string* folder : {&root.active, &root.disabled})
            if (platform::fs::exists(*folder)) folders.push_back(*folder);
    }
    if (folders.empty()) return std::nullopt;
#if defined(__APPLE__)
    return AccessScripts::macRevoke(folders, user);
#else
    return AccessScripts::posixRevoke(folders, user);
#endif
}

OpReport grant(platform::PrivilegedRoute& route, const std::string& user) {
    const std::optional<std::string> script = grantScript(user);
    if (!script) {
        OpReport report;
        report.notes.push_back(tr("Non ci sono cartelle di plugin di sistema da sbloccare.",
                                  "There are no system plugin folders to unlock.",
                                  "Es gibt keine System-Plug-in-Ordner zum Freigeben."));
        return report;
    }
    OpReport report = runScript(route, *script,
                                tr("Cartelle dei plugin di sistema sbloccate",
                                   "System plugin folders unlocked", "System-Plug-in-Ordner freigegeben"),
                                tr("Sblocco delle cartelle dei plugin", "Unlocking the plugin folders",
                                   "Freigabe der Plug-in-Ordner"));
    // The promise of fewer password requests is added only after a run that worked; a dismissed
    // dialog also fills failed and so gets no such note.
    if (report.failed.empty()) {
        report.notes.push_back(
            tr("Da ora disattivare, riattivare e spostare nel Cestino i plugin non chiede più la password. "
               "Può chiederla ancora per file collegati in cartelle di sistema (es. /Library/Application "
               "Support) o per dimenticare le ricevute, ma solo una volta ogni qualche minuto.",
               "From now on, disabling, enabling and trashing plugins no longer asks for the password. It "
               "may still be asked for related files in system folders (e.g. /Library/Application Support) "
               "or to forget receipts, but only once every few minutes.",
               "Ab jetzt verlangt das Deaktivieren, Reaktivieren und Löschen von Plug-ins kein Passwort "
               "mehr. Für zugehörige Dateien in Systemordnern (z. B. /Library/Application Support) oder "
               "zum Vergessen von Belegen kann es noch nötig sein, aber nur einmal alle paar Minuten."));
    }
    return report;
}

OpReport revoke(platform::PrivilegedRoute& route, const std::string& user) {
    const std::optional<std::string> script = revokeScript(user);
    // Unlike grant, this leaves no note, so a caller sees neither a success nor a failure when
    // there was nothing to revoke.
    if (!script) return {};
    return runScript(
        route, *script,
        tr("Autorizzazione revocata: le cartelle dei plugin sono tornate come prima",
           "Authorisation revoked: the plugin folders are back as they were",
           "Erlaubnis widerrufen: Die Plug-in-Ordner sind wieder wie vorher"),
        tr("Revoca dell'autorizzazione", "Revoking the authorisation", "Widerruf der Erlaubnis"));
}

}  // namespace sorvana::SystemAccess

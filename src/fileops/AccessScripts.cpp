#include "fileops/AccessScripts.h"

#include "platform/Process.h"

namespace sorvana::AccessScripts {
namespace {

// The folders reach the per-folder script as its arguments ("$@" after the user in $1), never as
// text to be split, so no name can make it work on another folder. Each script ends the batch at
// its first failed step and find then exits non-zero.

// Entry lines of ls -lde read " 3: user:ann allow ..." or " 3: user:ann inherited allow ...". The
// listing is taken of "." inside the folder, so that a name holding a newline cannot pass for an
// entry line.
constexpr const char* macRevokeEach =
    "u=$1; shift; for d in \"$@\"; do l=$(cd \"$d\" && ls -lde .) || exit 1; "
    "n=$(printf '%s\\n' \"$l\" | U=\"$u\" awk '$2 == ENVIRON[\"U\"] && ($3 == \"allow\" || "
    "$3 == \"inherited\" && $4 == \"allow\") { sub(\":\", \"\", $1); print $1 }' | sort -rn) || exit 1; "
    "for i in $n; do chmod -a# \"$i\" \"$d\" || exit 1; done; done";

// The awk part reads getfacl's listing and answers with what to remove: a/A the access entry
// (A: with the mask, when no other named entry is left to need it), d/D the default entry (D: the
// whole default list, when what is left is the copy of the mode setfacl made when it created it).
constexpr const char* posixRevokeEach =
    "u=$1; shift; for d in \"$@\"; do l=$(getfacl --omit-header --absolute-names -- \"$d\") || exit 1; "
    "w=$(printf '%s\\n' \"$l\" | U=\"$u\" awk '{ sub(/[ \\t]*#.*$/, \"\"); if ($0 == \"\") next; "
    "split($0, f, \":\"); k = \"\"; "
    "if (f[1] == \"default\") { k = \"d\"; f[1] = f[2]; f[2] = f[3]; f[3] = f[4] } "
    "if (f[2] == \"\") base[k f[1]] = f[3]; else if (f[1] == \"user\" && f[2] == ENVIRON[\"U\"]) own[k] = 1; "
    "else named[k]++ } "
    "END { w = \"\"; if (own[\"\"]) w = w (named[\"\"] ? \"a\" : \"A\"); "
    "if (own[\"d\"]) w = w (named[\"d\"] || !(\"dmask\" in base) || base[\"duser\"] != base[\"user\"] || "
    "base[\"dgroup\"] != base[\"group\"] || base[\"dother\"] != base[\"other\"] ? \"d\" : \"D\"); "
    "print w }') || exit 1; "
    "case $w in *A*) setfacl -x \"u:$u,m::\" -- \"$d\" || exit 1;; "
    "*a*) setfacl -x \"u:$u\" -- \"$d\" || exit 1;; esac; "
    "case $w in *D*) setfacl -k -- \"$d\" || exit 1;; "
    "*d*) setfacl -d -x \"u:$u\" -- \"$d\" || exit 1;; esac; done";

std::string joined(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty()) text += separator;
        text += piece;
    }
    return text;
}

std::vector<std::string> quoted(const std::vector<std::string>& folders) {
    std::vector<std::string> words;
    for (const std::string& folder : folders) words.push_back(shellQuote(folder));
    return words;
}

// `command` runs on every folder below the paths, bundle folders included but not entered.
std::string bundlePruningFind(const std::vector<std::string>& quotedPaths, const std::string& command) {
    return "find " + joined(quotedPaths, " ") + " -type d \\( " + bundleNameTest() + " \\) -prune -exec " +
           command + " {} + -o -type d -exec " + command + " {} +";
}

// Every disabled folder is made first so that it receives the rule too; a failed mkdir stops all.
std::string grantScript(const std::vector<PluginRoot>& roots, const std::string& command) {
    std::vector<std::string> steps;
    std::vector<std::string> paths;
    for (const PluginRoot& root : roots) {
        steps.push_back("mkdir -p " + shellQuote(root.disabled));
        paths.push_back(shellQuote(root.active));
        paths.push_back(shellQuote(root.disabled));
    }
    steps.push_back(bundlePruningFind(paths, command));
    return joined(steps, " && ");
}

std::string perFolder(const char* script, const std::string& userWord) {
    return "sh -c " + shellQuote(script) + " sh " + shellQuote(userWord);
}

}  // namespace

std::string bundleNameTest() {
    std::vector<std::string> tests;
    for (PluginFormat format : PluginFormats::allCases)
        tests.push_back("-name " + shellQuote("*." + PluginFormats::fileExtension(format)));
    return joined(tests, " -o ");
}

std::string macGrant(const std::vector<PluginRoot>& roots, const std::string& ace) {
    return grantScript(roots, "chmod +a " + shellQuote(ace));
}

std::string macRevoke(const std::vector<std::string>& folders, const std::string& userName) {
    return "find " + joined(quoted(folders), " ") + " -type d -exec " +
           perFolder(macRevokeEach, "user:" + userName) + " {} +";
}

std::string posixGrant(const std::vector<PluginRoot>& roots, const std::string& userName) {
    const std::string entry = "u:" + userName + ":rwx";
    return grantScript(roots, "setfacl -m " + shellQuote(entry + ",d:" + entry));
}

// Every folder, bundle interiors too: a bundle installed while authorised inherited the entries.
std::string posixRevoke(const std::vector<std::string>& folders, const std::string& userName) {
    return "find " + joined(quoted(folders), " ") + " -type d -exec " + perFolder(posixRevokeEach, userName) +
           " {} +";
}

}  // namespace sorvana::AccessScripts

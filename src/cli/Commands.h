#pragma once
// The commands of the command line; one table, so a new command is one entry.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "inventory/Model.h"
#include "related/Linker.h"

namespace sorvana::cli {

struct Invocation {
    std::optional<std::string> root;
    std::optional<std::string> home;
    std::optional<std::string> lang;
    std::optional<std::string> format;  // as given
    std::optional<std::string> entry;   // products --entry
    std::optional<std::string> search;  // products --search
    std::optional<std::string> sort;    // products --sort
    bool demo = false;
    bool json = false;
    bool sizes = false;
    bool dryRun = false;
    bool related = false;
    bool forgetReceipts = false;
    bool help = false;
    bool verbose = false;                    // the diagnostics log on stderr too
    std::optional<PluginFormat> onlyFormat;  // --format, checked
    std::vector<std::string> positional;     // the command and its arguments
    std::vector<std::string> folders;        // --folder, each time it is given
};

// The options a command may take besides the ones every command takes (--root, --home, --lang, --demo).
enum CommandOption : unsigned {
    kJsonOption = 1u << 0,
    kSizesOption = 1u << 1,
    kDryRunOption = 1u << 2,
    kFormatOption = 1u << 3,
    kRelatedOption = 1u << 4,
    kForgetReceiptsOption = 1u << 5,
    kBrowseOptions = 1u << 6,  // --entry, --search, --sort
    kFolderOption = 1u << 7,   // --folder DIR, repeatable
};

struct Command {
    const char* name;
    const char* argument;  // the argument the command takes ("PRODUCT-ID"), or null for none
    bool several;          // the argument may be given more than once (at least once)
    unsigned options;      // CommandOption flags
    int (*run)(const Invocation&, const Services&, std::ostream& out, std::ostream& err);
    bool optional = false;  // the one argument may also be left out
};

const Command* findCommand(const std::string& name);

// A related item as JSON: path, match, category, receipts, isDirectory, requiresAdmin (and size).
std::string linkedItemJson(const LinkedItem& item, bool withSize);

}  // namespace sorvana::cli

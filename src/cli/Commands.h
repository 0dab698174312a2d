#pragma once
// The commands of the command line; one table, so a new command is one entry.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace sorvana::cli {

struct Invocation {
    std::optional<std::string> root;
    std::optional<std::string> home;
    std::optional<std::string> lang;
    bool demo = false;
    bool json = false;
    bool sizes = false;
    bool help = false;
    std::vector<std::string> positional;  // the command and its arguments
};

// The options a command may take besides the ones every command takes (--root, --home, --lang, --demo).
enum CommandOption : unsigned { kJsonOption = 1u << 0, kSizesOption = 1u << 1 };

struct Command {
    const char* name;
    const char* argument;  // the one argument the command takes ("PRODUCT-ID"), or null for none
    unsigned options;      // CommandOption flags
    int (*run)(const Invocation&, std::ostream& out, std::ostream& err);
};

const Command* findCommand(const std::string& name);

}  // namespace sorvana::cli

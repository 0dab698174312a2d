#include "cli/Cli.h"

#include "cli/Commands.h"
#include "demo/TreeBuilder.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/SystemRoot.h"

#include <ostream>

namespace sorvana::cli {

namespace {

constexpr const char* kUsage =
    "usage: sorvana-cli [--root DIR] [--home DIR] [--lang it|en|de] [--demo] COMMAND [ARGS] [--json]\n"
    "\n"
    "commands:\n"
    "  bundles [--json]   every plug-in bundle, in scan order\n"
    "  products [--json]  the bundles grouped into products, sorted by name\n"
    "  daws [--json]      the digital audio workstations running now\n"
    "  links PRODUCT-ID [--json] [--sizes]\n"
    "                     the files, folders and receipts related to one product\n"
    "\n"
    "options:\n"
    "  --root DIR   folder that stands for the Mac's / (default: $SORVANA_ROOT, else /)\n"
    "  --home DIR   the user's home folder (default: $HOME)\n"
    "  --lang L     texts in Italian, English or German for this run only\n"
    "  --demo       use the demo tree (built once in the cache folder)\n";

struct ParseError {
    std::string message;
};

// Takes the value of "--name VALUE" or "--name=VALUE"; advances i past what it used.
std::optional<std::string> optionValue(const std::vector<std::string>& args, std::size_t& i,
                                       const std::string& name, ParseError& error) {
    const std::string& a = args[i];
    if (a == name) {
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
            error.message = name + " needs a value";
            return std::nullopt;
        }
        return args[++i];
    }
    return a.substr(name.size() + 1);
}

bool matches(const std::string& arg, const std::string& name) {
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

bool parse(const std::vector<std::string>& args, Invocation& inv, ParseError& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (matches(a, "--root")) {
            auto v = optionValue(args, i, "--root", error);
            if (!v) return false;
            inv.root = *v;
        } else if (matches(a, "--home")) {
            auto v = optionValue(args, i, "--home", error);
            if (!v) return false;
            inv.home = *v;
        } else if (matches(a, "--lang")) {
            auto v = optionValue(args, i, "--lang", error);
            if (!v) return false;
            inv.lang = *v;
        } else if (a == "--demo") {
            inv.demo = true;
        } else if (a == "--json") {
            inv.json = true;
        } else if (a == "--sizes") {
            inv.sizes = true;
        } else if (a == "--help" || a == "-h") {
            inv.help = true;
        } else if (a.rfind("-", 0) == 0 && a.size() > 1) {
            error.message = "unknown option '" + a + "'";
            return false;
        } else {
            inv.positional.push_back(a);
        }
    }
    return true;
}

bool checkFolder(const std::optional<std::string>& dir, const char* option, std::ostream& err) {
    if (!dir) return true;
    if (dir->empty() || !platform::fs::isDirectory(*dir).value_or(false)) {
        err << "sorvana-cli: " << option << ": no such folder: " << *dir << "\n";
        return false;
    }
    return true;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Invocation inv;
    ParseError error;
    if (!parse(args, inv, error)) {
        err << "sorvana-cli: " << error.message << "\n" << kUsage;
        return 2;
    }
    if (inv.help) {
        out << kUsage;
        return 0;
    }
    if (inv.lang && *inv.lang != "it" && *inv.lang != "en" && *inv.lang != "de") {
        err << "sorvana-cli: --lang takes it, en or de, not '" << *inv.lang << "'\n";
        return 2;
    }
    if (inv.demo && inv.root) {
        err << "sorvana-cli: --demo and --root exclude each other\n";
        return 2;
    }
    if (!checkFolder(inv.root, "--root", err) || !checkFolder(inv.home, "--home", err)) return 2;
    if (inv.positional.empty()) {
        err << "sorvana-cli: no command given\n" << kUsage;
        return 2;
    }
    const Command* command = findCommand(inv.positional.front());
    if (!command) {
        err << "sorvana-cli: unknown command '" << inv.positional.front() << "'\n" << kUsage;
        return 2;
    }

    const std::size_t given = inv.positional.size() - 1, wanted = command->argument ? 1 : 0;
    if (given != wanted) {
        err << "sorvana-cli: " << command->name
            << (command->argument ? std::string(" takes one argument: ") + command->argument : std::string(" takes no arguments"))
            << "\n";
        return 2;
    }

    if (inv.lang) L10n::useLanguage(*inv.lang);
    if (inv.demo) {
        demo::DemoTree tree = demo::ensureDemoTree();
        if (!tree.error.empty()) {
            err << "sorvana-cli: " << tree.error << "\n";
            return 1;
        }
        inv.root = tree.root;
        if (!inv.home) inv.home = tree.home;
    }
    platform::configureRoot(inv.root, inv.home);
    return command->run(inv, out, err);
}

}  // namespace sorvana::cli

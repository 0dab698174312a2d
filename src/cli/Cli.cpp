/*
 * Turns one command line into the run of one command and an exit status. run completes the
 * Services, puts a ForwardingBuffer between the command and the output, and calls execute. execute
 * parses the arguments into an Invocation, checks them against the command's entry, and only then
 * sets language and root and calls the command's function. A usage error therefore ends with
 * status 2 before the demo tree is built or the root configured. The log sinks are shared by the
 * whole process, so run saves them before execute and puts them back afterwards.
 */
#include "cli/Cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "cli/Commands.h"
#include "cli/Table.h"
#include "demo/TreeBuilder.h"
#include "fileops/Privileged.h"
#include "fileops/SystemAccess.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PrivilegedRoute.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"

namespace sorvana::cli {

namespace {

// Printed on the output for --help and on `err` after some usage errors. The text is kept by hand,
// so a new command or option needs its line here as well as its table entry.
constexpr const char* kUsage =
    "usage: sorvana-cli [--root DIR] [--home DIR] [--lang it|en|de] [--demo] [--verbose] COMMAND [ARGS] "
    "[OPTIONS]\n"
    "\n"
    "commands:\n"
    "  bundles [--json]   every plugin bundle, in scan order\n"
    "  products [--json] [--entry ENTRY] [--search TEXT] [--sort FIELD[-desc],...]\n"
    "           [--folder DIR]...\n"
    "                     the bundles grouped into products, as the window's table shows them;\n"
    "                     ENTRY: all, disabled, vst2-redundant, intel-only, damaged,\n"
    "                     quarantined, arm-unsigned, mixed-versions, unused (read the\n"
    "                     projects in --folder DIR... or ~/Music and ~/Documents),\n"
    "                     kind:instrument|effect|midi|unknown, format:VST3|AU|CLAP|VST2|AAX,\n"
    "                     vendor:\"NAME\"; FIELD: name, vendor, formats, version, size, arch,\n"
    "                     projects\n"
    "  sidebar [--json] [--folder DIR]...\n"
    "                     every sidebar entry with its count; the project entries once the\n"
    "                     folders hold a project\n"
    "  projects [--json] [--folder DIR]...\n"
    "                     every project file found, its DAW and the plugins it uses, each with\n"
    "                     the installed product it stands for and how it was matched\n"
    "  usage PRODUCT-ID [--json] [--folder DIR]...\n"
    "                     the projects that use one product\n"
    "  missing [--json] [--folder DIR]...\n"
    "                     the plugins projects need that are not installed, with their projects\n"
    "  leftovers [--json] [--sizes]\n"
    "                     what uninstalled plugins left behind, by receipt and orphan presets\n"
    "  csv FILE           export every bundle to a new CSV file\n"
    "  daws [--json]      the digital audio workstations running now\n"
    "  links PRODUCT-ID [--json] [--sizes]\n"
    "                     the files, folders and receipts related to one product\n"
    "  history [--json]   every batch of changes, oldest first, and its state\n"
    "\n"
    "changing commands (each also takes --dry-run and --json):\n"
    "  disable PRODUCT-ID... [--format F]\n"
    "                     move the products' bundles to the disabled folders\n"
    "  enable PRODUCT-ID... [--format F]\n"
    "                     move them back to the active folders\n"
    "  trash PRODUCT-ID... [--format F] [--related] [--forget-receipts]\n"
    "                     move the bundles to the Trash; for a product that loses every bundle,\n"
    "                     also its own related items but documents, content and applications\n"
    "                     (--related) and its receipts (--forget-receipts)\n"
    "  release-quarantine PRODUCT-ID...\n"
    "                     take the download mark off the products' quarantined bundles, which\n"
    "                     macOS may refuse to load; only for plugins you trust\n"
    "  reset-au-cache     trash the user's Audio Unit cache and restart the registrar\n"
    "  undo [BATCH-ID]    put back what the last batch not yet undone moved, or what is left of\n"
    "                     the batch named (its id in history)\n"
    "  authorise          let the user change the system plugin folders without a password\n"
    "  revoke             take that permission back\n"
    "\n"
    "options:\n"
    "  --root DIR   folder that stands for the Mac's / (default: $SORVANA_ROOT, else /)\n"
    "  --home DIR   the user's home folder (default: $HOME)\n"
    "  --lang L     texts in Italian, English or German for this run only\n"
    "  --demo       use the demo tree (built once in the cache folder)\n"
    "  --json       output as JSON\n"
    "  --format F   only the bundles of one format: VST3, AU, CLAP, VST2 or AAX\n"
    "  --folder DIR a folder to look for projects in, instead of ~/Music and ~/Documents;\n"
    "               may be given more than once (products --json counts each product's projects,\n"
    "               products --entry unused and sidebar read them too)\n"
    "  --dry-run    show the operations and the administrator script, and change nothing\n"
    "  --verbose    also print the lines of the diagnostics log on stderr\n"
    "\n"
    "exit status: 0 done, 1 something failed or a product is unknown, 2 usage error\n";

struct ParseError {
    std::string message;
};

// Takes the value of "--name VALUE" or "--name=VALUE"; advances i past what it used.
std::optional<std::string> optionValue(const std::vector<std::string>& args, std::size_t& i,
                                       const std::string& name, ParseError& error) {
    // args[i] must already have passed matches() for this name, because the last line cuts the
    // text by length without looking at it.
    const std::string& a = args[i];
    if (a == name) {
        // A next argument that starts with "--" counts as a missing value, so "--home --json" is
        // an error and does not take --json for a folder. Such a value can still be given as
        // "--search=--x", and one with a single dash also in the spaced form.
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
            error.message = name + " needs a value";
            return std::nullopt;
        }
        return args[++i];
    }
    // For "--root=/a" the name has 6 characters and the cut is at 7, which leaves "/a". "--root="
    // gives an empty value, not a missing one.
    return a.substr(name.size() + 1);
}

// Requires the "=" directly after the name, so a longer word that merely begins with it, such as
// "--rootx", is not taken for "--root".
bool matches(const std::string& arg, const std::string& name) {
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

// The pointer to a member lets parse store any of these options with the same few lines. A new one
// needs a field in Invocation and a row in the table.
struct ValueOption {
    const char* name;
    std::optional<std::string> Invocation::*field;
};
constexpr ValueOption kValueOptions[] = {
    {"--root", &Invocation::root},     {"--home", &Invocation::home},   {"--lang", &Invocation::lang},
    {"--format", &Invocation::format}, {"--entry", &Invocation::entry}, {"--search", &Invocation::search},
    {"--sort", &Invocation::sort},
};

// Options without a value. Both spellings of a row share one field.
struct FlagOption {
    const char* name;
    const char* alias;  // a short spelling, or null
    bool Invocation::*field;
};
constexpr FlagOption kFlagOptions[] = {
    {"--demo", nullptr, &Invocation::demo},       {"--json", nullptr, &Invocation::json},
    {"--sizes", nullptr, &Invocation::sizes},     {"--dry-run", nullptr, &Invocation::dryRun},
    {"--related", nullptr, &Invocation::related}, {"--forget-receipts", nullptr, &Invocation::forgetReceipts},
    {"--verbose", nullptr, &Invocation::verbose}, {"--help", "-h", &Invocation::help},
};

// An argument echoed in a message is shown like a name from the disk: it may hold anything.
std::string shown(const std::string& arg) {
    return terminalText(arg, kPathWidth);
}

// Goes through the arguments once and stops at the first error, with the message in `error` for
// the caller to print. Options may stand before, between or after the positional arguments.
bool parse(const std::vector<std::string>& args, Invocation& inv, ParseError& error) {
    // Which of two values would win is a guess a script should never depend on.
    auto twice = [&](const char* name) {
        error.message = std::string(name) + " given more than once";
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto* value = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                         [&](const ValueOption& o) { return matches(a, o.name); });
        // A flag must match as a whole, so "--json=1" is not --json and ends as an unknown option.
        const auto* flag =
            std::find_if(std::begin(kFlagOptions), std::end(kFlagOptions),
                         [&](const FlagOption& o) { return a == o.name || (o.alias && a == o.alias); });
        // Tested on its own and kept out of the table because it may be repeated: each value is
        // appended and never counts as given twice.
        if (matches(a, "--folder")) {
            auto v = optionValue(args, i, "--folder", error);
            if (!v) return false;
            inv.folders.push_back(*v);
        } else if (value != std::end(kValueOptions)) {
            // Tests whether a value was stored, not whether it is empty, so "--entry=" followed by
            // "--entry=all" is refused too.
            if (inv.*(value->field)) return twice(value->name);
            auto v = optionValue(args, i, value->name, error);
            if (!v) return false;
            inv.*(value->field) = *v;
        } else if (flag != std::end(kFlagOptions)) {
            // "-h" together with "--help" also counts as twice, since both set the same field.
            if (inv.*(flag->field)) return twice(flag->name);
            inv.*(flag->field) = true;
        } else if (a.rfind("-", 0) == 0 && a.size() > 1) {
            // A bare "--" ends up here as well; it does not mark the end of the options. A lone
            // "-" does not, and is kept as a positional argument.
            error.message = "unknown option '" + shown(a) + "'";
            return false;
        } else {
            // The first of these becomes the command, the rest its arguments.
            inv.positional.push_back(a);
        }
    }
    return true;
}

// An option that was not given passes. An empty name fails, and so does a folder whose test gives
// no answer.
bool checkFolder(const std::optional<std::string>& dir, const char* option, std::ostream& err) {
    if (!dir) return true;
    if (dir->empty() || !platform::fs::isDirectory(*dir).value_or(false)) {
        err << "sorvana-cli: " << option << ": no such folder: " << shown(*dir) << "\n";
        return false;
    }
    return true;
}

int execute(const std::vector<std::string>& args, const Services& services, std::ostream& out,
            std::ostream& err) {
    Invocation inv;
    ParseError error;
    if (!parse(args, inv, error)) {
        err << "sorvana-cli: " << error.message << "\n" << kUsage;
        return 2;
    }
    // Looked at before all further checks, so --help works without a command or beside a wrong
    // one. A parse error still comes first.
    if (inv.help) {
        out << kUsage;
        return 0;
    }
    if (inv.verbose) {
        // Changes a copy that keeps the other settings and adds standard error. The change holds
        // for the whole process until run puts the old sinks back.
        platform::log::Sinks sinks = platform::log::sinks();
        sinks.toStandardError = true;
        platform::log::setSinks(sinks);
    }
    if (inv.lang && *inv.lang != "it" && *inv.lang != "en" && *inv.lang != "de") {
        err << "sorvana-cli: --lang takes it, en or de, not '" << shown(*inv.lang) << "'\n";
        return 2;
    }
    // The demo tree supplies its own root further down, which would overwrite the given one.
    // --home may be combined with --demo.
    if (inv.demo && inv.root) {
        err << "sorvana-cli: --demo and --root exclude each other\n";
        return 2;
    }
    if (!checkFolder(inv.root, "--root", err) || !checkFolder(inv.home, "--home", err)) return 2;
    // Unchecked, a mistyped root is an empty Mac: an empty inventory that looks like an answer.
    if (const char* env = std::getenv("SORVANA_ROOT"); env && *env && !inv.root && !inv.demo)
        if (!checkFolder(std::string(env), "SORVANA_ROOT", err)) return 2;
    if (inv.positional.empty()) {
        err << "sorvana-cli: no command given\n" << kUsage;
        return 2;
    }
    const Command* command = findCommand(inv.positional.front());
    if (!command) {
        err << "sorvana-cli: unknown command '" << shown(inv.positional.front()) << "'\n" << kUsage;
        return 2;
    }

    // Without the command's name, which is positional[0].
    const std::size_t given = inv.positional.size() - 1;
    // A command without an argument text takes none. Otherwise the flags decide: `undo [BATCH-ID]`
    // fits with 0 or 1 arguments, `disable PRODUCT-ID...` with 1 or more, `usage PRODUCT-ID` with
    // exactly 1.
    const bool fits = !command->argument  ? given == 0
                      : command->several  ? given >= 1
                      : command->optional ? given <= 1
                                          : given == 1;
    if (!fits) {
        err << "sorvana-cli: " << command->name
            << (!command->argument  ? std::string(" takes no arguments")
                : command->optional ? std::string(" takes at most one argument: ") + command->argument
                : command->several  ? std::string(" takes one or more arguments: ") + command->argument
                                    : std::string(" takes one argument: ") + command->argument)
            << "\n";
        return 2;
    }
    // Pairs each option given with the bit a command must carry to accept it. --entry, --search
    // and --sort share one bit, so a command takes all three or none.
    struct {
        bool given;
        unsigned option;
        const char* name;
    } const options[] = {
        {inv.json, kJsonOption, "--json"},
        {inv.sizes, kSizesOption, "--sizes"},
        {inv.dryRun, kDryRunOption, "--dry-run"},
        {inv.format.has_value(), kFormatOption, "--format"},
        {inv.related, kRelatedOption, "--related"},
        {inv.forgetReceipts, kForgetReceiptsOption, "--forget-receipts"},
        {inv.entry.has_value(), kBrowseOptions, "--entry"},
        {inv.search.has_value(), kBrowseOptions, "--search"},
        {inv.sort.has_value(), kBrowseOptions, "--sort"},
        {!inv.folders.empty(), kFolderOption, "--folder"},
    };
    for (const auto& o : options) {
        // An option the command has no use for is refused and not ignored, so that nobody
        // believes, say, a --dry-run took effect where it does not exist.
        if (o.given && !(command->options & o.option)) {
            err << "sorvana-cli: " << command->name << " does not take " << o.name << "\n";
            return 2;
        }
    }
    for (const auto& folder : inv.folders)
        if (!checkFolder(folder, "--folder", err)) return 2;
    if (inv.format) {
        // Compared without regard to ASCII case, so "vst3" selects VST3. If no format matches,
        // inv.onlyFormat stays empty and the value is reported below.
        for (PluginFormat f : PluginFormats::allCases)
            if (platform::text::asciiLowered(*inv.format) ==
                platform::text::asciiLowered(PluginFormats::rawValue(f)))
                inv.onlyFormat = f;
        if (!inv.onlyFormat) {
            err << "sorvana-cli: --format takes VST3, AU, CLAP, VST2 or AAX, not '" << shown(*inv.format)
                << "'\n";
            return 2;
        }
    }

    // From here on the command line is accepted and the settings take effect.
    if (inv.lang) L10n::useLanguage(*inv.lang);
    if (inv.demo) {
        demo::DemoTree tree = demo::ensureDemoTree();
        if (!tree.error.empty()) {
            err << "sorvana-cli: " << tree.error << "\n";
            // Status 1 and not 2: the command line was right, but the tree could not be made
            // ready.
            return 1;
        }
        inv.root = tree.root;
        // A home given by the user wins over the demo's own.
        if (!inv.home) inv.home = tree.home;
    }
    // Must come before the command runs, since the scans and paths the command uses depend on this
    // root and home.
    platform::configureRoot(inv.root, inv.home);
    return command->run(inv, services, out, err);
}

// Hands the output on to the destination in large pieces and remembers why the first write failed,
// while errno still says it; nothing is written after that.
class ForwardingBuffer : public std::streambuf {
public:
    // Keeps a reference, so the destination must outlive this buffer.
    explicit ForwardingBuffer(std::ostream& destination) : destination_(destination) {
        // The whole array is the put area, so overflow is first called when a character arrives
        // and all of it is in use.
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    bool failed() const { return failed_; }
    // May be 0 after a failure, when the write left errno unset. run then gives no reason in its
    // message.
    int reason() const { return reason_; }

protected:
    // Called when the buffer is full. After drain the put area is empty again, so `ch` has room.
    // An eof argument only asks for emptying, and the answer must then be something other than
    // eof, which would mean failure.
    int_type overflow(int_type ch) override {
        if (!drain()) return traits_type::eof();
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
        return ch;
    }
    // Reached through flush() on the stream. The destination is flushed too, because some write
    // errors show up only there.
    int sync() override {
        if (!drain()) return -1;
        // Cleared so that an older error, unrelated to this flush, is not reported as the reason.
        errno = 0;
        if (!destination_.flush()) return fail();
        return 0;
    }

private:
    bool drain() {
        // After the first failure everything else is dropped. The false return makes the stream in
        // front go bad, so later output is skipped there as well.
        if (failed_) return false;
        const std::streamsize size = pptr() - pbase();
        // The put area is reset before the write, while `size` still holds the amount. Text from a
        // failed write is therefore not sent a second time.
        setp(buffer_, buffer_ + sizeof buffer_);
        if (size == 0) return true;
        errno = 0;
        // fail() returns -1, so the comparison yields false. Its real purpose here is to record
        // the failure in the same step.
        if (!destination_.write(buffer_, size)) return fail() == 0;
        return true;
    }
    // Must directly follow the failed call, before another library call can change errno.
    int fail() {
        failed_ = true;
        reason_ = errno;
        return -1;
    }

    std::ostream& destination_;
    // 65536 characters. Without a flush in between, a listing of 200000 goes out as three full
    // pieces and a last one of 3392.
    char buffer_[64 * 1024];
    bool failed_ = false;
    int reason_ = 0;
};

}  // namespace

// Fills in only the route and the user. The other defaults are added by run, so handed-in Services
// get them as well.
Services Services::system() {
    Services services;
    services.route = platform::systemPrivilegedRoute();
    services.user = SystemAccess::user();
    return services;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return run(args, out, err, Services::system());
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Services& given) {
    // Works on a copy, so the caller's Services stay as they were and only the gaps are filled.
    Services services = given;
    // Must come before the privileged step is made, which is built from this route. It also
    // guarantees that authorise and revoke have a route to dereference.
    if (!services.route) services.route = Privileged::unavailableRoute();
    if (services.user.empty()) services.user = SystemAccess::user();
    if (!services.steps.runPrivileged) services.steps.runPrivileged = administratorStep(services.route);
    if (!services.writable)
        services.writable = [](const std::string& p) { return platform::fs::isWritable(p); };
    // The output goes out as it is made; the first write that fails keeps its reason and ends the
    // output there. A script must never take a cut-off listing for the whole one: the status says.
    ForwardingBuffer forward(out);
    // Commands write to this stream and not to `out`, so that each write passes through the buffer
    // that notices failures.
    std::ostream streamed(&forward);
    // --verbose lasts for this command line only.
    const platform::log::Sinks sinks = platform::log::sinks();
    const int status = execute(args, services, streamed, err);
    platform::log::setSinks(sinks);
    // Needed before the test below: a short output may still lie wholly in the buffer, and its
    // write error would otherwise go unseen.
    streamed.flush();
    if (!forward.failed()) return status;
    const int reason = forward.reason();
    err << "sorvana-cli: could not write the output"
        << (reason ? std::string(": ") + std::strerror(reason) : "") << "\n";
    // Only success is turned into 1. A command that already failed keeps its own status, so a
    // usage error stays 2.
    return status == 0 ? 1 : status;
}

}  // namespace sorvana::cli

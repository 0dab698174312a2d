/*
 * Turns the application's arguments into an AppOptions or a reason for refusing them.
 * parseAppOptions walks the arguments once, setting flags and storing raw strings, then runs the
 * checks that need the whole command line: the language, options that clash and options that need
 * --screenshot. After those it converts the size, the sidebar entry and the id lists, so a clash
 * is reported before a malformed size. The first failure ends the work with a text in the caller's
 * error string and no value.
 */
#include "ui/window/AppOptions.h"

#include <string_view>

#include "l10n/L10n.h"
#include "state/EntryText.h"

namespace sorvana::ui {

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to this file. The text does not go through tr, so it stays
// English whatever --lang says.
const char* const kAppUsage =
    "usage: sorvana [--root DIR] [--home DIR] [--lang it|en|de] [--demo] [--size WxH]\n"
    "               [--screenshot FILE [--entry ENTRY] [--select ID[,ID...]] [--mark ID[,ID...]]\n"
    "                [--sheet] [--search TEXT] [--settings]]\n"
    "\n"
    "  --root DIR         folder that stands for the Mac's / (default: $SORVANA_ROOT, else /)\n"
    "  --home DIR         the user's home folder (default: $HOME)\n"
    "  --lang L           texts in Italian, English or German for this run only\n"
    "  --demo             open the demo tree (built once in the cache folder)\n"
    "  --size WxH         open the window at this size, such as 1200x640\n"
    "  --screenshot FILE  render the window after the first scan into FILE (PNG) and quit\n"
    "  --entry ENTRY      the sidebar entry shown, spelled as sorvana-cli sidebar prints it\n"
    "  --select IDS       the products selected in the table, comma-separated ids\n"
    "  --mark IDS         the products ticked, comma-separated ids\n"
    "  --sheet            open the confirmation of trashing the selected products (or else the\n"
    "                     ticked ones) and show it over the window\n"
    "  --search TEXT      type TEXT into the search field\n"
    "  --settings         render the Settings window instead of the main window\n";

namespace {

std::string givenTwice(const std::string& name) {
    return fill(
        tr("{1} è indicato più di una volta", "{1} given more than once", "{1} wurde mehrmals angegeben"),
        {name});
}

// Splits at commas, dropping empty pieces and duplicates: "a,,b,a" gives {a, b}. Spaces stay part
// of an id, and an empty text gives an empty set.
std::set<std::string> splitIds(const std::string& text) {
    std::set<std::string> ids;
    std::size_t start = 0;
    // The bound includes text.size(); after the last piece end equals the size, so start becomes
    // size + 1 and the loop stops.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) ids.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return ids;
}

// "1200x640": two whole numbers a window can have, no sign, no spaces.
std::optional<std::pair<int, int>> parseSize(const std::string& text) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<int> {
        // Five digits keep value at 99999 at most, so the int cannot overflow before the range
        // check. Leading zeros pass: "00640" reads as 640.
        if (digits.empty() || digits.size() > 5) return std::nullopt;
        int value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value < 200 || value > 16384) return std::nullopt;
        return value;
    };
    const std::optional<int> w = number(std::string_view(text).substr(0, x));
    // The split is at the first x, so "1200x640x2" leaves "640x2" here and is refused. With x as
    // the last character, substr(x + 1) is a valid empty view, which number refuses too.
    const std::optional<int> h = number(std::string_view(text).substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

}  // namespace

std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    std::optional<std::string> entry, select, mark, size;
    struct Value {
        const char* name;
        std::optional<std::string>* field;
    };
    // Each row ties an option to the optional it fills, in o or in the locals above, which hold
    // raw text until the whole line has been read. An optional that already has a value also marks
    // its option as given.
    const Value values[] = {
        {"--root", &o.root}, {"--home", &o.home},   {"--lang", &o.lang}, {"--screenshot", &o.screenshot},
        {"--entry", &entry}, {"--select", &select}, {"--mark", &mark},   {"--search", &o.search},
        {"--size", &size}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--demo" || a == "--help" || a == "-h" || a == "--sheet" || a == "--settings") {
            // -h and --help share one flag, so giving both counts as a repeat. Help does not end
            // the parsing: a later unknown argument is still an error.
            bool& flag = a == "--demo"       ? o.demo
                         : a == "--sheet"    ? o.sheet
                         : a == "--settings" ? o.settings
                                             : o.help;
            // Assignment binds tighter than the comma, so error is filled first and std::nullopt
            // is what gets returned; the refusals below use the same form.
            if (flag) return error = givenTwice(a), std::nullopt;
            flag = true;
            continue;
        }
        bool known = false;
        for (const Value& v : values) {
            const std::string name = v.name;
            std::optional<std::string> value;
            if (a == name) {
                if (i + 1 >= args.size())
                    return error = fill(
                               tr("{1} richiede un valore", "{1} needs a value", "{1} braucht einen Wert"),
                               {name}),
                           std::nullopt;
                // The next argument is taken whatever it looks like: in "--root --demo" the root
                // becomes "--demo" and the demo flag stays unset.
                value = args[++i];
            } else if (a.rfind(name + "=", 0) == 0) {
                // "--root=" stores an empty string, which still counts as given.
                value = a.substr(name.size() + 1);
            } else {
                continue;
            }
            if (*v.field) return error = givenTwice(name), std::nullopt;
            *v.field = std::move(value);
            known = true;
            break;
        }
        if (!known)
            return error = fill(tr("argomento sconosciuto «{1}»", "unknown argument '{1}'",
                                   "unbekanntes Argument „{1}“"),
                                {a}),
                   std::nullopt;
    }
    if (o.lang && *o.lang != "it" && *o.lang != "en" && *o.lang != "de")
        return error =
                   fill(tr("--lang accetta it, en o de, non «{1}»", "--lang takes it, en or de, not '{1}'",
                           "--lang nimmt it, en oder de, nicht „{1}“"),
                        {*o.lang}),
               std::nullopt;
    if (o.demo && o.root)
        return error = tr("--demo e --root si escludono a vicenda", "--demo and --root exclude each other",
                          "--demo und --root schließen einander aus"),
               std::nullopt;
    // The raw optionals are tested, so even "--select=" without ids needs --screenshot.
    if ((entry || select || mark || o.sheet || o.search || o.settings) && !o.screenshot)
        return error = tr(
                   "--entry, --select, --mark, --sheet, --search e --settings valgono solo con --screenshot",
                   "--entry, --select, --mark, --sheet, --search and --settings belong to --screenshot",
                   "--entry, --select, --mark, --sheet, --search und --settings gehören zu --screenshot"),
               std::nullopt;
    if (size) {
        o.size = parseSize(*size);
        if (!o.size)
            return error = fill(tr("--size vuole LARGHEZZAxALTEZZA, come 1200x640, non «{1}»",
                                   "--size takes WIDTHxHEIGHT, such as 1200x640, not '{1}'",
                                   "--size nimmt BREITExHÖHE wie 1200x640, nicht „{1}“"),
                                {*size}),
                   std::nullopt;
    }
    if (entry) {
        // The parser gets the same error string and this branch adds no text of its own, so the
        // reason has to come from there.
        o.entry = EntryText::parse(*entry, error);
        if (!o.entry) return std::nullopt;
    }
    if (select) o.select = splitIds(*select);
    if (mark) o.mark = splitIds(*mark);
    return o;
}

}  // namespace sorvana::ui

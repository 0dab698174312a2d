#include "ui/window/AppOptions.h"

#include "state/EntryText.h"

namespace sorvana::ui {

const char* const kAppUsage =
    "usage: sorvana [--root DIR] [--home DIR] [--lang it|en|de] [--demo]\n"
    "               [--screenshot FILE [--entry ENTRY] [--select ID[,ID...]] [--mark ID[,ID...]]\n"
    "                [--sheet]]\n"
    "\n"
    "  --root DIR         folder that stands for the Mac's / (default: $SORVANA_ROOT, else /)\n"
    "  --home DIR         the user's home folder (default: $HOME)\n"
    "  --lang L           texts in Italian, English or German for this run only\n"
    "  --demo             open the demo tree (built once in the cache folder)\n"
    "  --screenshot FILE  render the window after the first scan into FILE (PNG) and quit\n"
    "  --entry ENTRY      the sidebar entry shown, spelled as sorvana-cli sidebar prints it\n"
    "  --select IDS       the products selected in the table, comma-separated ids\n"
    "  --mark IDS         the products ticked, comma-separated ids\n"
    "  --sheet            open the confirmation of trashing the selected products (or else the\n"
    "                     ticked ones) and show it over the window\n";

namespace {

std::set<std::string> splitIds(const std::string& text) {
    std::set<std::string> ids;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) ids.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return ids;
}

}  // namespace

std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    std::optional<std::string> entry, select, mark;
    struct Value {
        const char* name;
        std::optional<std::string>* field;
    };
    const Value values[] = {
        {"--root", &o.root}, {"--home", &o.home},   {"--lang", &o.lang}, {"--screenshot", &o.screenshot},
        {"--entry", &entry}, {"--select", &select}, {"--mark", &mark}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--demo" || a == "--help" || a == "-h" || a == "--sheet") {
            bool& flag = a == "--demo" ? o.demo : a == "--sheet" ? o.sheet : o.help;
            if (flag) return error = a + " given more than once", std::nullopt;
            flag = true;
            continue;
        }
        bool known = false;
        for (const Value& v : values) {
            const std::string name = v.name;
            std::optional<std::string> value;
            if (a == name) {
                if (i + 1 >= args.size()) return error = name + " needs a value", std::nullopt;
                value = args[++i];
            } else if (a.rfind(name + "=", 0) == 0) {
                value = a.substr(name.size() + 1);
            } else {
                continue;
            }
            if (*v.field) return error = name + " given more than once", std::nullopt;
            *v.field = std::move(value);
            known = true;
            break;
        }
        if (!known) return error = "unknown argument '" + a + "'", std::nullopt;
    }
    if (o.lang && *o.lang != "it" && *o.lang != "en" && *o.lang != "de")
        return error = "--lang takes it, en or de, not '" + *o.lang + "'", std::nullopt;
    if (o.demo && o.root) return error = "--demo and --root exclude each other", std::nullopt;
    if ((entry || select || mark || o.sheet) && !o.screenshot)
        return error = "--entry, --select, --mark and --sheet belong to --screenshot", std::nullopt;
    if (entry) {
        o.entry = EntryText::parse(*entry, error);
        if (!o.entry) return std::nullopt;
    }
    if (select) o.select = splitIds(*select);
    if (mark) o.mark = splitIds(*mark);
    return o;
}

}  // namespace sorvana::ui

/*
 * Turns the inventory into semicolon-separated text and passes it to a writer the caller supplies.
 * writeText alone decides the row order and the line breaks: text gathers its pieces into one
 * string for exportTo, while exportStreaming lets the writer take them as they are made. Both
 * exports ask for the destination before they format a row, so a cancelled choice costs nothing. A
 * failed write becomes a report, and no state is kept between calls.
 */
#include "state/CsvExport.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "l10n/FailureText.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "state/Sidebar.h"

namespace sorvana::CsvExport {

// The ten titles stand in the same order in every language and match the values in line() one for
// one; a column added or moved here must change there too.
std::string header() {
    return tr("Nome;Produttore;Tipo;Formato;Versione;Architetture;Ambito;Stato;Dimensione (MB);Percorso",
              "Name;Maker;Type;Format;Version;Architectures;Scope;State;Size (MB);Path",
              "Name;Hersteller;Typ;Format;Version;Architekturen;Bereich;Status;Größe (MB);Pfad");
}

std::string cell(std::string_view value) {
    // Names, versions and paths come from the disk: one that a spreadsheet would take for a
    // formula could run a command on the machine that opens the file.
    const bool formula =
        !value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
    // A carriage return splits the row in spreadsheet programs as a line feed does.
    const bool quote = formula || value.find_first_of(";\"\n\r") != std::string_view::npos;
    if (!quote) return std::string(value);
    // =1+1 becomes "'=1+1" with the double quotes included, and a"b, which starts no formula,
    // becomes "a""b".
    std::string out = formula ? "\"'" : "\"";
    // Four extra bytes hold the outer quotes, the apostrophe and one doubled quote; with more
    // quotes inside, the string simply grows.
    out.reserve(value.size() + 4);
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string sizeText(std::int64_t bytes) {
    // to_chars, unlike printf, never follows the process locale's decimal separator.
    char buffer[64];
    // 1572864 bytes divided by 1048576 gives 1.5. Even the largest 64-bit size needs fewer than 20
    // characters in this form, so the buffer has room to spare.
    const auto [end, error] = std::to_chars(
        buffer, buffer + sizeof buffer, static_cast<double>(bytes) / 1048576.0, std::chars_format::fixed, 1);
    if (error != std::errc()) return {};
    std::string text(buffer, end);
    // Fixed notation has one point and no thousands separators, so replacing every point changes
    // the decimal separator only.
    if (L10n::current() != "en") std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string line(const PluginProduct& product, const PluginBundle& bundle) {
    const std::string values[] = {
        product.name,
        product.vendor,
        PluginKinds::singular(product.kind()),
        PluginFormats::rawValue(bundle.format),
        bundle.version.value_or(""),
        bundle.archLabel(),
        PluginScopes::title(bundle.scope),
        bundle.isDisabled ? tr(phrase::disabled) : tr(phrase::active),
        sizeText(bundle.size),
        bundle.url,
    };
    std::string out;
    for (const std::string& v : values) {
        // The loop variable is a reference, so its address equals the array's start for the first
        // value alone; looping over copies would break this test.
        if (&v != values) out += ';';
        out += cell(v);
    }
    return out;
}

void writeText(const std::vector<PluginProduct>& products, const std::function<bool(std::string_view)>& put) {
    const std::vector<std::size_t> order =
        Sidebar::rowIndices(products, SidebarItem::all(), {}, {{SortField::name, true}});
    // The header goes out without a line feed because each row brings its own in front. An empty
    // inventory therefore gives the mark and the titles only.
    if (!put(std::string(kByteOrderMark) + header())) return;
    std::string row;
    for (std::size_t i : order)
        for (const PluginBundle& b : products[i].bundles) {
            // Assigning, not appending, drops the previous row from the reused string.
            row = '\n';
            row += line(products[i], b);
            if (!put(row)) return;
        }
}

std::string text(const std::vector<PluginProduct>& products) {
    std::string out;
    writeText(products, [&](std::string_view piece) {
        out += piece;
        return true;
    });
    return out;
}

std::string proposedFileName(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return std::string("Plugin ") + date + ".csv";
}

OpReport failureReport(const std::string& path, const Failure& failure) {
    Failure f = failure;
    // A file that appeared at the chosen name is named as such; anything else is a failed write.
    if (f.kind != FailureKind::alreadyExists) f.kind = FailureKind::cannotWrite;
    // The message then names the destination the user chose, whatever subject the writer had set.
    f.subject = path;
    return OpReport({}, {OpFailure(tr("Esportazione CSV", "CSV export", "CSV-Export"), failureText(f))}, {});
}

std::optional<OpReport> exportTo(const std::vector<PluginProduct>& products, const ChooseFile& choose,
                                 const WriteFile& write, std::chrono::system_clock::time_point now) {
    const std::optional<std::string> path = choose(proposedFileName(now));
    // Cancelled and written both answer no value, so a caller can't tell them apart from the
    // result.
    if (!path || path->empty()) return std::nullopt;
    const Outcome<void> written = write(*path, text(products));
    if (written) return std::nullopt;
    return failureReport(*path, written.failure());
}

std::optional<OpReport> exportStreaming(const std::vector<PluginProduct>& products, const ChooseFile& choose,
                                        const WriteStream& write, std::chrono::system_clock::time_point now) {
    const std::optional<std::string> path = choose(proposedFileName(now));
    if (!path || path->empty()) return std::nullopt;
    // The source borrows the products and must be run before the writer returns, not kept for
    // later.
    const Outcome<void> written =
        write(*path, [&](const std::function<bool(std::string_view)>& put) { writeText(products, put); });
    if (written) return std::nullopt;
    return failureReport(*path, written.failure());
}

}  // namespace sorvana::CsvExport

// The download troubles as the window draws them: the sidebar's new rows with their symbols, and
// the orange shield of a quarantined product in the table's name cell with its help.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>

#include "UiSupport.h"
#include "ui/common/Symbols.h"
#include "ui/sidebar/SidebarList.h"
#include "ui/table/NameCellDelegate.h"

namespace sorvana {
namespace {

// Renders the symbol at 16 in black and looks for one pixel with alpha above zero. A null pixmap
// gives a null image of height 0, so the loops never run and the answer is false, the same as for
// a fully transparent one.
bool drawsSomething(const std::string& symbol) {
    const QImage image = ui::symbolPixmap(symbol, 16, QColor(Qt::black)).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

// Only the first bundle takes the flags; the au bundle stays as the helper makes it. A product
// with one flagged bundle out of two must therefore already count as quarantined or damaged.
PluginProduct productOf(bool quarantined, bool damaged) {
    PluginProduct p;
    p.id = p.name = "Fresh";
    p.vendor = "Acme";
    PluginBundle b = test::Bundle("Fresh", "Acme");
    b.isQuarantined = quarantined;
    b.isDamaged = damaged;
    p.bundles = {b, test::Bundle("Fresh", "Acme", PluginFormat::au)};
    return p;
}

TEST(DownloadTroublesView, SidebarRowsHaveSymbolsThatDraw) {
    test::widgetsApplication();
    L10n::useLanguage("en");
    const auto list = ui::sidebarList({productOf(true, false)});
    const std::vector<std::string> known = ui::symbolNames();
    std::vector<std::string> titles;
    for (const auto& row : list[0].rows) {
        // Joins title and badge so one comparison covers wording, order and counts. A badge of "1"
        // gives "Quarantined 1", while an empty badge leaves the bare title.
        titles.push_back(row.title + (row.badge.empty() ? "" : " " + row.badge));
        EXPECT_NE(std::find(known.begin(), known.end(), row.symbol), known.end()) << row.title;
        EXPECT_TRUE(drawsSomething(row.symbol)) << row.symbol;
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"All plugins 1", "Disabled", "Redundant VST2", "Intel only",
                                                "Damaged", "Quarantined 1", "Won't load on Apple Silicon",
                                                "Mixed versions", "Leftovers and orphans"}));
}

TEST(DownloadTroublesView, NameCellShowsAShieldForAQuarantinedProduct) {
    test::widgetsApplication();
    const QRectF cell(0, 0, 400, 24);
    const QFont font;
    auto states = [&](const PluginProduct& p) {
        std::vector<ui::NameCellPart> parts = ui::nameCellLayout(p, cell, font);
        // Needs at least two parts in the layout, in this order. What remains is the state symbols
        // alone, so a healthy product gives an empty list.
        parts.erase(parts.begin(), parts.begin() + 2);  // the kind's symbol and the name
        return parts;
    };
    L10n::useLanguage("en");
    EXPECT_TRUE(states(productOf(false, false)).empty());
    const auto both = states(productOf(true, true));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(both[1].symbol, "exclamationmark.shield.fill");
    // Strictly greater, so the shield starts past the triangle's right edge and the two cannot
    // overlap.
    EXPECT_GT(both[1].box.left(), both[0].box.right());
    EXPECT_TRUE(drawsSomething(both[1].symbol));

    const struct {
        const char* lang;
        const char* help;
    } rows[] = {
        {"en", "This plugin still carries the download mark, so macOS may block it"},
        {"it", "Questo plugin porta ancora il contrassegno del download, quindi macOS potrebbe bloccarlo"},
        {"de", "Dieses Plug-in trägt noch die Download-Markierung, daher blockiert macOS es"},
    };
    // The quarantined entry's own explanation, why and what to do, in each language.
    for (const auto& row : rows) {
        // Set before the layout is made, because the help text is taken from the parts that layout
        // returns.
        L10n::useLanguage(row.lang);
        const auto parts = states(productOf(true, false));
        ASSERT_EQ(parts.size(), 1u);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // check and the help may go on after the quoted words.
        EXPECT_EQ(parts[0].help.toStdString().rfind(row.help, 0), 0u) << parts[0].help.toStdString();
    }
    L10n::useLanguage("en");
}

}  // namespace
}  // namespace sorvana

// Paths in the window as the Mac shows them, cut at the front so the end that tells two places
// apart stays in sight, with the physical path kept for the tooltip and for revealing.
#include <QSignalSpy>

#include "UiSupport.h"
#include "ui/common/Controls.h"
#include "ui/common/ShownPath.h"
#include "ui/detail/BundleRow.h"
#include "ui/detail/DetailControls.h"

namespace sorvana {
namespace {

class ShownPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startWidgetsInEnglish();
        metrics.emplace(QApplication::font());  // the application's font exists only from here on
    }
    std::optional<QFontMetrics> metrics;
};

TEST_F(ShownPathTest, ALongPathKeepsItsLeadAndItsEnd) {
    const QString lead = QStringLiteral("Presets · ");
    const QString path = QStringLiteral("~/Library/Audio/Presets/Nordwave Instruments/Frost Pad Collection");
    const int whole = metrics->horizontalAdvance(lead + path);
    const struct {
        const char* name;
        int width;
        bool startsWithLead;
        const char* endsWith;
    } rows[] = {
        {"room for all", whole, true, "Frost Pad Collection"},
        {"a little short", whole - metrics->horizontalAdvance(QStringLiteral("Library/Audio")), true,
         "Frost Pad Collection"},
        {"the lead and a few letters", metrics->horizontalAdvance(lead + QStringLiteral("…/Collection")),
         true, "Collection"},
        {"not even the lead", metrics->horizontalAdvance(QStringLiteral("Pre")), false, "…"},
    };
    for (const auto& r : rows) {
        const QString shown = ui::fittedPath(lead, path, *metrics, r.width);
        EXPECT_LE(metrics->horizontalAdvance(shown), r.width) << r.name;
        EXPECT_EQ(shown.startsWith(lead), r.startsWithLead) << r.name << ": " << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QString::fromUtf8(r.endsWith))) << r.name << ": " << shown.toStdString();
    }
}

// Two copies of one plug-in, one for the user and one for the Mac: their rows read "~/Library/…"
// and "/Library/…", and a narrow row still shows which format folder each is in.
TEST_F(ShownPathTest, BundleRowsShowTheMacsPathAndRevealTheRealOne) {
    test::TempRoot tmp;
    PluginBundle user;
    user.name = "Frost";
    user.format = PluginFormat::vst3;
    user.url = tmp.user("Library/Audio/Plug-Ins/VST3/Frost.vst3");
    PluginBundle system = user;
    system.url = tmp.sys("/Library/Audio/Plug-Ins/Components/Frost.component");
    system.format = PluginFormat::au;

    ui::BundleRow userRow(user, true);
    ui::BundleRow systemRow(system, true);
    EXPECT_EQ(userRow.folder(), QStringLiteral("~/Library/Audio/Plug-Ins/VST3"));
    EXPECT_EQ(systemRow.folder(), QStringLiteral("/Library/Audio/Plug-Ins/Components"));

    auto* label = userRow.findChild<ui::ElidedLabel*>();
    ASSERT_NE(label, nullptr);
    userRow.resize(260, userRow.sizeHint().height());
    userRow.show();
    QApplication::processEvents();
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("VST3"))) << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), QString::fromStdString(tmp.user("Library/Audio/Plug-Ins/VST3")));

    QSignalSpy revealed(&userRow, &ui::BundleRow::revealRequested);
    userRow.revealButton()->click();
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed.at(0).at(0).toString(), QString::fromStdString(user.url));
}

}  // namespace
}  // namespace sorvana

// The application's command line, its screenshot mode run once for real, the symbols and badges.
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <filesystem>

#include "UiSupport.h"
#include "demo/TreeBuilder.h"
#include "l10n/L10n.h"
#include "ui/common/Badges.h"
#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/window/AppOptions.h"

namespace sorvana {
namespace {

// The parser answers with a value that tests false on refusal and leaves its reason in error. The
// asserts on named results print that reason and stop the test before an empty result is read.
TEST(AppOptionsTest, ReadsTheCommandLineAndRefusesWhatItCannotUse) {
    std::string error;
    // Values may follow an option as the next argument or after an equals sign. Inside the quoted
    // maker name a doubled quote stands for one, so the name becomes Acme "Pro" Audio, and the
    // empty item in a,b,,c is dropped, which leaves three ids.
    auto o = ui::parseAppOptions({"--demo", "--lang", "de", "--screenshot", "/tmp/x.png", "--entry",
                                  "vendor:\"Acme \"\"Pro\"\" Audio\"", "--select=a,b,,c"},
                                 error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->demo);
    EXPECT_EQ(o->lang, "de");
    EXPECT_EQ(o->screenshot, "/tmp/x.png");
    EXPECT_EQ(o->entry, SidebarItem::vendor("Acme \"Pro\" Audio"));
    EXPECT_EQ(o->select, (std::set<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(o->mark.empty());
    EXPECT_FALSE(o->sheet);
    auto sheet = ui::parseAppOptions({"--screenshot", "f", "--mark", "a,b", "--sheet"}, error);
    ASSERT_TRUE(sheet) << error;
    EXPECT_EQ(sheet->mark, (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(sheet->sheet);
    // Asserted first because the next check dereferences the result of the same call without
    // looking at it.
    ASSERT_TRUE(ui::parseAppOptions({"--screenshot", "f", "--entry", "format:clap"}, error));
    EXPECT_EQ(ui::parseAppOptions({"--screenshot", "f", "--entry", "format:clap"}, error)->entry,
              SidebarItem::format(PluginFormat::clap));
    // The size stands without a screenshot, unlike --search, --mark and --sheet, which the table
    // below shows refused when given alone.
    EXPECT_EQ(ui::parseAppOptions({"--size", "1200x640"}, error)->size, (std::pair{1200, 640}));

    auto sized = ui::parseAppOptions({"--screenshot", "f", "--size", "1200x640", "--search=glass"}, error);
    ASSERT_TRUE(sized) << error;
    EXPECT_EQ(sized->size, (std::pair{1200, 640}));
    EXPECT_EQ(sized->search, "glass");

    // Near misses of the accepted forms. 1200x has no height, 12x6 and 0x640 have the right shape
    // but are still refused, and --demo is fine once but not twice or next to --root.
    const std::vector<std::vector<std::string>> refused = {
        {"--screenshot", "f", "--size", "1200"},
        {"--screenshot", "f", "--size", "1200x"},
        {"--screenshot", "f", "--size", "-1200x640"},
        {"--screenshot", "f", "--size", "12x6"},
        {"--screenshot", "f", "--size", "1200 x640"},
        {"--search", "x"},
        {"--lang", "fr"},
        {"--demo", "--root", "/"},
        {"--entry", "all"},
        {"--screenshot", "f", "--entry", "kind:drums"},
        {"--root"},
        {"--bogus"},
        {"--demo", "--demo"},
        {"--sheet"},
        {"--mark", "a"},
        {"--screenshot", "f", "--sheet", "--sheet"},
        {"--size", "0x640"},
    };
    for (const auto& args : refused) {
        // Cleared for each row, otherwise the message of the row before would satisfy the check
        // that a refusal gives a reason.
        error.clear();
        EXPECT_FALSE(ui::parseAppOptions(args, error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
    }
}

TEST(AppOptionsTest, ErrorsSpeakTheCurrentLanguage) {
    // The language is the one set by useLanguage before the call, not one asked for in the
    // arguments: the row with --lang fr is answered in German.
    const struct {
        const char* language;
        std::vector<std::string> args;
        const char* error;
    } rows[] = {
        {"it", {"--root"}, "--root richiede un valore"},
        {"de", {"--demo", "--demo"}, "--demo wurde mehrmals angegeben"},
        {"de", {"--lang", "fr"}, "--lang nimmt it, en oder de, nicht \u201Efr\u201C"},
        {"it", {"--bogus"}, "argomento sconosciuto \u00AB--bogus\u00BB"},
        {"en", {"--demo", "--root", "/"}, "--demo and --root exclude each other"},
    };
    for (const auto& r : rows) {
        L10n::useLanguage(r.language);
        std::string error;
        EXPECT_FALSE(ui::parseAppOptions(r.args, error));
        EXPECT_EQ(error, r.error) << r.language;
    }
    // The language outlives the test, so English is put back for tests that compare English text.
    // The loop uses EXPECT, so a mismatch cannot return before this line.
    L10n::useLanguage("en");
}

// Starts the real executable as a child process on a small tree in a temporary folder, then judges
// it from outside by its exit code and the picture it wrote.
TEST(ScreenshotTest, RendersTheWindowOfASmallTreeAndQuits) {
    test::widgetsApplication();
    test::TempRoot tmp;
    demo::TreeBuilder builder(tmp.root() + "/mac");
    builder.createPluginFolders();
    demo::BundleRecipe recipe;
    recipe.name = "Tiny Synth";
    recipe.format = demo::Format::vst3;
    recipe.scope = demo::Scope::user;
    recipe.version = "1.2";
    builder.addBundle(recipe);
    const std::string png = tmp.root() + "/shot.png";

    QProcess app;
    // Sends the child's error output to the test's own, so a failed start-up can be read in the
    // test log.
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The path macro must expand to a string literal, since QStringLiteral takes nothing else. The
    // product named Tiny Synth is selected by the id tinysynth.
    app.start(QStringLiteral(SORVANA_APP_PATH),
              {QStringLiteral("--root"), QString::fromStdString(builder.root()), QStringLiteral("--home"),
               QString::fromStdString(builder.home()), QStringLiteral("--lang"), QStringLiteral("it"),
               QStringLiteral("--screenshot"), QString::fromStdString(png), QStringLiteral("--entry"),
               QStringLiteral("format:VST3"), QStringLiteral("--select"), QStringLiteral("tinysynth")});
    // Also false when the program could not be started; the exit values below mean something only
    // once it has ended.
    ASSERT_TRUE(app.waitForFinished(60000));
    // Checked apart from the exit code, which is not valid after a crash.
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    // Lower bounds, so a picture with more pixels, as from a scaled display, passes as well.
    EXPECT_GE(image.width(), 1200);
    EXPECT_GE(image.height(), 640);

    // An entry that cannot be parsed must end the program with code 2. The picture of the first
    // run is still at this path, so only the exit code tells the runs apart.
    QProcess wrong;
    wrong.start(QStringLiteral(SORVANA_APP_PATH),
                {QStringLiteral("--screenshot"), QString::fromStdString(png), QStringLiteral("--entry"),
                 QStringLiteral("nowhere")});
    ASSERT_TRUE(wrong.waitForFinished(60000));
    EXPECT_EQ(wrong.exitCode(), 2);
}

// How much of the image is not transparent.
int inked(const QImage& image) {
    // Pixels with an alpha of 40 or less out of 255 do not count, which leaves out the faintest
    // edges. The comparison adds 1 or 0.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 40;
    return n;
}

TEST(SymbolsTest, EverySymbolDrawsInItsTint) {
    test::widgetsApplication();
    for (const std::string& name : ui::symbolNames()) {
        // A pixmap needs the application object made above. ARGB32 keeps colours unmultiplied by
        // alpha, so a half-transparent red still reads as red.
        const QImage image =
            ui::symbolPixmap(name, 16, QColor(Qt::red)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_GT(inked(image), 8) << name << ": nothing drawn (is the icon theme installed?)";
        // Only nearly opaque pixels are compared with the tint, as rounding can shift the colour
        // of faint ones. A wrong pixel ends the whole test instead of failing once for each pixel.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 200) {
                    ASSERT_EQ(qRed(image.pixel(x, y)), 255) << name;
                    ASSERT_EQ(qGreen(image.pixel(x, y)), 0) << name;
                }
    }
    EXPECT_EQ(inked(ui::symbolPixmap("no.such.symbol", 16, QColor(Qt::red)).toImage()), 0);
}

TEST(BadgesTest, ADisabledFormatIsFadedAndStruckThrough) {
    test::widgetsApplication();
    // The badge is painted on opaque white, so its translucent fill shows up as a lighter or
    // darker colour that can be measured.
    auto draw = [](bool dimmed) {
        QImage image(60, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        ui::paintFormatBadge(p, QPointF(2, 2), PluginFormat::vst3, dimmed, QApplication::font(),
                             QApplication::palette());
        return image;
    };
    const QImage normal = draw(false), dimmed = draw(true);
    // The corner of the badge holds only its fill: blue at 18 %, or at 6 % when dimmed.
    const QColor fillNormal = normal.pixelColor(4, 6), fillDimmed = dimmed.pixelColor(4, 6);
    EXPECT_LT(fillNormal.red(), fillDimmed.red());
    // Over white, a blue without red leaves 255 × 0.82 ≈ 209 of red, and 255 × 0.94 ≈ 240 when
    // dimmed. With a tolerance of 6 the two ranges do not meet.
    EXPECT_NEAR(fillNormal.red(), 255 * 0.82, 6);
    EXPECT_NEAR(fillDimmed.red(), 255 * 0.94, 6);
    // The stroke crosses the text's middle row only when dimmed.
    const int mid =
        2 + static_cast<int>(ui::formatBadgeSize(PluginFormat::vst3, QApplication::font()).height() / 2);
    // Length of the longest unbroken run of dark pixels in one row. A light pixel sets the run
    // back to 0, so dark, dark, light, dark gives 2.
    auto darkRun = [](const QImage& image, int y) {
        int longest = 0, run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = image.pixelColor(x, y).lightness() < 200 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    };
    int strikeNormal = 0, strikeDimmed = 0;
    // Five rows around the middle are searched, so rounding the half height does not make the test
    // miss the stroke. The middle includes the 2 pixels by which the badge is set down from the
    // top.
    for (int y = mid - 2; y <= mid + 2; ++y) {
        strikeNormal = std::max(strikeNormal, darkRun(normal, y));
        strikeDimmed = std::max(strikeDimmed, darkRun(dimmed, y));
    }
    // Letters alone also give dark runs, so the stroke must be longer than 15 pixels and longer
    // than anything in the normal badge.
    EXPECT_GT(strikeDimmed, 15);
    EXPECT_LT(strikeNormal, strikeDimmed);
}

}  // namespace
}  // namespace sorvana

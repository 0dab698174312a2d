#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/Receipts.h"
#include "related/Receipts.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using Strings = std::vector<std::string>;

TEST(ReceiptBundles, ListedPathsCutAtTheirBundle) {
    test::TempRoot t;
    const std::string vst3 = t.sys("/Library/Audio/Plug-Ins/VST3");
    const struct {
        const char* name;
        Strings files;
        Strings bundles;
    } rows[] = {
        {"the bundle folder and a file inside it count once",
         {vst3 + "/A.vst3", vst3 + "/A.vst3/Contents/Info.plist"},
         {vst3 + "/A.vst3"}},
        {"only a file inside, extension in capitals",
         {t.sys("/Library/Audio/Plug-Ins/Components/B.COMPONENT/Contents/Info.plist")},
         {t.sys("/Library/Audio/Plug-Ins/Components/B.COMPONENT")}},
        {"a bundle inside a bundle names the outer one",
         {vst3 + "/Maker/C.vst3/Contents/PlugIns/Inner.vst3/x"},
         {vst3 + "/Maker/C.vst3"}},
        {"the extension must end the piece",
         {t.sys("/Library/Audio/Plug-Ins/VST/D.vstx/Contents/x"),
          t.sys("/Library/Audio/Plug-Ins/VST/E.vst/x")},
         {t.sys("/Library/Audio/Plug-Ins/VST/E.vst")}},
        {"user and AAX folders",
         {t.user("Library/Audio/Plug-Ins/CLAP/F.clap/Contents/MacOS/F"),
          t.sys("/Library/Application Support/Avid/Audio/Plug-Ins/G.aaxplugin/Contents/Info.plist")},
         {t.user("Library/Audio/Plug-Ins/CLAP/F.clap"),
          t.sys("/Library/Application Support/Avid/Audio/Plug-Ins/G.aaxplugin")}},
        {"outside plug-in folders nothing is a bundle",
         {t.sys("/Library/Audio/Presets/H.vst3/x"), vst3, t.sys("/Library"), "/", ""},
         {}},
    };
    // The vectors are compared in order and with repeats, so A.vst3, reached by two input paths,
    // must come back once.
    for (const auto& row : rows) EXPECT_EQ(Receipts::bundlesOf(row.files), row.bundles) << row.name;
}

TEST(ReceiptBundles, LocationsAddTheDisabledCounterpart) {
    test::TempRoot t;
    ASSERT_TRUE(demo::installPkgutilStandIn(t.root()));
    // The second file climbs out of the package location:
    // Library/Audio/Plug-Ins/VST3/../../Presets/Fx/a.preset is Library/Audio/Presets/Fx/a.preset,
    // outside the plug-in folders, so it must add no bundle.
    ASSERT_TRUE(demo::writeReceipt(t.root(), {"com.fx",
                                              "1",
                                              "Library/Audio/Plug-Ins/VST3",
                                              {"Fx.vst3/Contents/Info.plist", "../../Presets/Fx/a.preset"}}));
    // The receipt names only the enabled path; the disabled one is derived from it and follows it
    // in the result.
    EXPECT_EQ(Receipts::bundleLocations("com.fx"),
              (Strings{t.sys("/Library/Audio/Plug-Ins/VST3/Fx.vst3"),
                       t.sys("/Library/Audio/Plug-Ins Disabled/VST3/Fx.vst3")}));
    EXPECT_TRUE(Receipts::bundleLocations("com.missing").empty());
}

}  // namespace
}  // namespace sorvana

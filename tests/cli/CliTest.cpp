#include "cli/Cli.h"

#include "demo/TreeBuilder.h"
#include "l10n/L10n.h"
#include "platform/Json5.h"
#include "platform/Process.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sstream>

namespace sorvana {
namespace {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun runCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = cli::run(args, out, err);
    return {status, out.str(), err.str()};
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::useLanguage("en");
        demo::BundleSpec synth;
        synth.format = demo::Format::au;
        synth.name = "Big Synth";
        synth.bundleID = "com.acme.bigsynth";
        synth.version = "1.2";
        synth.auComponentName = "Acme: Big Synth";
        synth.auType = "aumu";
        synth.archs = {demo::Arch::x86_64};
        builder.addBundle(synth);
        demo::BundleSpec fx;
        fx.format = demo::Format::vst3;
        fx.scope = demo::Scope::user;
        fx.disabled = true;
        fx.subfolder = "Acme";
        fx.name = "Echo \"Quoted\"";
        fx.damage = demo::Damage::noInfoPlist;
        builder.addBundle(fx);
    }
    void TearDown() override { L10n::useLanguage("en"); }

    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
};

TEST_F(CliTest, BundlesAsJsonCarryRecordFields) {
    auto r = runCli({"--root", tmp.root(), "--home", tmp.home(), "bundles", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto json = platform::parseJson5(r.out);
    ASSERT_TRUE(json && json->array()) << r.out;
    const auto& list = *json->array();
    ASSERT_EQ(list.size(), 2u);

    const auto& au = list[0];
    EXPECT_EQ(*au.find("url")->string(), tmp.sys("/Library/Audio/Plug-Ins/Components/Big Synth.component"));
    EXPECT_EQ(*au.find("format")->string(), "au");
    EXPECT_EQ(*au.find("scope")->string(), "system");
    EXPECT_EQ(*au.find("kind")->string(), "instrument");
    EXPECT_EQ(*au.find("vendorAU")->string(), "Acme");
    EXPECT_EQ(*au.find("archLabel")->string(), "Intel only");
    EXPECT_EQ(*au.find("isIntelOnly")->boolean(), true);
    ASSERT_TRUE(au.find("archs")->array());
    EXPECT_EQ(*au.find("archs")->array()->at(0).string(), "x86_64");
    const std::string modified = *au.find("modified")->string();
    EXPECT_EQ(modified.size(), 20u) << modified;  // 2026-12-16T06:26:50Z
    EXPECT_EQ(modified[10], 'T');

    const auto& fx = list[1];
    EXPECT_EQ(*fx.find("name")->string(), "Echo \"Quoted\"");
    EXPECT_EQ(*fx.find("relativePath")->string(), "Acme/Echo \"Quoted\".vst3");
    EXPECT_TRUE(*fx.find("isDisabled")->boolean());
    EXPECT_TRUE(*fx.find("isDamaged")->boolean());
    EXPECT_TRUE(fx.find("bundleID")->isNull());
}

TEST_F(CliTest, HumanTableFollowsLanguageForOneRun) {
    auto de = runCli({"--root", tmp.root(), "--home", tmp.home(), "--lang", "de", "bundles"});
    ASSERT_EQ(de.status, 0) << de.err;
    EXPECT_NE(de.out.find("Hersteller"), std::string::npos);
    EXPECT_NE(de.out.find("Nur Intel"), std::string::npos);
    EXPECT_NE(de.out.find("2 Bundles"), std::string::npos);
    // Columns line up: the header and every row start the second column at the same place.
    std::istringstream lines(de.out);
    std::string header, rule;
    std::getline(lines, header);
    std::getline(lines, rule);
    EXPECT_EQ(rule.find("  "), header.find("Format") - 2);
}

TEST_F(CliTest, ProductsSortedWithDerivedValues) {
    for (const char* name : {"alpha 10", "Alpha 2", "beta"}) {
        demo::BundleSpec s;
        s.format = demo::Format::vst2;
        s.name = name;
        s.archs = {demo::Arch::arm64};
        builder.addBundle(s);
        s.format = demo::Format::clap;
        builder.addBundle(s);
    }
    auto r = runCli({"--root", tmp.root(), "--home", tmp.home(), "products", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto json = platform::parseJson5(r.out);
    ASSERT_TRUE(json && json->array());
    std::vector<std::string> names;
    for (const auto& p : *json->array()) names.push_back(*p.find("name")->string());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha 2", "alpha 10", "beta", "Big Synth", "Echo \"Quoted\""}));

    const auto& alpha = json->array()->at(0);
    EXPECT_EQ(*alpha.find("id")->string(), "alpha2");
    EXPECT_EQ(*alpha.find("formatsLabel")->string(), "CLAP \u00B7 VST2");
    EXPECT_EQ(*alpha.find("hasRedundantVST2")->boolean(), true);
    EXPECT_EQ(*alpha.find("archLabel")->string(), "Apple Silicon");
    EXPECT_EQ(alpha.find("bundles")->array()->size(), 2u);
    EXPECT_EQ(*alpha.find("bundles")->array()->at(0).string(),
              tmp.sys("/Library/Audio/Plug-Ins/CLAP/Alpha 2.clap"));
    const auto& echo = json->array()->at(4);
    EXPECT_TRUE(*echo.find("allDisabled")->boolean());
    EXPECT_TRUE(*echo.find("isDamaged")->boolean());
    EXPECT_EQ(*echo.find("vendor")->string(), "Unknown");
    EXPECT_EQ(*json->array()->at(3).find("kind")->string(), "instrument");
}

TEST_F(CliTest, LinksOfOneProduct) {
    tmp.mkdirs(tmp.user("Library/Application Support/Acme/Big Synth"));
    tmp.write(tmp.user("Library/Preferences/com.acme.bigsynth.plist"), std::string(5000, 'p'));
    auto r = runCli({"--root", tmp.root(), "--home", tmp.home(), "links", "bigsynth", "--json", "--sizes"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto json = platform::parseJson5(r.out);
    ASSERT_TRUE(json && json->object()) << r.out;
    const auto& items = *json->find("items")->array();
    ASSERT_EQ(items.size(), 3u) << r.out;
    EXPECT_EQ(*items[0].find("path")->string(), tmp.user("Library/Preferences/com.acme.bigsynth.plist"));
    EXPECT_EQ(*items[0].find("match")->string(), "product");
    EXPECT_EQ(*items[0].find("category")->string(), "preferences");
    EXPECT_EQ(*items[0].find("size")->number(), 8192.0);
    EXPECT_FALSE(*items[0].find("requiresAdmin")->boolean());
    EXPECT_EQ(*items[2].find("path")->string(), tmp.user("Library/Application Support/Acme"));
    EXPECT_EQ(*items[2].find("match")->string(), "vendor");
    EXPECT_TRUE(json->find("receipts")->array()->empty());

    auto missing = runCli({"--root", tmp.root(), "--home", tmp.home(), "links", "nothing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no product with the id 'nothing'"), std::string::npos);
}

TEST_F(CliTest, DawsAreListedFromTheRunningApplications) {
    auto json = runCli({"daws", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    auto list = platform::parseJson5(json.out);
    ASSERT_TRUE(list && list->array()) << json.out;
    auto text = runCli({"--lang", "it", "daws"});
    ASSERT_EQ(text.status, 0);
    if (list->array()->empty()) {
        EXPECT_EQ(text.out, "Nessuna DAW in esecuzione.\n");
    }
}

TEST_F(CliTest, BadInvocationsFailClearly) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    const Row rows[] = {
        {"unknown option", {"--frobnicate", "bundles"}, "unknown option '--frobnicate'"},
        {"missing root folder", {"--root", "/no/such/folder", "bundles"}, "no such folder: /no/such/folder"},
        {"root without value", {"bundles", "--root"}, "--root needs a value"},
        {"bad language", {"--lang", "fr", "bundles"}, "--lang takes it, en or de"},
        {"unknown command", {"frobnicate"}, "unknown command 'frobnicate'"},
        {"no command", {}, "no command given"},
        {"demo with root", {"--demo", "--root", "/", "bundles"}, "exclude each other"},
        {"argument too many", {"products", "extra"}, "products takes no arguments"},
        {"argument missing", {"links"}, "links takes one argument: PRODUCT-ID"},
    };
    for (const Row& r : rows) {
        auto result = runCli(r.args);
        EXPECT_EQ(result.status, 2) << r.name;
        EXPECT_NE(result.err.find(r.message), std::string::npos) << r.name << ": " << result.err;
        EXPECT_TRUE(result.out.empty()) << r.name;
    }
}

TEST_F(CliTest, RealBinaryBuildsDemoTreeInCacheFolder) {
    // The demo tree goes to the cache folder of the home the binary is given.
    std::string cache = tmp.root() + "/cache";
    auto r = runProcess("/usr/bin/env", {"HOME=" + tmp.home(), "XDG_CACHE_HOME=" + cache, SORVANA_CLI_PATH,
                                         "--demo", "bundles", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto json = platform::parseJson5(r.out);
    ASSERT_TRUE(json && json->array());
    EXPECT_GT(json->array()->size(), 150u);
    for (const auto& b : *json->array())
        EXPECT_EQ(b.find("url")->string()->rfind(cache + "/sorvana/", 0), 0u) << *b.find("url")->string();
}

}  // namespace
}  // namespace sorvana

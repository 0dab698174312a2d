#pragma once
// The command line run in-process over a temporary tree, its output read as strict JSON, and the
// product the command-line trees share: Acme's Big Synth.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "demo/TreeBuilder.h"
#include "support/TempRoot.h"

namespace sorvana::test {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

inline CliRun runCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = cli::run(args, out, err);
    return {status, out.str(), err.str()};
}

// `command` with the tree's --root and --home in front, through the services given.
inline CliRun runCliIn(const TempRoot& tmp, const std::vector<std::string>& command,
                       const cli::Services& services) {
    std::vector<std::string> args = {"--root", tmp.root(), "--home", tmp.home()};
    args.insert(args.end(), command.begin(), command.end());
    std::ostringstream out, err;
    const int status = cli::run(args, out, err, services);
    return {status, out.str(), err.str()};
}

// Strict JSON, unlike the lenient reader the scanner uses: invalid UTF-8 is an error here.
inline QJsonDocument strictJson(const std::string& text) {
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << " at byte " << error.offset << " of " << text;
    return doc;
}

// A system instrument whose Audio Unit names its maker, so every format groups into one product.
inline demo::BundleRecipe bigSynth(demo::Format format) {
    demo::BundleRecipe synth;
    synth.format = format;
    synth.name = "Big Synth";
    synth.bundleID = "com.acme.bigsynth";
    synth.auComponentName = "Acme: Big Synth";
    synth.auType = "aumu";
    return synth;
}

}  // namespace sorvana::test

#include "support/QtWarnings.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <string>

namespace sorvana::test {
namespace {

QtMessageHandler previous = nullptr;

void failOnWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Printed as before, so the line is seen where it happened among the test's output.
    if (previous) previous(type, context, message);
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    const std::string text = message.toStdString();
    if (isPlatformNoise(text)) return;
    const char* category = context.category ? context.category : "default";
    ADD_FAILURE() << "Qt " << (type == QtWarningMsg ? "warning" : "error") << " (" << category
                  << "): " << text;
}

}  // namespace

void failOnQtWarnings() {
    previous = qInstallMessageHandler(failOnWarning);
}

bool isPlatformNoise(std::string_view message) {
    // The offscreen platform cannot size a window by its hints, and says so for every window shown.
    if (message == "This plugin does not support propagateSizeHints()") return true;
    // Nor raise a popup menu or let it grab the keyboard.
    if (message == "This plugin does not support raise()" ||
        message == "This plugin does not support grabbing the keyboard")
        return true;
    // A machine without a login session (CI) has no runtime folder; Qt picks one and says so.
    return message.starts_with("QStandardPaths: XDG_RUNTIME_DIR not set");
}

}  // namespace sorvana::test

#pragma once
// The Qt event loop for tests of Qt-based state: one application object per test binary, and a
// loop that runs until a condition holds (a hang guard, not a timing test).
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <string>
#include <vector>

#include "l10n/L10n.h"
#include "platform/Preferences.h"

namespace sorvana::test {

inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "sorvana-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// The application object, and English texts chosen from a preference store of the test's own.
inline void startInEnglish() {
    application();
    L10n::useEnvironment({platform::memoryPreferences(), [] { return std::vector<std::string>{"en-US"}; }});
    L10n::useLanguage("en");
}

template <class Pred>
bool spinUntil(Pred done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

}  // namespace sorvana::test

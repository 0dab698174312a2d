#pragma once
// The Qt event loop for tests of Qt-based state: one application object per test binary, and a
// loop that runs until a condition holds (a hang guard, not a timing test).
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace sorvana::test {

inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "sorvana-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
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

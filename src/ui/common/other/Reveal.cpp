/*
 * Asks the desktop's file manager over the session bus to show a file selected, and opens the
 * file's folder instead when that does not work.
 */
#include "ui/common/Reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "ui/common/Text.h"

namespace sorvana::ui {

void revealInFileManager(const std::string& path) {
    const QString file = qs(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes URIs rather than plain paths, hence the conversion.
        call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
        // The answer is short; a desktop without the service answers with an error at once.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        // An error or a timeout after 3 seconds goes on to the fallback below.
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

}  // namespace sorvana::ui

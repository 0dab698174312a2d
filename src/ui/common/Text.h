#pragma once
// The records speak UTF-8 std::string; the widgets speak QString.
#include <QString>
#include <string>
#include <string_view>

namespace sorvana::ui {

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace sorvana::ui

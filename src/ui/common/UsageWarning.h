#pragma once
// A line that says which projects use what is about to be disabled or removed: an orange mark and
// the sentence, wrapped. Hidden while it has nothing to say; it never blocks anything.
#include <QWidget>

class QLabel;

namespace sorvana::ui {

class UsageWarning : public QWidget {
    Q_OBJECT
public:
    explicit UsageWarning(int pixels, QWidget* parent = nullptr);
    QString text() const;
    // Empty: hidden.
    void setText(const QString& text);
    QLabel* label() const { return text_; }

private:
    QLabel* text_;
};

}  // namespace sorvana::ui

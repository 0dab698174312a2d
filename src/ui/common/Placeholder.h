#pragma once
// The empty state of a column: a large faint symbol, a title and a short text, centred.
#include <QWidget>
#include <string>

class QLabel;

namespace sorvana::ui {

class Placeholder : public QWidget {
    Q_OBJECT
public:
    Placeholder(std::string symbol, const QString& title, const QString& text, QWidget* parent = nullptr);

    QString title() const;
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    std::string symbol_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* text_;
};

}  // namespace sorvana::ui

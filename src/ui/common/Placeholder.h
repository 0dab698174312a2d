#pragma once
// The empty state of a column: a large faint symbol, a title and a short text, centred.
#include <QWidget>
#include <string>

class QLabel;

namespace sorvana::ui {

class Placeholder : public QWidget {
    Q_OBJECT
public:
    // `textWidth`: the width the text wraps at; a side column asks for less than a main one.
    Placeholder(std::string symbol, const QString& title, const QString& text, QWidget* parent = nullptr,
                int textWidth = 340);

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

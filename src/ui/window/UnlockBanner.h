#pragma once
// The strip above the table that offers the system-folder access rule. It only asks the window's
// question; the window's confirmation does the rest.
#include <QWidget>

class QLabel;
class QPushButton;

namespace sorvana::ui {

class UnlockBanner : public QWidget {
    Q_OBJECT
public:
    explicit UnlockBanner(QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }

signals:
    void authoriseAsked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* button_;
};

}  // namespace sorvana::ui

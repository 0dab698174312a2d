#pragma once
// The strip above the table that offers the system-folder access rule. It only raises the Store's
// question; the window's confirmation does the rest.
#include <QWidget>

class QLabel;
class QPushButton;

namespace sorvana {
class Store;
}

namespace sorvana::ui {

class UnlockBanner : public QWidget {
    Q_OBJECT
public:
    explicit UnlockBanner(Store& store, QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* button_;
};

}  // namespace sorvana::ui

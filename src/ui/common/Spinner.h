#pragma once
// The Mac's indeterminate progress indicator: twelve spokes, the brightest one going round.
#include <QWidget>

class QTimer;

namespace sorvana::ui {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int pixels = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int pixels_;
    int step_ = 0;
    QTimer* timer_;
};

}  // namespace sorvana::ui

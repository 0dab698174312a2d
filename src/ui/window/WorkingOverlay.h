#pragma once
// Laid over the whole window while the Store works: a faint dark veil that takes every click and
// key, and in its centre a spinner with "Working…".
#include <QWidget>

class QLabel;

namespace sorvana::ui {

class WorkingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit WorkingOverlay(QWidget* parent);
    void retranslate();
    // Says that the window closes once the running work ends.
    void setFinishing(bool finishing);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QWidget* box_;
    QLabel* label_;
    bool finishing_ = false;
};

}  // namespace sorvana::ui

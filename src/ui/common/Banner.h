#pragma once
// A short, non-modal confirmation that floats at the bottom of the window: a symbol, a sentence,
// an optional second line, one optional action (Undo, Show in Finder) and a close button. It fades
// out on its own after a few seconds, but stays while the pointer rests on it.
#include <QPointer>
#include <QWidget>
#include <string>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTimer;
class QToolButton;

namespace sorvana::ui {

class Banner : public QWidget {
    Q_OBJECT
public:
    // How long it stays before fading.
    static constexpr int kLingerMs = 6000;

    explicit Banner(QWidget* parent);

    // Shows it anew (replacing what it said), with `action` as the button's text or none when empty.
    void present(const QString& text, const QString& detail, const QString& action, const std::string& symbol,
                 const QColor& color);
    // Hides it at once; emits dismissed() when it was showing.
    void dismiss();

    QString text() const;
    QString detail() const;
    QPushButton* actionButton() const { return action_; }
    QToolButton* closeButton() const { return close_; }
    // Whether the timer that starts the fade is running (it stops while the pointer is over it).
    bool isCountingDown() const;

signals:
    void actionTriggered();
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void place();
    void fade();

    QLabel* icon_;
    QLabel* text_;
    QLabel* detail_;
    QPushButton* action_;
    QToolButton* close_;
    QTimer* linger_;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* fading_;
};

}  // namespace sorvana::ui

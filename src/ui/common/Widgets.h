#pragma once
// Small pieces the views share: labels in the Mac's sizes and colours, the thin divider, the
// destructive button, a number with tabular digits, a check box whose text wraps, a disclosure.
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QFrame;
class QMessageBox;
class QPushButton;

namespace sorvana::ui {

QLabel* textLabel(const QString& text, int pixels, QWidget* parent, bool secondary = false,
                  QFont::Weight weight = QFont::Normal);
QFrame* divider(QWidget* parent);
// Red text, with the trash symbol when `icon`.
QPushButton* destructiveButton(const QString& text, bool icon, QWidget* parent);
void setButtonEnabled(QAbstractButton* button, const QString& text, bool enabled);

// Opens a window-modal alert in the Mac's manner: a bold title, the message, Cancel, which Escape
// presses, and at the right the confirming button (red and never the default when it destroys
// something); `details`, when given, is the list of what it acts on, collapsed until asked for.
// `answered` runs once, when the alert closes; the alert then deletes itself.
QMessageBox* openAlert(QWidget* parent, const QString& title, const QString& message, const QString& confirm,
                       const QString& cancel, bool destructive, std::function<void(bool confirmed)> answered,
                       const QString& details = {});
// The confirming button at the right, Cancel at its left, whatever the desktop's habit: a
// confirmation reads the same everywhere.
void useMacButtonOrder(QWidget* buttonBox);
// Red text, as the Mac draws a button that destroys something.
void paintDestructive(QPushButton* button);

// A number whose digits line up with the numbers beside it.
class TabularLabel : public QWidget {
    Q_OBJECT
public:
    TabularLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// A check box with a wrapping text beside it; a click on the text toggles the box too.
class WrappingCheck : public QWidget {
    Q_OBJECT
public:
    WrappingCheck(const QString& text, bool checked, QWidget* parent = nullptr);
    QCheckBox* box() const { return box_; }
    QLabel* label() const { return label_; }

private:
    QCheckBox* box_;
    QLabel* label_;
};

// A Mac disclosure: a triangle that turns down when open, beside its title, without a frame.
class DisclosureButton : public QToolButton {
    Q_OBJECT
public:
    explicit DisclosureButton(QWidget* parent = nullptr);
    bool isOpen() const { return open_; }

signals:
    void openChanged(bool open);

private:
    bool open_ = false;
};

}  // namespace sorvana::ui

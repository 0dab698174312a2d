#pragma once
// Small widgets of the detail: the Mac's check box (with or without a label) and a one-line label
// that shortens its text in the middle when the column is narrow.
#include <QAbstractButton>
#include <QLabel>

namespace sorvana::ui {

class TickBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit TickBox(const QString& text = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// Keeps its whole text for copying and for its tooltip; shows as much as fits.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, Qt::TextElideMode mode = Qt::ElideMiddle,
                         QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    // The tooltip whether or not the text is cut (a path's real place); empty: the full text when cut.
    void setHelp(const QString& help);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();
    QString full_;
    QString help_;
    Qt::TextElideMode mode_;
};

}  // namespace sorvana::ui

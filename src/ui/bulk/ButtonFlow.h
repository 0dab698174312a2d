#pragma once
// Buttons side by side while they fit, the next line when they do not: a detail column is narrow,
// and a button that says what it acts on is long in German.
#include <QLayout>
#include <QList>

namespace sorvana::ui {

class ButtonFlow : public QLayout {
public:
    explicit ButtonFlow(int spacing, QWidget* parent = nullptr);
    ~ButtonFlow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool place) const;  // the height used
    QList<QLayoutItem*> items_;
    int gap_;
};

}  // namespace sorvana::ui

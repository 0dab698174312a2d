#pragma once
// The notice that a music application is running, for the views that change plug-ins.
#include <QWidget>
#include <string>
#include <vector>

class QLabel;

namespace sorvana::ui {

class DAWWarning : public QWidget {
    Q_OBJECT
public:
    explicit DAWWarning(const std::vector<std::string>& names, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* text_;
};

}  // namespace sorvana::ui

#pragma once
// A line at the foot of the sidebar while projects are read after a plug-in scan: "Reading
// projects… 120 of 1,000". Hidden the rest of the time.
#include <QWidget>

class QLabel;

namespace sorvana {
class Store;
}

namespace sorvana::ui {

class ProjectProgressLine : public QWidget {
    Q_OBJECT
public:
    explicit ProjectProgressLine(Store& store, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }

private:
    void update();

    Store& store_;
    QLabel* label_;
};

}  // namespace sorvana::ui

#pragma once
// The heading of a block of the detail: a title and, when given, a quieter text after it (a count),
// on one baseline.
#include <QWidget>
#include <optional>

class QLabel;

namespace sorvana::ui {

class SectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit SectionTitle(const QString& title, std::optional<QString> trailing = std::nullopt,
                          QWidget* parent = nullptr);
    QString title() const;
    std::optional<QString> trailing() const;
    void setTrailing(std::optional<QString> trailing);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    QLabel* title_;
    QLabel* trailing_;
};

}  // namespace sorvana::ui

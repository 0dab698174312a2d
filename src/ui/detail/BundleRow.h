#pragma once
// One bundle of the product in the detail: its tick, its format, its file name and folder, what
// state it is in (pills), its size and the button that shows it in the file manager.
#include <QWidget>
#include <string>
#include <vector>

#include "inventory/Model.h"

class QLabel;

namespace sorvana::ui {

class ElidedLabel;
class RevealButton;
class TickBox;

// The pills of a bundle, in their order, each with its colour name ("secondary": the secondary
// text colour) and, for a pill that flags a problem, its help tag.
struct BundlePill {
    std::string text;
    std::string color;
    std::string help = {};
    bool operator==(const BundlePill&) const = default;
};
std::vector<BundlePill> bundlePills(const PluginBundle& bundle);

class BundleRow : public QWidget {
    Q_OBJECT
public:
    explicit BundleRow(const PluginBundle& bundle, bool on, QWidget* parent = nullptr);

    const PluginBundle& bundle() const { return bundle_; }
    TickBox* tick() const { return tick_; }
    RevealButton* revealButton() const { return reveal_; }
    QString fileName() const;
    QString folder() const;
    QString sizeText() const;
    void setOn(bool on);  // without a signal

signals:
    void toggled(bool on);
    void revealRequested(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PluginBundle bundle_;
    TickBox* tick_;
    QLabel* name_;
    ElidedLabel* folder_;
    QWidget* size_;
    RevealButton* reveal_;
};

}  // namespace sorvana::ui

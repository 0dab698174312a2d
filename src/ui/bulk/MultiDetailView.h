#pragma once
// The detail column for several products: title, scope, running DAWs, the four figures, the
// products with their ticks, and disable, enable and trash of them all. Draws a MultiDetail and
// forwards the clicks; the trash asks first through a BulkTrashDialog.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ui/bulk/MultiDetail.h"

class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace sorvana::ui {

class BulkProductsModel;
class BulkTrashDialog;
class DAWWarning;
class TabularLabel;
class UsageWarning;

class MultiDetailView : public QWidget {
    Q_OBJECT
public:
    using Reveal = std::function<void(const std::string& path)>;
    MultiDetailView(Store& store, MultiDetail detail, Reveal reveal, QWidget* parent = nullptr);
    ~MultiDetailView() override;

    const MultiDetail& detail() const { return detail_; }
    QString title() const;
    QListView* list() const { return list_; }
    QPushButton* disableButton() const { return disable_; }
    QPushButton* enableButton() const { return enable_; }
    QPushButton* releaseButton() const { return release_; }
    QPushButton* trashButton() const { return trash_; }
    DAWWarning* dawWarning() const { return daws_; }
    // Which of the products projects use, above the buttons; none when no project uses any.
    UsageWarning* usageWarning() const { return usage_; }
    // The confirmation while it is open.
    BulkTrashDialog* sheet() const;

private:
    void showDAWs();
    void askToTrash();

    Store& store_;
    MultiDetail detail_;
    Reveal reveal_;
    QVBoxLayout* layout_;
    QLabel* title_;
    DAWWarning* daws_ = nullptr;
    BulkProductsModel* model_;
    QListView* list_;
    QPushButton* disable_;
    QPushButton* enable_;
    QPushButton* release_;
    QPushButton* trash_;
    QPointer<BulkTrashDialog> sheet_;
    UsageWarning* usage_ = nullptr;
};

}  // namespace sorvana::ui

#pragma once
// The sheet that confirms a bulk trash: draws a BulkTrashSheet, searches the related files in the
// background as it opens (a spinner meanwhile), lists them and the receipts behind disclosures,
// and trashes exactly what it listed. Escape cancels; Return trashes once the list is known.
#include <QDialog>
#include <functional>
#include <string>

#include "platform/StopToken.h"
#include "ui/bulk/BulkTrashSheet.h"

class QLabel;
class QListView;
class QPushButton;

namespace sorvana::ui {

class DisclosureButton;
class LinkedItemsModel;
class SizeQueue;
class Spinner;
class UsageWarning;
class WrappingCheck;

class BulkTrashDialog : public QDialog {
    Q_OBJECT
public:
    using Reveal = std::function<void(const std::string& path)>;
    BulkTrashDialog(BulkTrashSheet sheet, Reveal reveal, QWidget* parent);
    ~BulkTrashDialog() override;

    const BulkTrashSheet& sheet() const { return sheet_; }
    QString heading() const;
    WrappingCheck* includeLinkedCheck() const { return includeLinked_; }
    WrappingCheck* forgetReceiptsCheck() const { return forgetReceipts_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* trashButton() const { return trash_; }
    DisclosureButton* relatedDisclosure() const { return relatedToggle_; }
    QListView* relatedList() const { return related_; }
    DisclosureButton* receiptsDisclosure() const { return receiptsToggle_; }
    QLabel* receiptsList() const { return receipts_; }
    QLabel* receiptsWarning() const { return receiptsWarning_; }
    // Which of the products projects use; none when no project uses any.
    UsageWarning* usageWarning() const { return usage_; }
    bool isSearching() const;

private:
    void linksFound(BulkTrashSheet::Links links);
    void refresh();
    void fit();

    BulkTrashSheet sheet_;
    // Of the search for related files: asked to stop when the sheet goes, answered or not.
    platform::StopSource linkStop_;
    Reveal reveal_;
    QLabel* heading_;
    WrappingCheck* includeLinked_;
    WrappingCheck* forgetReceipts_;
    QWidget* searching_;
    Spinner* spinner_;
    DisclosureButton* relatedToggle_;
    QLabel* noRelated_;
    LinkedItemsModel* relatedModel_;
    QListView* related_;
    DisclosureButton* receiptsToggle_;
    QLabel* noReceipts_;
    QLabel* receipts_;
    QLabel* receiptsWarning_;
    QPushButton* cancel_;
    QPushButton* trash_;
    SizeQueue* sizes_;
    UsageWarning* usage_ = nullptr;
};

}  // namespace sorvana::ui

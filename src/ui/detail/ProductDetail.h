#pragma once
// The detail of one product: a scrolling column with its header, the DAW warning, its bundles, its
// related files and receipts; below it the action bar. Draws a ProductDetailModel and forwards the
// clicks to it; the trash confirmation is an alert shown while the model asks for it.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/detail/ProductDetailModel.h"

class QLabel;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace sorvana::ui {

class BundleRow;
class DAWWarning;
class ElidedLabel;
class ProjectsList;
class UsageWarning;
class RelatedList;
class SectionTitle;
class TickBox;

class ProductDetail : public QWidget {
    Q_OBJECT
public:
    using Reveal = std::function<void(const std::string& path)>;

    // Starts loading at once. `model` is made from the Store's services when none is given.
    ProductDetail(std::unique_ptr<ProductDetailModel> model, Reveal reveal, QWidget* parent = nullptr);
    ~ProductDetail() override;

    ProductDetailModel& model() const { return *model_; }

    // The parts, for tests and for a look at the window.
    QString title() const;
    QString subtitle() const;  // the maker · kind · size line
    QScrollArea* scrollArea() const { return scroll_; }
    DAWWarning* dawWarning() const { return daw_; }
    SectionTitle* bundlesTitle() const { return bundlesTitle_; }
    const std::vector<BundleRow*>& bundleRows() const { return bundleRows_; }
    SectionTitle* relatedTitle() const { return relatedTitle_; }
    QWidget* loadingRow() const { return loadingRow_; }
    QLabel* explanation() const { return explanation_; }
    RelatedList* relatedList() const { return related_; }
    QLabel* noRelatedFiles() const { return empty_; }
    QWidget* receiptsBlock() const { return receipts_; }
    std::vector<QLabel*> receiptLabels() const;
    TickBox* forgetReceiptsBox() const { return forget_; }
    QPushButton* disableButton() const { return disable_; }
    QPushButton* enableButton() const { return enable_; }
    QPushButton* releaseButton() const { return release_; }
    QPushButton* trashButton() const { return trash_; }
    ElidedLabel* statusLabel() const { return status_; }
    // The "Used in projects" block: hidden when projects are not read.
    QWidget* projectsBlock() const { return projects_; }
    SectionTitle* projectsTitle() const { return projectsTitle_; }
    QLabel* projectsNote() const { return projectsNote_; }  // reading, none read, not used
    ProjectsList* projectsList() const { return projectsList_; }
    UsageWarning* usageWarning() const { return usage_; }  // by the action buttons
    QMessageBox* confirmation() const { return alert_; }

private:
    QWidget* makeHeader();
    QWidget* makeBundles();
    QWidget* makeRelated();
    QWidget* makeProjects();
    QWidget* makeActionBar();
    void refreshProduct();
    void refreshDAWs();
    void refreshBundleTicks();
    void refreshRelated();
    void refreshActions();
    void refreshProjects();
    void showConfirmation();

    std::unique_ptr<ProductDetailModel> model_;
    Reveal reveal_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* subtitle_ = nullptr;
    DAWWarning* daw_ = nullptr;
    QWidget* bundles_ = nullptr;
    SectionTitle* bundlesTitle_ = nullptr;
    std::vector<BundleRow*> bundleRows_;
    SectionTitle* relatedTitle_ = nullptr;
    QWidget* loadingRow_ = nullptr;
    QLabel* explanation_ = nullptr;
    RelatedList* related_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* receipts_ = nullptr;
    QVBoxLayout* receiptLines_ = nullptr;
    TickBox* forget_ = nullptr;
    QPushButton* disable_ = nullptr;
    QPushButton* enable_ = nullptr;
    QPushButton* release_ = nullptr;
    ElidedLabel* status_ = nullptr;
    QPushButton* trash_ = nullptr;
    QMessageBox* alert_ = nullptr;
    QWidget* projects_ = nullptr;
    SectionTitle* projectsTitle_ = nullptr;
    QLabel* projectsNote_ = nullptr;
    ProjectsList* projectsList_ = nullptr;
    UsageWarning* usage_ = nullptr;
};

}  // namespace sorvana::ui

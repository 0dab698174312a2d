#pragma once
// The projects that use a product, as a list in the detail: each project's name, its DAW, the date
// it was saved and the formats of the product it uses, with a button that shows the file in the
// Finder. A long list shows its first rows and a button for the rest.
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <string>
#include <vector>

#include "state/ProjectUsage.h"

class QPushButton;

namespace sorvana::ui {

struct ProjectRow {
    QString name;
    QString caption;  // "Ableton Live · 18/12/26 · VST3, AU"
    QString path;
};
// How the detail shows one project using `productId`, in the current language.
ProjectRow projectRow(const projects::MatchedProject& project, const std::string& productId);

class ProjectRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(std::vector<ProjectRow> rows);
    const std::vector<ProjectRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<ProjectRow> rows_;
};

class ProjectRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static int rowHeight(const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void revealRequested(const QString& path);
};

class ProjectsList : public QWidget {
    Q_OBJECT
public:
    // Rows shown before "Show 12 more".
    static constexpr int kFirstRows = 8;

    explicit ProjectsList(QWidget* parent = nullptr);
    void setRows(std::vector<ProjectRow> rows);

    ProjectRowsModel& rowsModel() const { return *model_; }
    QListView* list() const { return list_; }
    QPushButton* moreButton() const { return more_; }
    int shownRows() const;

signals:
    void revealRequested(const QString& path);

private:
    void fit();
    ProjectRowsModel* model_;
    QListView* list_;
    QPushButton* more_;
    bool expanded_ = false;
};

}  // namespace sorvana::ui

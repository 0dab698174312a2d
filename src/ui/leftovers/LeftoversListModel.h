#pragma once
// The leftovers as one flat list: per shown group a header row, a row per item and, for a package,
// the row that forgets its receipt. The ticks are the view-model's; a click sets them there. A
// header with items has a box that ticks them all, partly ticked while some are.
#include <QAbstractListModel>
#include <string>
#include <vector>

namespace sorvana::ui {

class LeftoversModel;

class LeftoversListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { header, item, receipt };
    enum Role {
        KindRole = Qt::UserRole + 100,  // RowKind as int
        SubtitleRole,                   // of a header row
    };

    explicit LeftoversListModel(LeftoversModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    RowKind kind(int row) const { return rows_.at(static_cast<std::size_t>(row)).kind; }
    // The label of a receipt row: "Forget the receipt com.maker.pkg".
    static std::string forgetLabel(const std::string& pkg);

private:
    struct Row {
        RowKind kind;
        std::size_t group;
        std::size_t item;  // item rows only
    };
    void rebuild();
    void sizeMeasured(const std::string& path);
    void ticksChanged();

    LeftoversModel& model_;
    std::vector<Row> rows_;
};

}  // namespace sorvana::ui

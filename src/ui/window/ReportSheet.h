#pragma once
// The sheet that shows the report of a finished action. OK (also Return) closes it.
#include <QDialog>

#include "fileops/FileOp.h"

class QLabel;

namespace sorvana::ui {

class ReportSheet : public QDialog {
    Q_OBJECT
public:
    ReportSheet(const OpReport& report, QWidget* parent);
    const ReportId& reportId() const { return id_; }
    QString heading() const;
    QStringList lines() const;  // the entries, in order, as shown

private:
    ReportId id_;
    QLabel* heading_;
    QStringList lines_;
};

}  // namespace sorvana::ui

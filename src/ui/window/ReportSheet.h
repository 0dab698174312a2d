#pragma once
// The sheet that shows the report of a finished action. OK (also Return) closes it.
#include <QDialog>
#include <string>
#include <vector>

#include "fileops/FileOp.h"

class QLabel;

namespace sorvana::ui {

class ReportSheet : public QDialog {
    Q_OBJECT
public:
    // `runningDAWs`: the music applications open now, for the note on rescanning.
    ReportSheet(const OpReport& report, QWidget* parent, const std::vector<std::string>& runningDAWs = {});
    QString footnote() const;
    const ReportId& reportId() const { return id_; }
    QString heading() const;
    QStringList lines() const;  // the entries, in order, as shown

private:
    ReportId id_;
    QLabel* heading_;
    QLabel* footnote_ = nullptr;
    QStringList lines_;
};

}  // namespace sorvana::ui

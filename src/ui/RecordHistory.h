#pragma once
#include <QDialog>
#include <QString>

class QTableView;
class TQueryModel;

// 修改记录: one record's history from the operations log, newest first (时间|用户|操作|内容, the
// change in words). Every editor opens it for its own row (TEditorDialog::HistoryTable).
class TRecordHistoryForm : public QDialog {
    Q_OBJECT
public:
    TRecordHistoryForm(QWidget* parent, const QString& table, qlonglong rowId);
    QTableView* Grid() const { return grid; }

private:
    QTableView* grid;
    TQueryModel* model;
};

namespace ui {
// Shows the history of the row rowId of table, modally.
void ShowRecordHistory(QWidget* parent, const QString& table, qlonglong rowId);
}

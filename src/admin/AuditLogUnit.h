#pragma once
#include "ui/ListScreen.h"

class QComboBox;
class QLineEdit;
class TDateInput;

// 操作日志: who changed which record when, newest first, from before to after in words; filtered
// by dates, user, kind of record and text; exported as the detail lists are. 恢复 brings a deleted
// record back, 撤销合并 undoes a merge of customers. An administrator reads the whole log, any
// other user the log of the records in his data scope.
class TAuditLogForm : public TListScreen {
    Q_OBJECT
public:
    explicit TAuditLogForm(QWidget* parent = nullptr);

    TSelect Statement() const override;
    void FormShow() override;

    void SearchClick();
    void RestoreClick();
    void UndoMergeClick();
    void ExportClick();

    TDateInput* DateFrom;
    TDateInput* DateTo;
    QComboBox* UserBox;
    QComboBox* KindBox;
    QLineEdit* SearchText;

private:
    void FillChoices();
    // The conditions of the inputs, with the data scope of the logged-in user.
    TSqlCondition Condition() const;
};

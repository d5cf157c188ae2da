#pragma once
// The week plans and the month plans: one list and one editor, configured by a TPlanKind for
// each (its table, names, captions and the labels that differ). The two share no data.
#include "plans/PlanParts.h"
#include "ui/EditorDialog.h"

class QComboBox;
class TDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

struct TPlanKind {
    QString table;            // hb_WeekWork, hb_MonthWork
    QString listName;         // the list's objectName
    QString editorName;       // the editor's objectName
    QString caption;          // the editor's caption
    QList<TGridColumn> columns;
    QString jyLabel;          // the label of PlanJY in the editor
};

const TPlanKind& WeekPlan();
const TPlanKind& MonthPlan();

// The user's plans of one kind, newest entry first; 查找 matches the period label exactly.
class TPlanWorkListForm : public TPlanListScreen {
    Q_OBJECT
public:
    TPlanWorkListForm(const TPlanKind& kind, QWidget* parent = nullptr);

    void SearchClick() override;   // 查找

protected:
    const TPlanKind& kind;

private:
    QComboBox* TypeName;
    QLineEdit* TypeText;
};

// The editor of one plan: adds plans one after another, or changes the plan the list had selected.
class TPlanWorkForm : public TEditorDialog {
    Q_OBJECT
public:
    TPlanWorkForm(const TPlanKind& kind, QWidget* parent = nullptr);

    void SaveClick();   // 保存
    void CloseClick();   // 关闭

protected:
    void FormShow() override;

private:
    void ShowRecord();
    void SaveRecord() override;
    void EditRecord() override;
    void ClearRecord();
    static QStringList PlanColumns();
    QVariantList PlanValues() const;

    const TPlanKind& kind;
    QLineEdit *PlanCode, *PlanTitle;
    TDateEdit *StartDate, *EndDate;
    QPlainTextEdit *PlanMemo, *PlanFlag, *PlanReason, *PlanJY;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
};

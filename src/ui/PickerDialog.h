#pragma once
#include "ui/EditorDialog.h"

class QLineEdit;
class QPushButton;
class QTableView;
class TQueryModel;

// The pickers' dialog (caption "条件"): a search strip with the text box CusName, 查询
// (bsSkinButton1) and 关闭 (bsSkinButton2) over the read-only grid bsSkinDBGrid1. A double-click
// on a row of a search result, or Enter on it, chooses it; Esc or 关闭 leave without choosing;
// Enter in the search box searches and Down moves from it into the result.
class TPickerDialog : public TEditorDialog {
    Q_OBJECT
public:
    TPickerDialog(QWidget* parent, const QString& objectName, int width);

    virtual void SearchClick() = 0;   // 查询
    void ChooseSelected();   // a double-click or Enter on a row

protected:
    // Hands the chosen row back to the opener; the dialog then closes accepted.
    virtual void Choose(int row) = 0;
    // Shows the search result: the first hiddenColumns columns are keys, not shown.
    void ShowResult(int hiddenColumns);
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QLineEdit* CusName;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
    QTableView* bsSkinDBGrid1;
    TQueryModel* xxQuery;

private:
    bool searched = false;
};

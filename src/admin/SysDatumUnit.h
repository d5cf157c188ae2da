#pragma once
#include "admin/TreeEditor.h"

#include <QVariantList>

class QTableView;
class TQueryModel;

// The data dictionary: the fixed categories as a two-level tree under "数据字典", the entries
// of the chosen category (or of all) in a grid; entries are added to the category last chosen,
// changed after a double-click and deleted from the grid.
class TSysDatumForm : public TTreeEditorForm {
    Q_OBJECT
public:
    explicit TSysDatumForm(QWidget* parent = nullptr);

    // The condition of the entry grid: all entries, or those of one category.
    QString EntryFilter;
    QVariantList EntryParams;
    // The category (CodeNum) a new entry receives; empty until a category or an entry is chosen.
    QString CurrentCode;

    void LoadTree();
    void LoadEntries();
    void SelectEntry();
    void SaveRecord();
    void EditRecord();
    void DeleteEntry();
    void EditDblClick();

    QTableView* Grid() const { return bsSkinDBGrid1; }

protected:
    void FormShow() override;
    void NodeClick() override;
    void SaveClick() override;
    void DeleteClick() override;

private:
    QTableView* bsSkinDBGrid1;
    TQueryModel* xxQuery;
};

#pragma once
#include "admin/TreeEditor.h"

// The departments as a tree under the company (the row with ID 0): new departments go directly
// under the company; the company can be renamed but not deleted; a department that still has
// users or sub-departments is kept.
class TSysDeptForm : public TTreeEditorForm {
    Q_OBJECT
public:
    explicit TSysDeptForm(QWidget* parent = nullptr);

    void LoadTree();
    void SelectNode();
    void SaveRecord();
    void EditRecord();

protected:
    void FormShow() override;
    void NodeClick() override;
    void SaveClick() override;
    void DeleteClick() override;
};

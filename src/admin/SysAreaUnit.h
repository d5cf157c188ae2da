#pragma once
#include "admin/TreeEditor.h"

// The areas as a tree of provinces, their cities and the cities' counties under the root "省份":
// the area last clicked is the parent of the next new area; a click on the root makes the next
// new area a province.
class TSysAreaForm : public TTreeEditorForm {
    Q_OBJECT
public:
    explicit TSysAreaForm(QWidget* parent = nullptr);

    void LoadTree();
    void SelectNode();
    void SaveRecord();
    void EditRecord();
    void DeleteArea();

protected:
    void FormShow() override;
    void NodeClick() override;
    void SaveClick() override;
    void DeleteClick() override;
};

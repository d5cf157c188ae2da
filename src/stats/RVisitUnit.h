#pragma once
#include "stats/StatScreen.h"

class QTreeWidget;
class QTreeWidgetItem;

// Customers grouped by their visit state: the tree TreeView1 lists the states of the dictionary
// ("A001") with the number of customers in each, over all customers; the grid shows the chosen
// state's customers within the user's data scope with their visits and orders, newest first.
class TRVisitForm : public TStatScreen {
    Q_OBJECT
public:
    explicit TRVisitForm(QWidget* parent = nullptr);

    // The condition for the chosen state and its bound value.
    QString StateFilter;
    QVariantList StateParams;

    void LoadStateTree();
    void AddStateNodes(QTreeWidgetItem* parent, const QString& code);
    void StateNodeClick();
    void LoadAnalysis();

    QTreeWidget* Tree() const { return TreeView1; }
    // The state a node stands for is kept whole with the node (its text adds the count).
    static constexpr int StateRole = Qt::UserRole;

protected:
    void FormShow() override;

private:
    void ChooseState(const QString& state);

    QTreeWidget* TreeView1;
};

#pragma once
#include "ui/HostedScreen.h"
#include "ui/ListScreen.h"

class QComboBox;
class QLineEdit;
class QTabWidget;
class QTableView;
class TQueryModel;

// The pool's customers (those without an owner): the customer list's columns and search, and
// 领取, which makes the selected customer the user's own.
class TPoolListScreen : public TListScreen {
    Q_OBJECT
public:
    explicit TPoolListScreen(QWidget* parent = nullptr);

    void FindCustomers();   // 查找: the side panel's search among the pool's customers
    void ClaimCustomer();   // 领取: the selected customer becomes the user's
    void ShowCustomer();    // a double-click or Enter: the customer's overview

    // Runs after a claim changed the pool (the screen's log follows it).
    std::function<void()> Claimed;

protected:
    void FormShow() override;
    void RowDoubleClicked() override { ShowCustomer(); }

private:
    QComboBox* TypeName;
    QLineEdit* TypeText;
    void SetPoolFilter();
};

// 公海客户: the pool's list on one tab, the record of every claim, release and return on the other.
class TPoolForm : public THostedScreen {
    Q_OBJECT
public:
    explicit TPoolForm(QWidget* parent = nullptr);

    TPoolListScreen* List() const { return list; }
    void LoadLog();   // the record, newest first

protected:
    void FormShow() override;

private:
    QTabWidget* PoolTabs;
    TPoolListScreen* list;
    QTableView* PoolLogGrid;
    TQueryModel* logQuery;
};

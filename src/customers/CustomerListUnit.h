#pragma once
#include "data/SqlDialect.h"
#include "ui/ListScreen.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The customer search of the side panels (customer list, pool): the condition for a search type
// (客户名称, 客户简称, 客户编号, 电话, 邮箱) and the typed text; empty for an unknown type.
SqlDialect::Condition CustomerSearch(const QString& type, const QString& text);
extern const QStringList CustomerSearchTypes;

// The user's own customers, oldest first: search, add, change, delete and the overview.
class TCustomerListForm : public TListScreen {
    Q_OBJECT
public:
    explicit TCustomerListForm(QWidget* parent = nullptr);

    void AddCustomer();      // 新增: the editor, adding
    void EditCustomer();     // 修改: the editor on the selected customer
    void FindCustomers();    // 查找: the search of the side panel (and 可能重复)
    void DeleteCustomer();   // 删除: the selected customer, unless it has contacts
    void ReleaseCustomer();  // 放回公海: the selected customer goes to the pool, after a question
    void CloseList();        // 关闭
    // A double-click or Enter on a row: the overview of its customer.
    void ShowCustomer();
    // 合并: the customer chosen in the picker is merged into the selected one.
    void MergeButtonClick();
    // 可能重复 ticked or cleared: the search runs again with or without the filter.
    void DuplicateCheckClick();

protected:
    void FormShow() override;
    void RowDoubleClicked() override { ShowCustomer(); }

private:
    QComboBox* TypeName;
    QLineEdit* TypeText;
    QCheckBox* DuplicateCheck;
    // Limits FilterText to the customers that may have a duplicate while 可能重复 is ticked.
    void AddDuplicateFilter();
    // Makes the keys of the customers written since the last look, with a progress bar and 取消
    // when they are many (after a restore or a copy to the server). False when 取消 was pressed.
    bool CatchUpKeys();
    static constexpr qlonglong KeyProgressFrom = 5000;
};

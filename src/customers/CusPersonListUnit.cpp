/*
 * The contacts list screen, built on TListScreen from a fixed config that names the table, the
 * shown columns, the row order and the count label. A side panel chooses a search column and its
 * text, and a toolbar offers add, change, find, import, undo import, delete and close. Each button
 * calls one click method, and all but close run through ui::guarded. Showing the screen and
 * searching both start again from the user's own rows and then refresh. Adding and changing open
 * TCusPersonForm and refresh once it returns.
 */
#include "customers/CusPersonListUnit.h"

#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "customers/CusPersonUnit.h"
#include "customers/ImportUnit.h"
#include "ui/FormParts.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace {
TListConfig CusPersonListConfig()
{
    TListConfig c;
    c.table = "hb_CustomerPerson";
    c.columns = {{"CusName", "客户名称"}, {"PersonName", "联系人"}, {"Birthday", "出生日期"},
                 {"CusDept", "所属部门"}, {"Sex", "性别"},         {"Phone", "联系电话"},
                 {"MovePhone", "手机"},   {"eMail", "电子邮箱"},   {"Address", "地址"}};
    // Rows are ordered by Date1, and by ID among rows with the same Date1.
    c.orderBy = {"Date1", "ID"};
    c.countFormat = "共:%1条记录 ";
    c.countLabelName = "SumCount";
    return c;
}
}

TCusPersonListForm::TCusPersonListForm(QWidget* parent) : TListScreen(CusPersonListConfig(), parent)
{
    setObjectName("CusPersonListForm");
    SetSidePanel(ui::SearchPanel(this, {"客户名称", "联系人", "电话", "邮箱"}, &TypeName, &TypeText));
    QWidget* bar = ui::ToolBar(this);
    auto* add = ui::AddToolButton(bar, "bsSkinSpeedButton1", "新增", QStyle::SP_FileDialogNewFolder);
    auto* edit = ui::AddToolButton(bar, "bsSkinSpeedButton5", "修改", QStyle::SP_FileDialogDetailedView);
    auto* find = ui::AddToolButton(bar, "bsSkinSpeedButton2", "查找", QStyle::SP_FileDialogContentsView);
    auto* import = ui::AddToolButton(bar, "ImportButton", "导入", QStyle::SP_DialogOpenButton);
    auto* undoImport = ui::AddToolButton(bar, "UndoImportButton", "撤销导入", QStyle::SP_ArrowBack);
    auto* del = ui::AddToolButton(bar, "bsSkinSpeedButton3", "删除", QStyle::SP_TrashIcon);
    auto* close = ui::AddToolButton(bar, "bsSkinSpeedButton4", "关闭", QStyle::SP_DialogCloseButton);
    ui::EndToolBar(bar);
    SetBottomBar(bar);
    connect(add, &QToolButton::clicked, this, ui::guarded([this] { AddClick(); }));
    connect(edit, &QToolButton::clicked, this, ui::guarded([this] { EditClick(); }));
    connect(find, &QToolButton::clicked, this, ui::guarded([this] { SearchClick(); }));
    // The list is reloaded only when ImportFromFile reports true; the same holds for UndoImport on
    // the next line.
    connect(import, &QToolButton::clicked, this, ui::guarded([this] { if (ImportFromFile(this, ContactImport())) RefreshList(); }));
    connect(undoImport, &QToolButton::clicked, this, ui::guarded([this] { if (UndoImport(TImportTarget::Contacts)) RefreshList(); }));
    connect(del, &QToolButton::clicked, this, ui::guarded([this] { DeleteClick(); }));
    // Close is the one button not wrapped in ui::guarded.
    connect(close, &QToolButton::clicked, this, [this] { CloseClick(); });
    connect(TypeText, &QLineEdit::returnPressed, this, ui::guarded([this] { SearchClick(); }));
}

void TCusPersonListForm::FormShow()
{
    // The filter is set back to the user's own rows before each load, so a search made on an
    // earlier showing does not carry over.
    SetOwnRowsFilter();
    RefreshList();
}

void TCusPersonListForm::AddClick()
{
    TCusPersonForm dlg(this);
    dlg.EditMode = "add";
    dlg.Open();
    RefreshList();
}

void TCusPersonListForm::EditClick()
{
    // With an empty list there is no selected ID to edit, so nothing opens.
    if (RowCount() == 0)
        return;
    TCusPersonForm dlg(this);
    dlg.EditMode = "edit";
    dlg.RecordID = SelectedID();
    dlg.Open();
    RefreshList();
}

void TCusPersonListForm::SearchClick()
{
    // The search starts from the own-rows filter, and its condition is then joined to it with
    // "and".
    SetOwnRowsFilter();
    const QString type = TypeName->currentText();
    QString column;
    if (type == QStringLiteral("客户名称"))
        column = "CusName";
    else if (type == QStringLiteral("联系人"))
        column = "PersonName";
    else if (type == QStringLiteral("电话"))
        column = "Phone";
    else if (type == QStringLiteral("邮箱"))
        column = "eMail";
    // A panel choice outside these four leaves column empty, so only the own-rows filter applies.
    if (!column.isEmpty()) {
        // A telephone is either number, found by its last digits however it was stored.
        const QStringList columns = column == QLatin1String("Phone") ? QStringList{"Phone", "MovePhone"} : QStringList{column};
        const SqlDialect::Condition search = SqlDialect::Contains("hb_CustomerPerson", columns, TypeText->text());
        // The condition's SQL and its parameters are appended together, so its placeholders line
        // up with the values added to FilterParams.
        FilterText += " and " + search.sql;
        FilterParams << search.params;
    }
    RefreshList();
}

void TCusPersonListForm::DeleteClick()
{
    if (RowCount() == 0)
        return;
    if (!ui::AskQuestion("是否删除当前记录？", "提示"))
        return;
    // The delete runs inside ui::RunGuarded, and the list is refreshed after it.
    ui::RunGuarded([&] { dm().DeleteRow("hb_CustomerPerson", SelectedID()); });
    RefreshList();
}

void TCusPersonListForm::CloseClick() { close(); }

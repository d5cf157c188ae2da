/*
 * Builds the plan list screen that the day, week and month lists share, plus the owner values
 * stored by every new plan row. The constructor builds the bottom tool bar from the ToolButtons
 * table, connecting each button to its member handler through ui::guarded. FormShow, AddClick,
 * EditClick and DeleteClick each end with RefreshList. Derived lists supply NewEditor and
 * SearchClick.
 */
#include "plans/PlanParts.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/EditorDialog.h"
#include "ui/FormParts.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>

namespace plans {
namespace {
// An empty id text is stored as null rather than 0; any other text is read as a 64-bit number,
// e.g. "12" gives 12, and text that is not a number gives 0.
QVariant Key(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text.toLongLong()); }
}

QStringList OwnerColumns() { return {"UserID", "UserName", "DeptID", "DeptName", "Date1"}; }

QVariantList OwnerValues()
{
    // The values follow OwnerColumns in order; Date1 is today's date in ui::DateText form, which
    // records when the item was entered.
    return {Key(CurrentUser.UserID), CurrentUser.UserName, Key(CurrentUser.DeptID), CurrentUser.DeptName,
            ui::DateText(Clock::today())};
}
}

namespace {
struct ToolButtonSpec {
    const char* name;
    const char* label;
    QStyle::StandardPixmap icon;
    void (TPlanListScreen::*handler)();
};

// Each entry ties a button's object name, label and icon to a TPlanListScreen member, so adding a
// button means adding one entry here.
const ToolButtonSpec ToolButtons[] = {
    {"bsSkinSpeedButton1", "新增", QStyle::SP_FileDialogNewFolder, &TPlanListScreen::AddClick},
    {"bsSkinSpeedButton2", "修改", QStyle::SP_FileDialogDetailedView, &TPlanListScreen::EditClick},
    {"bsSkinSpeedButton3", "查找", QStyle::SP_FileDialogContentsView, &TPlanListScreen::SearchClick},
    {"bsSkinSpeedButton4", "删除", QStyle::SP_TrashIcon, &TPlanListScreen::DeleteClick},
    {"bsSkinSpeedButton5", "关闭", QStyle::SP_DialogCloseButton, &TPlanListScreen::CloseClick},
};
}

TPlanListScreen::TPlanListScreen(const TListConfig& cfg, QWidget* parent) : TListScreen(cfg, parent)
{
    QWidget* bar = ui::ToolBar(this);
    for (const ToolButtonSpec& spec : ToolButtons) {
        QToolButton* button = ui::AddToolButton(bar, spec.name, QString::fromUtf8(spec.label), spec.icon);
        // The handler is copied out so the lambda does not capture the loop variable spec.
        const auto handler = spec.handler;
        connect(button, &QToolButton::clicked, this, ui::guarded([this, handler] { (this->*handler)(); }));
    }
    ui::EndToolBar(bar);
    SetBottomBar(bar);
}

void TPlanListScreen::SetSearchPanel(QComboBox* typeName, QLineEdit* typeText)
{
    SetSidePanel(ui::SearchPanel(this, typeName, typeText));
    connect(typeText, &QLineEdit::returnPressed, this, ui::guarded([this] { SearchClick(); }));
}

void TPlanListScreen::FormShow()
{
    SetOwnRowsFilter();
    RefreshList();
}

void TPlanListScreen::AddClick()
{
    // The editor lives only for this call, and the list refreshes after Open returns.
    std::unique_ptr<TEditorDialog> editor = NewEditor();
    editor->EditMode = QStringLiteral("add");
    editor->Open();
    RefreshList();
}

void TPlanListScreen::EditClick()
{
    const int id = SelectedID();
    // Nothing happens without a selected row: an empty list or an id of 0.
    if (RowCount() == 0 || id == 0)
        return;
    std::unique_ptr<TEditorDialog> editor = NewEditor();
    editor->EditMode = QStringLiteral("edit");
    editor->RecordID = id;
    editor->Open();
    RefreshList();
}

void TPlanListScreen::DeleteClick()
{
    const int id = SelectedID();
    if (RowCount() == 0 || id == 0)
        return;
    if (!ui::AskQuestion(QStringLiteral("是否删除当前记录？"), QStringLiteral("提示")))
        return;
    // The row is deleted from the list's own table inside ui::RunGuarded, and the list refreshes
    // afterwards.
    ui::RunGuarded([&] { dm().DeleteRow(config.table, id); });
    RefreshList();
}

void TPlanListScreen::CloseClick() { close(); }

/*
 * Describes week and month plans as two TPlanKind records (table, object names, caption, list
 * columns and the suggestion label). On them it builds one list screen and one editor that both
 * kinds share. The list searches for a whole period label. The editor presets both dates to today,
 * loads the selected row in edit mode, and checks code, period and date order before SaveByMode.
 * It then inserts with owner columns and clears, or updates the loaded row and closes.
 */
#include "plans/PlanWorkUnit.h"

#include "data/Clock.h"
#include "data/dmUnit.h"
#include "ui/DateInput.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

// A function-local static, built on the first call, so the returned reference stays valid for the
// rest of the run.
const TPlanKind& WeekPlan()
{
    static const TPlanKind kind{"hb_WeekWork",
                                "WeekWorkListForm",
                                "WeekWorkForm",
                                "周计划",
                                {{"PlanCode", "编号"},
                                 {"PlanTitle", "期号"},
                                 {"PlanMemo", "内容"},
                                 {"PlanFlag", "本周完成情况"},
                                 {"PlanReason", "未完成原因"},
                                 {"PlanJY", "意见建议"},
                                 {"StartDate", "开始日期"},
                                 {"EndDate", "结束日期"}},
                                "意见建议："};
    return kind;
}

// It differs from the week plan only in table, object names, caption, the captions of PlanMemo,
// PlanFlag and PlanJY, and the suggestion label.
const TPlanKind& MonthPlan()
{
    static const TPlanKind kind{"hb_MonthWork",
                                "MonthWorkListForm",
                                "MonthWorkForm",
                                "月计划",
                                {{"PlanCode", "编号"},
                                 {"PlanTitle", "期号"},
                                 {"PlanMemo", "本月计划"},
                                 {"PlanFlag", "本月完成情况"},
                                 {"PlanReason", "未完成原因"},
                                 {"PlanJY", "意见或建议"},
                                 {"StartDate", "开始日期"},
                                 {"EndDate", "结束日期"}},
                                "意见或建议："};
    return kind;
}

namespace {
// The same settings as the day list (newest ID first, the same count text), but with the kind's
// table and columns.
TListConfig PlanListConfig(const TPlanKind& kind)
{
    TListConfig c;
    c.table = kind.table;
    c.columns = kind.columns;
    c.orderBy = {TOrderTerm::Desc("ID")};
    c.countFormat = "共有：%1条记录";
    return c;
}
}

TPlanWorkListForm::TPlanWorkListForm(const TPlanKind& planKind, QWidget* parent)
    : TPlanListScreen(PlanListConfig(planKind), parent), kind(planKind)
{
    setObjectName(kind.listName);
    // "期号" is the only item; SearchClick adds a condition only while the text reads exactly "期号".
    TypeName = ui::Choice(this, "TypeName", {"期号"});   // free text allowed
    TypeName->setCurrentIndex(0);
    TypeText = ui::Text(this, "TypeText");
    SetSearchPanel(TypeName, TypeText);
}

void TPlanWorkListForm::SearchClick()
{
    // The period label is matched whole; an empty text, or another condition, lists all plans.
    SetOwnRowsFilter();
    // The text is bound untrimmed and compared with "=", so "第3期" finds only titles exactly "第3期";
    // "3" or "第3期 " with a trailing space finds none.
    if (TypeName->currentText() == "期号" && !TypeText->text().isEmpty()) {
        FilterText += " and PlanTitle=?";
        FilterParams << TypeText->text();
    }
    RefreshList();
}

TPlanWorkForm::TPlanWorkForm(const TPlanKind& planKind, QWidget* parent) : TEditorDialog(parent), kind(planKind)
{
    using namespace ui;
    setObjectName(kind.editorName);
    HistoryTable = kind.table;
    setWindowTitle(kind.caption);
    PlanCode = Text(this, "PlanCode");
    PlanTitle = Text(this, "PlanTitle");
    StartDate = new TDateEdit(this, "StartDate");
    EndDate = new TDateEdit(this, "EndDate");
    PlanMemo = Memo(this, "PlanMemo");
    PlanFlag = Memo(this, "PlanFlag");
    PlanReason = Memo(this, "PlanReason");
    PlanJY = Memo(this, "PlanJY");
    PlanMemo->setFixedHeight(100);
    PlanFlag->setFixedHeight(80);
    bsSkinButton1 = Button(this, "bsSkinButton1", "保存");
    bsSkinButton2 = Button(this, "bsSkinButton2", "关闭");

    auto* grid = new QGridLayout;
    // Each Row(…, r, …) followed by Row(…, r++, …) puts two fields on one grid row before r
    // advances. Code and period take row 0 and the two dates row 1. The four memos take rows 2 to
    // 5, each given the trailing 2.
    int r = 0;
    Row(grid, r, 0, "编号：", PlanCode, true);
    Row(grid, r++, 1, "期号：", PlanTitle, true);
    Row(grid, r, 0, "开始日期：", StartDate);
    Row(grid, r++, 1, "结束日期：", EndDate);
    Row(grid, r++, 0, "计划内容：", PlanMemo, false, 2);
    Row(grid, r++, 0, "完成情况：", PlanFlag, false, 2);
    Row(grid, r++, 0, "未完成原因：", PlanReason, false, 2);
    // Of the editor's labels, only this one comes from the plan kind.
    Row(grid, r++, 0, kind.jyLabel, PlanJY, false, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* buttons = ui::ButtonRow({bsSkinButton1, bsSkinButton2});
    layout->addLayout(buttons);
    setMinimumWidth(560);

    connect(bsSkinButton1, &QPushButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { CloseClick(); });
}

void TPlanWorkForm::FormShow()
{
    // A new plan starts and ends today; in edit mode ShowRecord then replaces the dates with the
    // stored ones.
    const QDate today = Clock::today();
    StartDate->setDate(today);
    EndDate->setDate(today);
    if (EditMode == "edit")
        ShowRecord();
}

void TPlanWorkForm::ShowRecord()
{
    // Loaded keeps the fetched row for EditRecord's UpdateLoaded.
    Loaded = dm().LoadRow(kind.table, RecordID);
    const QSqlRecord& q = Loaded;
    PlanCode->setText(q.value("PlanCode").toString());
    PlanTitle->setText(q.value("PlanTitle").toString());
    PlanFlag->setPlainText(q.value("PlanFlag").toString());
    PlanReason->setPlainText(q.value("PlanReason").toString());
    PlanMemo->setPlainText(q.value("PlanMemo").toString());
    PlanJY->setPlainText(q.value("PlanJY").toString());
    // A stored date that does not read as valid keeps today's date from FormShow.
    if (const QDate d = ui::StoredDate(q.value("StartDate")); d.isValid())
        StartDate->setDate(d);
    if (const QDate d = ui::StoredDate(q.value("EndDate")); d.isValid())
        EndDate->setDate(d);
}

void TPlanWorkForm::SaveClick()
{
    // A plan needs both a code and a period label before anything else is checked.
    if (!CheckRequired({{PlanCode->text(), "编号不能为空！"}, {PlanTitle->text(), "期号不能为空！"}}))
        return;
    // A plan ends on or after the day it starts.
    if (StartDate->date().isValid() && EndDate->date().isValid() && EndDate->date() < StartDate->date()) {
        // Only an end strictly before the start is refused, and only when both dates are valid; an
        // end equal to the start passes. Focus moves to the end date for correction.
        ui::ShowMessage("结束日期不能早于开始日期！");
        EndDate->setFocus(Qt::OtherFocusReason);
        return;
    }
    SaveByMode();
}

void TPlanWorkForm::CloseClick() { reject(); }

QStringList TPlanWorkForm::PlanColumns()
{
    // These columns follow the order of PlanValues one for one, not the order of the form, with
    // PlanFlag and PlanReason before PlanMemo.
    return {"PlanCode", "PlanTitle", "PlanFlag", "PlanReason", "PlanMemo", "PlanJY", "StartDate", "EndDate"};
}

QVariantList TPlanWorkForm::PlanValues() const
{
    // Both dates are stored as ui::DateText strings, the same form the day schedule uses.
    return {PlanCode->text(),         PlanTitle->text(),      PlanFlag->toPlainText(),
            PlanReason->toPlainText(), PlanMemo->toPlainText(), PlanJY->toPlainText(),
            ui::DateText(StartDate->date()), ui::DateText(EndDate->date())};
}

void TPlanWorkForm::SaveRecord()
{
    // A new row also gets plans::OwnerColumns. On success the dialog stays open, and ClearRecord
    // empties the text fields for the next plan.
    if (ui::Stored([this] { dm().InsertRow(kind.table, PlanColumns() + plans::OwnerColumns(), PlanValues() + plans::OwnerValues()); },
                   "记录保存成功！", "无法保存记录"))
        ClearRecord();
}

void TPlanWorkForm::ClearRecord()
{
    // The dates stay for the next plan.
    PlanCode->clear();
    PlanTitle->clear();
    PlanMemo->clear();
    PlanFlag->clear();
    PlanReason->clear();
    PlanJY->clear();
}

// On success the dialog is accepted and closes, and the list refreshes after Open returns.
void TPlanWorkForm::EditRecord()
{
    // The owner and the entry date stay as they were.
    if (ui::Stored([this] { dm().UpdateLoaded(kind.table, PlanColumns(), PlanValues(), Loaded); }, "记录修改成功！",
                   "无法修改记录"))
        accept();
}

/*
 * Runs the visit editor dialog. The constructor builds the fields, lays them out in a grid and
 * wires the buttons. FormShow fills the two choice boxes and, in edit mode, loads the stored row,
 * then records the notes as they are so Esc can tell whether anything was typed. Saving first
 * checks the required boxes and then reaches SaveRecord or EditRecord. Each of these opens a
 * TTransaction, holds the customer row, writes the visit from the parallel StoredColumns and
 * StoredValues lists, stamps the customer and commits. After a successful add, the form stays open
 * with the per-visit boxes cleared so the next visit can be entered; after a successful edit, it
 * closes with accept.
 */
#include "customers/VisitInfoUnit.h"

#include "customers/AttachmentBlock.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "ui/FormParts.h"
#include "ui/InputRules.h"
#include "ui/Dialogs.h"
#include "ui/DateInput.h"
#include "ui/Fillers.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Puts two widgets side by side in a row without margins. A tool button on the right keeps its
// natural width (stretch 0), while any other right-hand widget shares the width equally with the
// left one.
QWidget* Pair(QWidget* parent, QWidget* left, QWidget* right)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(left, 1);
    row->addWidget(right, right->inherits("QToolButton") ? 0 : 1);
    return box;
}
}

TVisitInfoForm::TVisitInfoForm(QWidget* parent) : TEditorDialog(parent)
{
    using namespace ui;
    setObjectName("VisitInfoForm");
    HistoryTable = "hb_VisitInfo";
    setWindowTitle("拜访情况");
    VisCode = Text(this, "VisCode");
    VisType = Choice(this, "VisType");
    CusName = Text(this, "CusName");
    // The customer name is only filled by ShowRecord or by ReceiveCustomer, which also set
    // CustomerID, so the shown name and the stored id change together.
    CusName->setReadOnly(true);
    bsSkinSpeedButton1 = new QToolButton(this);
    bsSkinSpeedButton1->setObjectName("bsSkinSpeedButton1");
    bsSkinSpeedButton1->setText("...");
    VisPerson = Text(this, "VisPerson");
    VisState = Choice(this, "VisState");
    VisDate = new TDateEdit(this, "VisDate");
    VisTime = new TTimeEdit(this, "VisTime");
    NextDate = new TDateEdit(this, "NextDate");
    NextTime = new TTimeEdit(this, "NextTime");
    SetCaption(VisDate, "拜访日期");
    SetCaption(VisTime, "拜访时间");
    SetCaption(NextDate, "下次回访日期");
    SetCaption(NextTime, "下次回访时间");
    // A new visit starts at the moment it is entered.
    const QDateTime now = Clock::now();
    VisDate->setDate(now.date());
    NextDate->setDate(now.date());
    VisTime->setTime(now.time());
    NextTime->setTime(now.time());
    GTMB = Memo(this, "GTMB");
    GTNR = Memo(this, "GTNR");
    bsSkinButton1 = Button(this, "bsSkinButton1", "保存");
    bsSkinButton2 = Button(this, "bsSkinButton2", "关闭");

    auto* grid = new QGridLayout;
    int r = 0;
    // r only advances on the second-column call, so each pair of calls shares a grid row: 编号 and
    // 接触方式 both land on row 0, and r then becomes 1.
    Row(grid, r, 0, "编号：", VisCode, true);
    Row(grid, r++, 1, "接触方式：", VisType);
    Row(grid, r, 0, "客户名称：", Pair(this, CusName, bsSkinSpeedButton1), true);
    Row(grid, r++, 1, "接待人：", VisPerson);
    Row(grid, r, 0, "拜访情况：", VisState);
    Row(grid, r++, 1, "拜访日期：", Pair(this, VisDate, VisTime));
    // From here on each row holds a single field, so every call advances r.
    Row(grid, r++, 0, "下次回访：", Pair(this, NextDate, NextTime));
    Row(grid, r++, 0, "沟通目标：", GTMB, false, 2);
    Row(grid, r++, 0, "沟通内容：", GTNR, false, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    Attachments = new TAttachmentBlock(this, "附件");
    layout->addWidget(Attachments);
    Attachments->TabAfter(GTNR);
    auto* buttons = ui::ButtonRow({bsSkinButton1, bsSkinButton2});
    layout->addLayout(buttons);

    connect(bsSkinButton1, &QPushButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, ui::guarded([this] { PickCustomerClick(); }));
}

void TVisitInfoForm::FormShow()
{
    // The lists are filled before ShowRecord so that its setCurrentText calls can find the stored
    // texts among the items.
    FillDatumCombo(VisType, "A006");
    FillDatumCombo(VisState, "A001");
    if (EditMode == QStringLiteral("edit"))
        ShowRecord();
    // The attachment owner needs the stored record: its key is built from CustomerID, which
    // ShowRecord has just set, and RecordID. A visit being added has no RecordID yet, so the block
    // is shown as unavailable instead.
    if (EditMode == QStringLiteral("edit"))
        Attachments->SetOwner({CustomerID.toLongLong(), 0, RecordID});
    else
        Attachments->SetUnavailable("拜访记录保存后，修改该记录时可添加附件。");
    // The baseline is taken after loading, so loaded notes do not count as changes when Esc is
    // pressed.
    shownNotes = Notes();
}

// The two memos are joined with a NUL character so that moving text from one to the other still
// counts as a change: "ab"+"" and "a"+"b" give different strings.
QString TVisitInfoForm::Notes() const { return GTMB->toPlainText() + QChar(0) + GTNR->toPlainText(); }

void TVisitInfoForm::keyPressEvent(QKeyEvent* event)
{
    // Esc after notes were typed asks first, as the other editors do.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && EditMode != QLatin1String("see") &&
        Notes() != shownNotes && !ui::AskQuestion(QStringLiteral("是否放弃所做的修改？"))) {
        // Accepting the key and returning without calling the base handler leaves the dialog open
        // when the user declines to discard. In see mode, when a modifier is held, or when the
        // notes are unchanged, Esc goes straight to the base handler.
        event->accept();
        return;
    }
    TEditorDialog::keyPressEvent(event);
}

void TVisitInfoForm::ShowRecord()
{
    // The loaded record is kept because EditRecord passes it to UpdateLoaded as the row being
    // changed.
    Loaded = dm().LoadRow("hb_VisitInfo", RecordID);
    const QSqlRecord& q = Loaded;
    VisCode->setText(q.value("VisCode").toString());
    // A null CusID becomes an empty CustomerID. StoredValues writes an empty CustomerID back as
    // null, and HoldCustomer skips it.
    CustomerID = q.value("CusID").isNull() ? QString() : q.value("CusID").toString();
    CusName->setText(q.value("CusName").toString());
    VisPerson->setText(q.value("VisPerson").toString());
    VisType->setCurrentText(q.value("VisType").toString());
    VisState->setCurrentText(q.value("VisState").toString());
    // A stored date or time replaces the constructor's default of the current moment only when it
    // is valid; otherwise the field keeps that default.
    if (const QDate d = ui::StoredDate(q.value("VisDate")); d.isValid())
        VisDate->setDate(d);
    if (const QTime t = ui::StoredTime(q.value("VisTime")); t.isValid())
        VisTime->setTime(t);
    if (const QDate d = ui::StoredDate(q.value("NextDate")); d.isValid())
        NextDate->setDate(d);
    if (const QTime t = ui::StoredTime(q.value("NextTime")); t.isValid())
        NextTime->setTime(t);
    GTMB->setPlainText(q.value("GTMB").toString());
    GTNR->setPlainText(q.value("GTNR").toString());
}

// The purpose is ignored because this editor only ever opens the picker with purpose 1.
void TVisitInfoForm::ReceiveCustomer(int, const QString& id, const QString& customer)
{
    CustomerID = id;
    CusName->setText(customer);
}

// Opens the picker with purpose 1 and this form as receiver; a choice comes back through
// ReceiveCustomer.
void TVisitInfoForm::PickCustomerClick() { TgetCustomerForm::Pick(this, 1, this); }

void TVisitInfoForm::SaveClick()
{
    // Both the code box and the customer name must be non-empty before SaveByMode runs.
    if (CheckRequired({{VisCode->text(), "客户编号不能为空！"}, {CusName->text(), "客户名称不能为空！"}}))
        SaveByMode();
}

void TVisitInfoForm::CloseClick() { reject(); }

// The 17 names pair by position with the 17 values of StoredValues, so both lists must change
// together.
QStringList TVisitInfoForm::StoredColumns()
{
    return {"VisCode", "CusID",  "CusName", "VisPerson", "VisType", "VisState", "VisDate",  "VisTime", "NextDate",
            "NextTime", "GTMB",  "GTNR",    "UserID",    "UserName", "Date1",   "DeptID",   "DeptName"};
}

// The last five values come from the current user and today's date, so every save, edits included,
// restamps the row with whoever saved it and when. Date1 is also the list's sort key.
QVariantList TVisitInfoForm::StoredValues() const
{
    return {VisCode->text(),
            CustomerID.isEmpty() ? QVariant() : QVariant(CustomerID.toLongLong()),
            CusName->text(),
            VisPerson->text(),
            VisType->currentText(),
            VisState->currentText(),
            ui::DateText(VisDate->date()),
            ui::TimeText(VisTime->time()),
            ui::DateText(NextDate->date()),
            ui::TimeText(NextTime->time()),
            GTMB->toPlainText(),
            GTNR->toPlainText(),
            CurrentUser.UserID.toLongLong(),
            CurrentUser.UserName,
            ui::DateText(Clock::today()),
            CurrentUser.DeptID.toLongLong(),
            CurrentUser.DeptName};
}

// Binds the state, the visit date and the customer id, in that order. An empty CustomerID is bound
// as null.
void TVisitInfoForm::StampCustomer()
{
    // The customer carries the state and date of the visit saved last, in the visit's transaction:
    // a failure fails the save.
    dm().Run(SqlDialect::StampVisit(),
            {VisState->currentText(), ui::DateText(VisDate->date()),
             CustomerID.isEmpty() ? QVariant() : QVariant(CustomerID.toLongLong())});
}

// Inside the transaction the steps run in this order: hold the customer, insert the visit, stamp
// the customer. If any step fails, the commit is not reached. On success only the code, person and
// notes are cleared, so the type, state, customer and dates carry over to the next visit.
void TVisitInfoForm::SaveRecord()
{
    const bool saved = ui::Stored(
        [this] {
            TTransaction transaction;
            HoldCustomer();
            dm().InsertRow("hb_VisitInfo", StoredColumns(), StoredValues());
            StampCustomer();
            transaction.commit();
        },
        "记录保存成功！", "无法保存记录");
    if (saved)
        ClearRecord();
}

// Without a customer there is nothing to hold.
void TVisitInfoForm::HoldCustomer()
{
    // A visit never belongs to a customer another user deleted meanwhile.
    if (!CustomerID.isEmpty())
        dm().HoldRows("hb_CustomerInfo", "ID", CustomerID.toLongLong(), "此客户已被其他用户删除，拜访记录没有保存！");
}

void TVisitInfoForm::ClearRecord()
{
    VisCode->clear();
    VisPerson->clear();
    GTMB->clear();
    GTNR->clear();
    // The baseline is reset so that Esc right after a save does not ask.
    shownNotes = Notes();
}

// Follows the same steps as SaveRecord but updates the loaded row, and closes the dialog with
// accept once the change is saved.
void TVisitInfoForm::EditRecord()
{
    const bool saved = ui::Stored(
        [this] {
            TTransaction transaction;
            HoldCustomer();
            dm().UpdateLoaded("hb_VisitInfo", StoredColumns(), StoredValues(), Loaded);
            StampCustomer();
            transaction.commit();
        },
        "记录修改成功！", "无法修改记录");
    if (saved)
        accept();
}

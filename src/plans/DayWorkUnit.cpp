/*
 * Edits one hb_DayWork item. FormShow fills the urgency list, sets date and time to now, and in
 * edit mode loads the selected row over those defaults. SaveClick requires a subject and content
 * before SaveByMode. The SaveRecord override inserts a new row with the owner columns and clears
 * the form for the next item. The EditRecord override updates the loaded row and closes the
 * dialog.
 */
#include "plans/DayWorkUnit.h"

#include "data/Clock.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "plans/PlanParts.h"
#include "ui/DateInput.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/InputRules.h"
#include "ui/Fillers.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

TDayWorkForm::TDayWorkForm(QWidget* parent) : TEditorDialog(parent)
{
    using namespace ui;
    setObjectName("DayWorkForm");
    HistoryTable = "hb_DayWork";
    setWindowTitle("日程安排");
    // Its items come from datum A016, filled in FormShow.
    State = Choice(this, "State");
    Title = Text(this, "Title");
    Memo1 = Memo(this, "Memo1");
    Memo1->setFixedHeight(140);
    PlantDate = new TDateEdit(this, "PlantDate");
    PlantTime = new TTimeEdit(this, "PlantTime");
    SetCaption(PlantDate, "安排日期");
    SetCaption(PlantTime, "安排时间");
    bsSkinButton1 = Button(this, "bsSkinButton1", "保存");
    bsSkinButton2 = Button(this, "bsSkinButton2", "关闭");

    auto* when = new QWidget(this);
    auto* whenRow = new QHBoxLayout(when);
    whenRow->setContentsMargins(0, 0, 0, 0);
    whenRow->addWidget(PlantDate, 1);
    whenRow->addWidget(PlantTime, 1);

    auto* grid = new QGridLayout;
    Row(grid, 0, 0, "紧急程度：", State);
    Row(grid, 1, 0, "日程主题：", Title, true);
    Row(grid, 2, 0, "安排内容：", Memo1, true);
    Row(grid, 3, 0, "安排日期：", when);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* buttons = ui::ButtonRow({bsSkinButton1, bsSkinButton2});
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // Save runs through ui::guarded, like the list's tool buttons; Close only rejects the dialog.
    connect(bsSkinButton1, &QPushButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { CloseClick(); });
}

void TDayWorkForm::FormShow()
{
    FillDatumCombo(State, "A016");
    // A new item starts at the moment it is entered.
    const QDateTime now = Clock::now();
    PlantDate->setDate(now.date());
    PlantTime->setTime(now.time());
    if (EditMode == "edit")
        ShowRecord();
}

void TDayWorkForm::ShowRecord()
{
    // Loaded keeps the fetched row so that EditRecord can later pass it to UpdateLoaded; it is set
    // only here, in edit mode.
    Loaded = dm().LoadRow("hb_DayWork", RecordID);
    const QSqlRecord& q = Loaded;
    State->setCurrentText(q.value("State").toString());
    Title->setText(q.value("Title").toString());
    Memo1->setPlainText(q.value("Memo1").toString());
    // A stored date or time that does not read as valid leaves the current-moment default from
    // FormShow in place.
    if (const QDate d = ui::StoredDate(q.value("PlantDate")); d.isValid())
        PlantDate->setDate(d);
    if (const QTime t = ui::StoredTime(q.value("PlantTime")); t.isValid())
        PlantTime->setTime(t);
}

void TDayWorkForm::SaveClick()
{
    // Nothing is stored unless CheckRequired accepts both the subject and the content.
    if (CheckRequired({{Title->text(), "日程主题不能为空！"}, {Memo1->toPlainText(), "日程内容不能为空！"}}))
        SaveByMode();
}

void TDayWorkForm::CloseClick() { reject(); }

QStringList TDayWorkForm::ItemColumns() { return {"State", "Title", "Memo1", "PlantDate", "PlantTime"}; }

QVariantList TDayWorkForm::ItemValues() const
{
    // These values follow ItemColumns one for one, so a column added there needs its value here in
    // the same place; date and time are stored as ui::DateText and ui::TimeText strings.
    return {State->currentText(), Title->text(), Memo1->toPlainText(), ui::DateText(PlantDate->date()),
            ui::TimeText(PlantTime->time())};
}

void TDayWorkForm::SaveRecord()
{
    // A new row also gets plans::OwnerColumns (user, department, entry date). On success the
    // dialog stays open and only subject and content are cleared.
    if (ui::Stored([this] { dm().InsertRow("hb_DayWork", ItemColumns() + plans::OwnerColumns(), ItemValues() + plans::OwnerValues()); },
                   "记录保存成功！", "无法保存记录"))
        ClearRecord();
}

void TDayWorkForm::ClearRecord()
{
    // Urgency, date and time stay for the next item of the same day.
    Title->clear();
    Memo1->clear();
}

// On success the dialog is accepted and closes, and the list refreshes after Open returns.
void TDayWorkForm::EditRecord()
{
    // The owner and the entry date stay as they were.
    if (ui::Stored([this] { dm().UpdateLoaded("hb_DayWork", ItemColumns(), ItemValues(), Loaded); }, "记录修改成功！",
                   "无法修改记录"))
        accept();
}

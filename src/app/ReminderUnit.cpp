/*
 * Finds due reminders on a timer and lets the user act on them in a window that stays on top of
 * the others. TReminderService's timer calls Check every CheckSeconds. Check asks the
 * TReminderWatch for the due items, and only when some are new it fills TReminderForm and Notify
 * shows the window and a tray message. The form works on its selected rows through the plans
 * functions and drops the rows that were saved. It then emits Changed(false), and the service
 * makes the watch forget what the window no longer shows. Opening an item emits Changed(true),
 * which rereads the due items without announcing them again.
 */
#include "app/ReminderUnit.h"

#include "app/ScreenCatalog.h"
#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "files/Texts.h"
#include "ui/DateInput.h"
#include "ui/Dialogs.h"
#include "ui/EditorDialog.h"
#include "ui/FormParts.h"
#include "ui/GridView.h"
#include "ui/QueryModel.h"
#include "ui/InputRules.h"
#include "ui/ProgramIcon.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using plans::TReminder;

namespace {
// The chosen moment of 稍后提醒: a date and a time, starting at the next full hour.
class TLaterForm : public QDialog {
public:
    explicit TLaterForm(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("LaterForm"));
        setWindowTitle(QStringLiteral("稍后提醒"));
        date = new TDateEdit(this, QStringLiteral("LaterDate"));
        time = new TTimeEdit(this, QStringLiteral("LaterTime"));
        // Adding an hour and then dropping the minutes gives the next full hour: at 14:25 the form
        // offers 15:00; at 23:40 it offers 00:00 of the next day, because the date comes from the
        // same shifted moment.
        const QDateTime next = Clock::now().addSecs(3600);
        date->setDate(next.date());
        time->setTime(QTime(next.time().hour(), 0));
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("提醒日期："), date);
        form->addRow(QStringLiteral("提醒时间："), time);
        ui::SetCaption(date, QStringLiteral("提醒日期"));
        ui::SetCaption(time, QStringLiteral("提醒时间"));
        QPushButton* ok = ui::Button(this, QStringLiteral("btnOK"), QStringLiteral("确定"));
        QPushButton* cancel = ui::Button(this, QStringLiteral("btnCancel"), QStringLiteral("取消"));
        connect(ok, &QPushButton::clicked, this, [this] {
            // A failed input rule, or a moment that is not after now, returns without accept(), so
            // the dialog stays open for a correction.
            if (!ui::CheckInputs(this))
                return;
            if (Moment() <= Clock::now()) {
                ui::ShowMessage(QStringLiteral("提醒时间必须晚于现在！"));
                return;
            }
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(ui::ButtonRow({ok, cancel}));
    }
    // The date and time edits are combined here, and PutOff receives exactly this value.
    QDateTime Moment() const { return QDateTime(date->date(), time->time()); }

private:
    TDateEdit* date;
    TTimeEdit* time;
};
}

void OpenReminderRecord(const QString& kind, qlonglong id, QWidget* parent)
{
    // Any kind other than plans::VisitKind opens the day-work editor.
    const QString editor = kind == plans::VisitKind ? QStringLiteral("TVisitInfoForm") : QStringLiteral("TDayWorkForm");
    TEditorDialog* dialog = ScreenCatalog().CreateEditor(editor, parent);
    if (!dialog)
        return;
    dialog->EditMode = QStringLiteral("edit");
    dialog->RecordID = int(id);
    dialog->Open();
    // Deletion is deferred until control goes back to the event loop, after Open has returned.
    dialog->deleteLater();
}

TReminderForm::TReminderForm(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint), ReminderGrid(new QTableView(this)), model(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("ReminderForm"));
    setWindowTitle(QStringLiteral("提醒"));
    // Not modal, so the user can keep working in the main window while reminders stay listed on
    // top.
    setModal(false);
    resize(640, 320);
    ReminderGrid->setObjectName(QStringLiteral("ReminderGrid"));
    model->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("类别"), QStringLiteral("内容"), QStringLiteral("客户")});
    ReminderGrid->setModel(model);
    ui::SetupGrid(ReminderGrid);
    ReminderGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ReminderGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ReminderGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    DoneButton = ui::Button(this, QStringLiteral("DoneButton"), QStringLiteral("完成"));
    LaterButton = new QToolButton(this);
    LaterButton->setObjectName(QStringLiteral("LaterButton"));
    LaterButton->setText(QStringLiteral("稍后提醒"));
    LaterButton->setToolTip(QStringLiteral("%1 分钟后再提醒；其他时间见菜单").arg(plans::ReminderLaterMinutes));
    LaterButton->setPopupMode(QToolButton::MenuButtonPopup);
    LaterButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(LaterButton);
    menu->setObjectName(QStringLiteral("LaterMenu"));
    // Each choice gives its minutes to LaterClick; LaterDay's 24 * 60 puts the item off to the
    // same time tomorrow.
    const struct {
        const char* name;
        const char* text;
        int minutes;
    } choices[] = {{"Later10", "10分钟后", 10}, {"Later30", "30分钟后", 30}, {"Later60", "1小时后", 60}, {"LaterDay", "明天此时", 24 * 60}};
    for (const auto& c : choices) {
        QAction* action = menu->addAction(QString::fromUtf8(c.text));
        action->setObjectName(QString::fromLatin1(c.name));
        // Copied into a local so that each action's lambda keeps its own value.
        const int minutes = c.minutes;
        connect(action, &QAction::triggered, this, ui::guarded([this, minutes] { LaterClick(minutes); }));
    }
    QAction* chosen = menu->addAction(QStringLiteral("选择时间…"));
    chosen->setObjectName(QStringLiteral("LaterChosen"));
    connect(chosen, &QAction::triggered, this, ui::guarded([this] { LaterChosenClick(); }));
    LaterButton->setMenu(menu);
    OpenButton = ui::Button(this, QStringLiteral("OpenButton"), QStringLiteral("打开"));
    connect(DoneButton, &QPushButton::clicked, this, ui::guarded([this] { DoneClick(); }));
    connect(LaterButton, &QToolButton::clicked, this, ui::guarded([this] { LaterClick(plans::ReminderLaterMinutes); }));
    connect(OpenButton, &QPushButton::clicked, this, ui::guarded([this] { OpenClick(); }));
    connect(ReminderGrid, &QTableView::doubleClicked, this, ui::guarded([this] { OpenClick(); }));
    // Enter on the grid does what a double-click does.
    ui::OnEnter(ReminderGrid, [this] { ui::RunGuarded([this] { OpenClick(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ReminderGrid, 1);
    layout->addLayout(ui::ButtonRow({DoneButton, LaterButton, OpenButton}));
}

void TReminderForm::SetItems(const QList<TReminder>& shown)
{
    // The selection follows its items across a reload.
    QSet<QString> selected;
    // The old rows index the old list, so their keys must be read before items is replaced.
    for (int row : SelectedRows())
        selected.insert(items[row].Key());
    items = shown;
    // Every old row is removed before the new list is appended, so the grid never mixes the two
    // lists.
    model->removeRows(0, model->rowCount());
    for (const TReminder& item : items) {
        QList<QStandardItem*> cells{new QStandardItem(item.due.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
                                    new QStandardItem(item.category), new QStandardItem(item.content),
                                    new QStandardItem(item.customer)};
        model->appendRow(cells);
    }
    for (int row = 0; row < items.size(); ++row)
        if (selected.contains(items[row].Key()))
            ReminderGrid->selectionModel()->select(model->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // When nothing is current, the first row becomes current, so SelectedRows still has a row for
    // the buttons to act on.
    if (!items.isEmpty() && !ReminderGrid->currentIndex().isValid())
        ReminderGrid->setCurrentIndex(model->index(0, 0));
    ui::FitColumns(ReminderGrid);
    // The content column is set to stretch again after fitting, so it takes the remaining width.
    ReminderGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // All three buttons are disabled on an empty list.
    DoneButton->setEnabled(!items.isEmpty());
    LaterButton->setEnabled(!items.isEmpty());
    OpenButton->setEnabled(!items.isEmpty());
}

QList<int> TReminderForm::SelectedRows() const
{
    QList<int> rows;
    // Rows past the end of items are skipped, so every index returned is valid in items.
    if (ReminderGrid->selectionModel())
        for (const QModelIndex& index : ReminderGrid->selectionModel()->selectedRows())
            if (index.row() < items.size())
                rows << index.row();
    if (rows.isEmpty() && ReminderGrid->currentIndex().isValid() && ReminderGrid->currentIndex().row() < items.size())
        rows << ReminderGrid->currentIndex().row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Builds the list without the given rows and shows it. It emits Changed(false) even when rows is
// empty, and it hides the window once nothing is left.
void TReminderForm::RemoveRows(const QList<int>& rows)
{
    QList<TReminder> left;
    for (int row = 0; row < items.size(); ++row)
        if (!rows.contains(row))
            left << items[row];
    // The selection and current index are cleared first, so SetItems carries no old selection over
    // and makes the first remaining row current.
    ReminderGrid->clearSelection();
    ReminderGrid->setCurrentIndex({});
    SetItems(left);
    emit Changed(false);
    if (items.isEmpty())
        hide();
}

// Marks the rows one at a time. On a DbError only the rows already saved leave the window: with
// rows 0, 1 and 2 and a failure at row 1, row 0 goes and rows 1 and 2 stay.
void TReminderForm::DoneClick()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    QList<int> done;
    try {
        for (int row : rows) {
            plans::MarkReminderDone(items[row], Clock::now());
            done << row;
        }
    } catch (const DbError& e) {
        RemoveRows(done);
        ui::ShowFailure(QStringLiteral("无法保存提醒的状态"), e);
        return;
    }
    RemoveRows(done);
}

// Same pattern as DoneClick: each row is put off in turn, and only the rows saved before a failure
// are removed.
void TReminderForm::PutOff(const QDateTime& until)
{
    const QList<int> rows = SelectedRows();
    QList<int> put;
    try {
        for (int row : rows) {
            plans::PutReminderOff(items[row], until);
            put << row;
        }
    } catch (const DbError& e) {
        RemoveRows(put);
        ui::ShowFailure(QStringLiteral("无法保存提醒的状态"), e);
        return;
    }
    RemoveRows(put);
}

void TReminderForm::LaterClick(int minutes)
{
    // Whole seconds, as stored.
    const QDateTime now = Clock::now();
    // The milliseconds are dropped before adding: at 14:25:07.834 and 10 minutes the item is put
    // off to 14:35:07.
    PutOff(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())).addSecs(minutes * 60));
}

void TReminderForm::LaterChosenClick()
{
    // The selection is checked before the dialog opens, so the user is not asked for a time when
    // nothing would be put off.
    if (SelectedRows().isEmpty())
        return;
    TLaterForm later(this);
    if (ui::RunModal(&later) != QDialog::Accepted)
        return;
    PutOff(later.Moment());
}

void TReminderForm::OpenClick()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // Only the first selected row is opened. Its copy keeps kind and id fixed even if the list is
    // reloaded while the editor runs.
    const TReminder item = items[rows.first()];
    OpenReminderRecord(item.kind, item.id, this);
    // The item may have been moved to another time meanwhile.
    emit Changed(true);
}

TReminderService::TReminderService(QWidget* mainWindow)
    : QObject(mainWindow), window(mainWindow), form(new TReminderForm(mainWindow)), timer(new QTimer(this))
{
    setObjectName(QStringLiteral("ReminderService"));
    timer->setObjectName(QStringLiteral("ReminderTimer"));
    timer->setInterval(CheckSeconds * 1000);
    connect(timer, &QTimer::timeout, this, [this] { Check(); });
    connect(form, &TReminderForm::Changed, this, [this](bool reread) {
        if (!reread) {
            // Done or put off: what the window no longer shows leaves the watch's list too.
            QSet<QString> shown;
            for (const TReminder& item : form->Items())
                shown.insert(item.Key());
            // The loop runs over a copy so that Forget can change the watch's list while the loop
            // goes on.
            for (const TReminder& item : QList<TReminder>(watch.Due()))
                if (!shown.contains(item.Key()))
                    watch.Forget(item);
            return;
        }
        // What is due now, without announcing it again.
        try {
            // The list is reread with no fresh list and replaces the form's items, so nothing is
            // announced and Notify does not run.
            form->SetItems(watch.Check(Clock::now(), nullptr, true));
        } catch (const DbError& e) {
            ui::ShowFailure(QStringLiteral("无法读取提醒"), e);
        }
    });
    // Without a system tray, tray stays null; Start and Notify test it before use.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray = new QSystemTrayIcon(ui::ProgramIcon(), this);
        tray->setObjectName(QStringLiteral("ReminderTray"));
        tray->setToolTip(QStringLiteral("提醒"));
        connect(tray, &QSystemTrayIcon::messageClicked, this, [this] {
            form->show();
            form->raise();
        });
        connect(tray, &QSystemTrayIcon::activated, this, [this] {
            if (!form->Items().isEmpty()) {
                form->show();
                form->raise();
            }
        });
    }
}

void TReminderService::Start()
{
    // Resetting the watch makes every item that is due now count as fresh again at the first Check
    // below.
    watch.Reset();
    failureShown = false;
    form->SetItems({});
    form->hide();
    if (tray)
        tray->setVisible(!CurrentUser.UserID.isEmpty());
    Check();
    // The first check above runs at once; the timer then repeats it every CheckSeconds.
    timer->start();
}

void TReminderService::Check()
{
    if (CurrentUser.UserID.isEmpty())
        return;   // between two sessions
    QList<TReminder> fresh;
    QList<TReminder> due;
    try {
        due = watch.Check(Clock::now(), &fresh);
    } catch (const DbError& e) {
        // Only the first failure is shown; the flag is cleared on the next successful read, so a
        // new failure after that is shown again.
        if (!failureShown) {
            failureShown = true;
            ui::ShowFailure(QStringLiteral("无法读取提醒"), e);
        }
        return;
    }
    failureShown = false;
    // With no fresh item the window is left as it is, and nothing is raised or announced.
    if (fresh.isEmpty())
        return;   // the window already shows what is due
    form->SetItems(due);
    Notify(fresh);
}

void TReminderService::Notify(const QList<TReminder>& fresh)
{
    form->show();
    form->raise();
    if (tray && tray->isVisible()) {
        QStringList lines;
        // At most three items are listed: with five fresh items the message has three lines and a
        // last line giving the total of 5.
        for (const TReminder& item : fresh.mid(0, 3))
            lines << item.due.toString(QStringLiteral("HH:mm ")) + item.category + QLatin1Char(' ') + item.content;
        if (fresh.size() > 3)
            lines << QStringLiteral("……共 %1 条").arg(fresh.size());
        // The message asks to stay for 10000 ms (ten seconds).
        tray->showMessage(QStringLiteral("提醒"), lines.join(QLatin1Char('\n')), QSystemTrayIcon::Information, 10000);
    }
}

TReminderService* StartReminders(QWidget* mainWindow)
{
    // The constructor sets this object name, so a second call finds the same service among the
    // window's direct children, and Start resets it for the new session.
    auto* service = mainWindow->findChild<TReminderService*>(QStringLiteral("ReminderService"), Qt::FindDirectChildrenOnly);
    if (!service)
        service = new TReminderService(mainWindow);
    service->Start();
    return service;
}

#pragma once
// The reminder window and the check behind it: every 30 seconds (and at login) the logged-in
// user's due items are read from the program's clock; an item new to the session opens the window
// (not modal, on top of the other windows) and, where the desktop has a tray, a notification.
#include "plans/Reminders.h"

#include <QDialog>
#include <QObject>

class QStandardItemModel;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QToolButton;
class QPushButton;

// ReminderForm: the due items (时间|类别|内容|客户) with 完成, 稍后提醒 (10 minutes, or a time of
// the menu or one chosen) and 打开 (the item's editor).
class TReminderForm : public QDialog {
    Q_OBJECT
public:
    explicit TReminderForm(QWidget* parent = nullptr);

    void SetItems(const QList<plans::TReminder>& items);
    const QList<plans::TReminder>& Items() const { return items; }

    // On the selected rows (the current one when none is selected).
    void DoneClick();
    void LaterClick(int minutes);
    void LaterChosenClick();   // a date and time asked in a small dialog
    void OpenClick();

signals:
    // Items were done or put off (left is what the window still shows), or one was opened in its
    // editor (reread: its time may have changed).
    void Changed(bool reread);

private:
    QList<int> SelectedRows() const;
    void PutOff(const QDateTime& until);
    void RemoveRows(const QList<int>& rows);

    QList<plans::TReminder> items;
    QTableView* ReminderGrid;
    QStandardItemModel* model;
    QPushButton* DoneButton;
    QToolButton* LaterButton;
    QPushButton* OpenButton;
};

// Opens the editor of a schedule item (TDayWorkForm) or of a visit (TVisitInfoForm) in edit mode
// over parent. Raises DbError.
void OpenReminderRecord(const QString& kind, qlonglong id, QWidget* parent);

// The check: owned by the main window while a user is logged in.
class TReminderService : public QObject {
    Q_OBJECT
public:
    static constexpr int CheckSeconds = 30;
    explicit TReminderService(QWidget* window);

    // A new session: forgets what was announced, checks at once (what fell due meanwhile) and then
    // every CheckSeconds.
    void Start();
    // Reads the due items at the clock's now; opens the window when one is new to the session and
    // refreshes it while it shows. A failed read is shown once per session, the check goes on.
    void Check();

    TReminderForm* Form() const { return form; }
    QTimer* Timer() const { return timer; }

private:
    void Notify(const QList<plans::TReminder>& fresh);

    QWidget* window;
    TReminderForm* form;
    QTimer* timer;
    QSystemTrayIcon* tray = nullptr;
    plans::TReminderWatch watch;
    bool failureShown = false;
};

// The main window's reminder check (made at its first call), started for the user who logged in.
TReminderService* StartReminders(QWidget* mainWindow);

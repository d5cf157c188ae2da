-- Follow-ups that come to the salesperson (the server's: postgresql/21_reminders.sql).

-- What a user did with a reminder: an item of his day schedule (ItemKind 'DayWork', ItemID its
-- hb_DayWork.ID) or the next follow-up of one of his visits ('Visit', hb_VisitInfo.ID). Done
-- (DoneTime set) it never comes again; put off (LaterTime) it comes again at that moment. An item
-- without a row is reminded at its own time.
CREATE TABLE IF NOT EXISTS hb_ReminderState (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    ItemKind    TEXT NOT NULL,
    ItemID      INTEGER NOT NULL,
    UserID      INTEGER NOT NULL,
    DoneTime    TEXT,                     -- yyyy-MM-dd HH:mm:ss, when marked done
    LaterTime   TEXT                      -- yyyy-MM-dd HH:mm:ss, put off until then
) STRICT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_ReminderState_Item ON hb_ReminderState (UserID, ItemKind, ItemID);

-- After how many days without a visit a customer of a type counts as neglected; a type without a
-- row takes the default of 30 days.
CREATE TABLE IF NOT EXISTS hb_NeglectRule (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    CusType     TEXT NOT NULL,            -- a 客户类型 of the dictionary
    Days        INTEGER NOT NULL
) STRICT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_NeglectRule_CusType ON hb_NeglectRule (CusType);

-- The visits' next follow-ups of one user, by their date and time.
CREATE INDEX IF NOT EXISTS ix_VisitInfo_User_NextDate ON hb_VisitInfo (UserID, NextDate, NextTime);

-- The check every 30 seconds finds the items a user put off to a moment since the last check.
CREATE INDEX IF NOT EXISTS ix_ReminderState_User_Later ON hb_ReminderState (UserID, LaterTime);

-- The operations log: one row per insert, update and delete of a business or administration table,
-- written by the tables' triggers (08_audit_triggers.sql; the server's: postgresql/24_audit.sql).
-- Action is 新增, 修改 or 删除; TableName and RowID name the record, RowName is its name when it was
-- written (a customer's full name, an order's number), OwnerID and OwnerDept its owner's user and
-- department, by which a user reads the log of the records he may see. OldValues and NewValues are
-- JSON objects of column and value: the changed columns before and after, the whole row of an
-- insert (new) and of a delete (old). UserID and UserName are the logged-in user of the program
-- that made the change, NULL for a change made outside it. OpID joins the rows of one operation
-- (a merge of customers). Kept here, apart from the triggers, because a restore copies its rows
-- before the triggers exist.
CREATE TABLE IF NOT EXISTS hb_AuditLog (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    LogTime     TEXT NOT NULL,            -- yyyy-MM-dd HH:mm:ss
    UserID      INTEGER,
    UserName    TEXT,
    Action      TEXT NOT NULL,
    TableName   TEXT NOT NULL,
    RowID       INTEGER,
    RowName     TEXT,
    OwnerID     INTEGER,
    OwnerDept   INTEGER,
    OpID        INTEGER,
    OldValues   TEXT,
    NewValues   TEXT
) STRICT;

-- Newest first by time, one record's history, one operation's rows.
CREATE INDEX IF NOT EXISTS ix_AuditLog_Time ON hb_AuditLog (LogTime, ID);
CREATE INDEX IF NOT EXISTS ix_AuditLog_Row ON hb_AuditLog (TableName, RowID, ID);
CREATE INDEX IF NOT EXISTS ix_AuditLog_Op ON hb_AuditLog (OpID) WHERE OpID IS NOT NULL;

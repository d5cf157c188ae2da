-- The indexes whose text is the engine's own (the server's are in postgresql/03_indexes.sql).

-- Login: the name is matched without regard to case, as its column compares (NOCASE).
CREATE INDEX IF NOT EXISTS ix_SysUser_LogName      ON hb_SysUser (LogName);          -- login (NOCASE, as the column)

-- The monthly growth groups on the year and month of Date1, spelled exactly as SqlDialect::Year
-- and SqlDialect::Month write them (an index on the expressions serves only that text).
CREATE INDEX IF NOT EXISTS ix_CustomerInfo_YearMonth ON hb_CustomerInfo (cast(strftime('%Y',Date1) as integer), cast(strftime('%m',Date1) as integer));
CREATE INDEX IF NOT EXISTS ix_OrderInfo_YearMonth    ON hb_OrderInfo (cast(strftime('%Y',Date1) as integer), cast(strftime('%m',Date1) as integer));

-- Birthdays near today: the desk looks up one user's contacts by the month and day of their
-- birthday (month * 100 + day), spelled exactly as SqlDialect::MonthDay writes it. A text that is
-- not an ISO date has none.
CREATE INDEX IF NOT EXISTS ix_CustomerPerson_User_MonthDay ON hb_CustomerPerson (UserID,
    (CASE WHEN Birthday GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'
          THEN cast(substr(Birthday, 6, 2) as integer) * 100 + cast(substr(Birthday, 9, 2) as integer) END));

-- Detail lists over every date (全部): the newest rows of the owner or the department in key order.
-- An index of the file carries the row's key after its columns, so one on the owner alone (or the
-- department alone) gives that order without sorting the owner's rows.
CREATE INDEX IF NOT EXISTS ix_CustomerPerson_UserID ON hb_CustomerPerson (UserID);
CREATE INDEX IF NOT EXISTS ix_CustomerPerson_DeptID ON hb_CustomerPerson (DeptID);
CREATE INDEX IF NOT EXISTS ix_VisitInfo_UserID      ON hb_VisitInfo (UserID);
CREATE INDEX IF NOT EXISTS ix_VisitInfo_DeptID      ON hb_VisitInfo (DeptID);
CREATE INDEX IF NOT EXISTS ix_OrderInfo_UserID      ON hb_OrderInfo (UserID);
CREATE INDEX IF NOT EXISTS ix_OrderInfo_DeptID      ON hb_OrderInfo (DeptID);
CREATE INDEX IF NOT EXISTS ix_Due_UserID            ON hb_Due (UserID);
CREATE INDEX IF NOT EXISTS ix_Due_DeptID            ON hb_Due (DeptID);
CREATE INDEX IF NOT EXISTS ix_DayWork_DeptID        ON hb_DayWork (DeptID);
CREATE INDEX IF NOT EXISTS ix_WeekWork_DeptID       ON hb_WeekWork (DeptID);
CREATE INDEX IF NOT EXISTS ix_MonthWork_DeptID      ON hb_MonthWork (DeptID);

-- Substring searches (SqlDialect::Contains): a trigram index of the searched columns of each table,
-- an FTS5 table over the table's own rows (it stores only the index), kept in step by triggers.
-- A search of three characters or more takes the candidate rows from it and keeps the ones that
-- the plain "like" matches, so the result is the same as without it. Each table is filled once
-- here: in a new database it is empty, in a restored one the rows are already there.

-- the customer list and picker: full name, short name, code
CREATE VIRTUAL TABLE IF NOT EXISTS hb_CustomerInfoSearch USING fts5(Customer, CusName, CusCode, content='hb_CustomerInfo', content_rowid='ID', tokenize='trigram');
INSERT INTO hb_CustomerInfoSearch(hb_CustomerInfoSearch) VALUES ('rebuild');
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfoSearch_Insert AFTER INSERT ON hb_CustomerInfo BEGIN
    INSERT INTO hb_CustomerInfoSearch(rowid, Customer, CusName, CusCode) VALUES (new.ID, new.Customer, new.CusName, new.CusCode);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfoSearch_Delete AFTER DELETE ON hb_CustomerInfo BEGIN
    INSERT INTO hb_CustomerInfoSearch(hb_CustomerInfoSearch, rowid, Customer, CusName, CusCode) VALUES ('delete', old.ID, old.Customer, old.CusName, old.CusCode);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfoSearch_Update AFTER UPDATE OF ID, Customer, CusName, CusCode ON hb_CustomerInfo BEGIN
    INSERT INTO hb_CustomerInfoSearch(hb_CustomerInfoSearch, rowid, Customer, CusName, CusCode) VALUES ('delete', old.ID, old.Customer, old.CusName, old.CusCode);
    INSERT INTO hb_CustomerInfoSearch(rowid, Customer, CusName, CusCode) VALUES (new.ID, new.Customer, new.CusName, new.CusCode);
END;

-- contacts and the mail recipients: customer and contact name
CREATE VIRTUAL TABLE IF NOT EXISTS hb_CustomerPersonSearch USING fts5(CusName, PersonName, content='hb_CustomerPerson', content_rowid='ID', tokenize='trigram');
INSERT INTO hb_CustomerPersonSearch(hb_CustomerPersonSearch) VALUES ('rebuild');
CREATE TRIGGER IF NOT EXISTS hb_CustomerPersonSearch_Insert AFTER INSERT ON hb_CustomerPerson BEGIN
    INSERT INTO hb_CustomerPersonSearch(rowid, CusName, PersonName) VALUES (new.ID, new.CusName, new.PersonName);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerPersonSearch_Delete AFTER DELETE ON hb_CustomerPerson BEGIN
    INSERT INTO hb_CustomerPersonSearch(hb_CustomerPersonSearch, rowid, CusName, PersonName) VALUES ('delete', old.ID, old.CusName, old.PersonName);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerPersonSearch_Update AFTER UPDATE OF ID, CusName, PersonName ON hb_CustomerPerson BEGIN
    INSERT INTO hb_CustomerPersonSearch(hb_CustomerPersonSearch, rowid, CusName, PersonName) VALUES ('delete', old.ID, old.CusName, old.PersonName);
    INSERT INTO hb_CustomerPersonSearch(rowid, CusName, PersonName) VALUES (new.ID, new.CusName, new.PersonName);
END;

-- visits: customer name
CREATE VIRTUAL TABLE IF NOT EXISTS hb_VisitInfoSearch USING fts5(CusName, content='hb_VisitInfo', content_rowid='ID', tokenize='trigram');
INSERT INTO hb_VisitInfoSearch(hb_VisitInfoSearch) VALUES ('rebuild');
CREATE TRIGGER IF NOT EXISTS hb_VisitInfoSearch_Insert AFTER INSERT ON hb_VisitInfo BEGIN
    INSERT INTO hb_VisitInfoSearch(rowid, CusName) VALUES (new.ID, new.CusName);
END;
CREATE TRIGGER IF NOT EXISTS hb_VisitInfoSearch_Delete AFTER DELETE ON hb_VisitInfo BEGIN
    INSERT INTO hb_VisitInfoSearch(hb_VisitInfoSearch, rowid, CusName) VALUES ('delete', old.ID, old.CusName);
END;
CREATE TRIGGER IF NOT EXISTS hb_VisitInfoSearch_Update AFTER UPDATE OF ID, CusName ON hb_VisitInfo BEGIN
    INSERT INTO hb_VisitInfoSearch(hb_VisitInfoSearch, rowid, CusName) VALUES ('delete', old.ID, old.CusName);
    INSERT INTO hb_VisitInfoSearch(rowid, CusName) VALUES (new.ID, new.CusName);
END;

-- orders and the order picker: customer name
CREATE VIRTUAL TABLE IF NOT EXISTS hb_OrderInfoSearch USING fts5(CusName, content='hb_OrderInfo', content_rowid='ID', tokenize='trigram');
INSERT INTO hb_OrderInfoSearch(hb_OrderInfoSearch) VALUES ('rebuild');
CREATE TRIGGER IF NOT EXISTS hb_OrderInfoSearch_Insert AFTER INSERT ON hb_OrderInfo BEGIN
    INSERT INTO hb_OrderInfoSearch(rowid, CusName) VALUES (new.ID, new.CusName);
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfoSearch_Delete AFTER DELETE ON hb_OrderInfo BEGIN
    INSERT INTO hb_OrderInfoSearch(hb_OrderInfoSearch, rowid, CusName) VALUES ('delete', old.ID, old.CusName);
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfoSearch_Update AFTER UPDATE OF ID, CusName ON hb_OrderInfo BEGIN
    INSERT INTO hb_OrderInfoSearch(hb_OrderInfoSearch, rowid, CusName) VALUES ('delete', old.ID, old.CusName);
    INSERT INTO hb_OrderInfoSearch(rowid, CusName) VALUES (new.ID, new.CusName);
END;

-- payments: customer name
CREATE VIRTUAL TABLE IF NOT EXISTS hb_DueSearch USING fts5(CusName, content='hb_Due', content_rowid='id', tokenize='trigram');
INSERT INTO hb_DueSearch(hb_DueSearch) VALUES ('rebuild');
CREATE TRIGGER IF NOT EXISTS hb_DueSearch_Insert AFTER INSERT ON hb_Due BEGIN
    INSERT INTO hb_DueSearch(rowid, CusName) VALUES (new.id, new.CusName);
END;
CREATE TRIGGER IF NOT EXISTS hb_DueSearch_Delete AFTER DELETE ON hb_Due BEGIN
    INSERT INTO hb_DueSearch(hb_DueSearch, rowid, CusName) VALUES ('delete', old.id, old.CusName);
END;
CREATE TRIGGER IF NOT EXISTS hb_DueSearch_Update AFTER UPDATE OF id, CusName ON hb_Due BEGIN
    INSERT INTO hb_DueSearch(hb_DueSearch, rowid, CusName) VALUES ('delete', old.id, old.CusName);
    INSERT INTO hb_DueSearch(rowid, CusName) VALUES (new.id, new.CusName);
END;

-- the day schedule: title
CREATE VIRTUAL TABLE IF NOT EXISTS hb_DayWorkSearch USING fts5(Title, content='hb_DayWork', content_rowid='ID', tokenize='trigram');
INSERT INTO hb_DayWorkSearch(hb_DayWorkSearch) VALUES ('rebuild');
CREATE TRIGGER IF NOT EXISTS hb_DayWorkSearch_Insert AFTER INSERT ON hb_DayWork BEGIN
    INSERT INTO hb_DayWorkSearch(rowid, Title) VALUES (new.ID, new.Title);
END;
CREATE TRIGGER IF NOT EXISTS hb_DayWorkSearch_Delete AFTER DELETE ON hb_DayWork BEGIN
    INSERT INTO hb_DayWorkSearch(hb_DayWorkSearch, rowid, Title) VALUES ('delete', old.ID, old.Title);
END;
CREATE TRIGGER IF NOT EXISTS hb_DayWorkSearch_Update AFTER UPDATE OF ID, Title ON hb_DayWork BEGIN
    INSERT INTO hb_DayWorkSearch(hb_DayWorkSearch, rowid, Title) VALUES ('delete', old.ID, old.Title);
    INSERT INTO hb_DayWorkSearch(rowid, Title) VALUES (new.ID, new.Title);
END;

-- Growth statistics: how many customers and orders each owner and department recorded per month
-- (of Date1), kept by triggers, so that the statistics sum a few thousand rows instead of grouping
-- every customer or order. A row without a readable date counts under year and month 0, one
-- without an owner or department under -1 (no user or department has that key). The counts are
-- made anew from the rows whenever this script runs (a new database, a restore).
CREATE TABLE IF NOT EXISTS hb_MonthCount (
    TableName TEXT NOT NULL,
    UserID    INTEGER NOT NULL,
    DeptID    INTEGER NOT NULL,
    YearNo    INTEGER NOT NULL,
    MonthNo   INTEGER NOT NULL,
    Tally     INTEGER NOT NULL
) STRICT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_MonthCount ON hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo);
DELETE FROM hb_MonthCount;
INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    SELECT 'hb_CustomerInfo', coalesce(UserID, -1), coalesce(DeptID, -1), coalesce(cast(strftime('%Y',Date1) as integer), 0),
           coalesce(cast(strftime('%m',Date1) as integer), 0), count(*)
    FROM hb_CustomerInfo GROUP BY 2, 3, 4, 5;
INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    SELECT 'hb_OrderInfo', coalesce(UserID, -1), coalesce(DeptID, -1), coalesce(cast(strftime('%Y',Date1) as integer), 0),
           coalesce(cast(strftime('%m',Date1) as integer), 0), count(*)
    FROM hb_OrderInfo GROUP BY 2, 3, 4, 5;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_MonthCount_Insert AFTER INSERT ON hb_CustomerInfo BEGIN
    INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    VALUES ('hb_CustomerInfo', coalesce(new.UserID, -1), coalesce(new.DeptID, -1), coalesce(cast(strftime('%Y',new.Date1) as integer), 0),
            coalesce(cast(strftime('%m',new.Date1) as integer), 0), 1)
    ON CONFLICT (TableName, UserID, DeptID, YearNo, MonthNo) DO UPDATE SET Tally = Tally + 1;
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_MonthCount_Delete AFTER DELETE ON hb_CustomerInfo BEGIN
    INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    VALUES ('hb_CustomerInfo', coalesce(old.UserID, -1), coalesce(old.DeptID, -1), coalesce(cast(strftime('%Y',old.Date1) as integer), 0),
            coalesce(cast(strftime('%m',old.Date1) as integer), 0), -1)
    ON CONFLICT (TableName, UserID, DeptID, YearNo, MonthNo) DO UPDATE SET Tally = Tally - 1;
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_MonthCount_Update AFTER UPDATE OF UserID, DeptID, Date1 ON hb_CustomerInfo BEGIN
    INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    VALUES ('hb_CustomerInfo', coalesce(old.UserID, -1), coalesce(old.DeptID, -1), coalesce(cast(strftime('%Y',old.Date1) as integer), 0),
            coalesce(cast(strftime('%m',old.Date1) as integer), 0), -1)
    ON CONFLICT (TableName, UserID, DeptID, YearNo, MonthNo) DO UPDATE SET Tally = Tally - 1;
    INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    VALUES ('hb_CustomerInfo', coalesce(new.UserID, -1), coalesce(new.DeptID, -1), coalesce(cast(strftime('%Y',new.Date1) as integer), 0),
            coalesce(cast(strftime('%m',new.Date1) as integer), 0), 1)
    ON CONFLICT (TableName, UserID, DeptID, YearNo, MonthNo) DO UPDATE SET Tally = Tally + 1;
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfo_MonthCount_Insert AFTER INSERT ON hb_OrderInfo BEGIN
    INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    VALUES ('hb_OrderInfo', coalesce(new.UserID, -1), coalesce(new.DeptID, -1), coalesce(cast(strftime('%Y',new.Date1) as integer), 0),
            coalesce(cast(strftime('%m',new.Date1) as integer), 0), 1)
    ON CONFLICT (TableName, UserID, DeptID, YearNo, MonthNo) DO UPDATE SET Tally = Tally + 1;
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfo_MonthCount_Delete AFTER DELETE ON hb_OrderInfo BEGIN
    INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    VALUES ('hb_OrderInfo', coalesce(old.UserID, -1), coalesce(old.DeptID, -1), coalesce(cast(strftime('%Y',old.Date1) as integer), 0),
            coalesce(cast(strftime('%m',old.Date1) as integer), 0), -1)
    ON CONFLICT (TableName, UserID, DeptID, YearNo, MonthNo) DO UPDATE SET Tally = Tally - 1;
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfo_MonthCount_Update AFTER UPDATE OF UserID, DeptID, Date1 ON hb_OrderInfo BEGIN
    INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    VALUES ('hb_OrderInfo', coalesce(old.UserID, -1), coalesce(old.DeptID, -1), coalesce(cast(strftime('%Y',old.Date1) as integer), 0),
            coalesce(cast(strftime('%m',old.Date1) as integer), 0), -1)
    ON CONFLICT (TableName, UserID, DeptID, YearNo, MonthNo) DO UPDATE SET Tally = Tally - 1;
    INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    VALUES ('hb_OrderInfo', coalesce(new.UserID, -1), coalesce(new.DeptID, -1), coalesce(cast(strftime('%Y',new.Date1) as integer), 0),
            coalesce(cast(strftime('%m',new.Date1) as integer), 0), 1)
    ON CONFLICT (TableName, UserID, DeptID, YearNo, MonthNo) DO UPDATE SET Tally = Tally + 1;
END;

-- Possible duplicates (the customer list's filter 可能重复): each customer's keys (name, phone
-- digits, mail address) as hashes, and how many customers hold each key, so that the filter reads
-- only the keys held more than once. The program makes the hashes (the folding of full-width forms
-- and case is not SQL); the triggers queue every customer whose name, numbers or mail were written,
-- and the filter brings the keys of the queued customers up to date before it looks. The counts and
-- the queue are made anew from the rows whenever this script runs (a new database, a restore).
-- A key row holds its customer's owner and department, so that the look within a scope reads the
-- key index alone.
CREATE TABLE IF NOT EXISTS hb_CustomerKey (
    CusID   INTEGER NOT NULL,
    KeyHash INTEGER NOT NULL,
    UserID  INTEGER,
    DeptID  INTEGER,
    PRIMARY KEY (CusID, KeyHash)
) WITHOUT ROWID, STRICT;
CREATE INDEX IF NOT EXISTS ix_CustomerKey_Key ON hb_CustomerKey (KeyHash, UserID, DeptID, CusID);
CREATE TABLE IF NOT EXISTS hb_CustomerKeyCount (
    KeyHash INTEGER PRIMARY KEY,
    Tally   INTEGER NOT NULL
) STRICT;
CREATE INDEX IF NOT EXISTS ix_CustomerKeyCount_Tally ON hb_CustomerKeyCount (Tally, KeyHash);
CREATE TABLE IF NOT EXISTS hb_CustomerKeyQueue (
    Seq   INTEGER PRIMARY KEY AUTOINCREMENT,
    CusID INTEGER NOT NULL
) STRICT;
CREATE INDEX IF NOT EXISTS ix_CustomerKeyQueue_CusID ON hb_CustomerKeyQueue (CusID);
DELETE FROM hb_CustomerKey WHERE NOT EXISTS (SELECT 1 FROM hb_CustomerInfo c WHERE c.ID = hb_CustomerKey.CusID);
DELETE FROM hb_CustomerKeyCount;
INSERT INTO hb_CustomerKeyCount (KeyHash, Tally) SELECT KeyHash, count(*) FROM hb_CustomerKey GROUP BY KeyHash;
INSERT INTO hb_CustomerKeyQueue (CusID)
    SELECT ID FROM hb_CustomerInfo c
    WHERE NOT EXISTS (SELECT 1 FROM hb_CustomerKey k WHERE k.CusID = c.ID)
      AND NOT EXISTS (SELECT 1 FROM hb_CustomerKeyQueue q WHERE q.CusID = c.ID);
CREATE TRIGGER IF NOT EXISTS hb_CustomerKey_Insert AFTER INSERT ON hb_CustomerKey BEGIN
    INSERT INTO hb_CustomerKeyCount (KeyHash, Tally) VALUES (new.KeyHash, 1)
    ON CONFLICT (KeyHash) DO UPDATE SET Tally = Tally + 1;
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerKey_Delete AFTER DELETE ON hb_CustomerKey BEGIN
    UPDATE hb_CustomerKeyCount SET Tally = Tally - 1 WHERE KeyHash = old.KeyHash;
    DELETE FROM hb_CustomerKeyCount WHERE KeyHash = old.KeyHash AND Tally <= 0;
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_Key_Insert AFTER INSERT ON hb_CustomerInfo BEGIN
    INSERT INTO hb_CustomerKeyQueue (CusID) VALUES (new.ID);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_Key_Update AFTER UPDATE OF Customer, CusPhone, CusMovePhone, CusMail ON hb_CustomerInfo BEGIN
    INSERT INTO hb_CustomerKeyQueue (CusID) VALUES (new.ID);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_Key_Owner AFTER UPDATE OF UserID, DeptID ON hb_CustomerInfo BEGIN
    UPDATE hb_CustomerKey SET UserID = new.UserID, DeptID = new.DeptID WHERE CusID = new.ID;
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_Key_Delete AFTER DELETE ON hb_CustomerInfo BEGIN
    DELETE FROM hb_CustomerKey WHERE CusID = old.ID;
    DELETE FROM hb_CustomerKeyQueue WHERE CusID = old.ID;
END;

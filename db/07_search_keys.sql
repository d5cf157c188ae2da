-- Names as Chinese users search for them (data/SearchKeys): beside the names of customers,
-- contacts, orders and payments their search keys (the name folded: simplified, half-width, no
-- blanks, lower case; its pinyin initials and full pinyin), the digits of the telephone numbers,
-- and the pinyin by which lists sort a name column. Transliteration is not SQL: the program makes
-- the keys. Triggers queue every row whose name or numbers were written (hb_SearchKeyQueue), and
-- the lists make the queued rows' keys before they search (SearchKeys::CatchUp). The columns are
-- the tables' own (01_schema.sql). A row written with its keys (a copy to the server, a restore)
-- is not queued; a row without keys when this script runs is. A changed row loses its sort key
-- until its keys are made again, so that a copy or a restore, which take no queue along, queue it.

-- A list sorted by a name column reads the owner's rows in pinyin order (the file's index carries
-- the row key after its columns, which the paging orders by last).
CREATE INDEX IF NOT EXISTS ix_CustomerInfo_User_SortName   ON hb_CustomerInfo (UserID, SortName);
CREATE INDEX IF NOT EXISTS ix_CustomerInfo_SortName        ON hb_CustomerInfo (SortName);
CREATE INDEX IF NOT EXISTS ix_CustomerPerson_User_SortName ON hb_CustomerPerson (UserID, SortName);
CREATE INDEX IF NOT EXISTS ix_OrderInfo_User_SortName      ON hb_OrderInfo (UserID, SortName);
CREATE INDEX IF NOT EXISTS ix_Due_SortName                 ON hb_Due (SortName);

-- The keys' trigram indexes (as the names' own in 03_indexes_sqlite.sql): a search of three
-- characters or more takes its candidate rows from them.
CREATE VIRTUAL TABLE IF NOT EXISTS hb_CustomerInfoKeys USING fts5(SearchName, SearchPhone, content='hb_CustomerInfo', content_rowid='ID', tokenize='trigram');
INSERT INTO hb_CustomerInfoKeys(hb_CustomerInfoKeys) VALUES ('rebuild');
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfoKeys_Insert AFTER INSERT ON hb_CustomerInfo BEGIN
    INSERT INTO hb_CustomerInfoKeys(rowid, SearchName, SearchPhone) VALUES (new.ID, new.SearchName, new.SearchPhone);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfoKeys_Delete AFTER DELETE ON hb_CustomerInfo BEGIN
    INSERT INTO hb_CustomerInfoKeys(hb_CustomerInfoKeys, rowid, SearchName, SearchPhone) VALUES ('delete', old.ID, old.SearchName, old.SearchPhone);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfoKeys_Update AFTER UPDATE OF ID, SearchName, SearchPhone ON hb_CustomerInfo BEGIN
    INSERT INTO hb_CustomerInfoKeys(hb_CustomerInfoKeys, rowid, SearchName, SearchPhone) VALUES ('delete', old.ID, old.SearchName, old.SearchPhone);
    INSERT INTO hb_CustomerInfoKeys(rowid, SearchName, SearchPhone) VALUES (new.ID, new.SearchName, new.SearchPhone);
END;

CREATE VIRTUAL TABLE IF NOT EXISTS hb_CustomerPersonKeys USING fts5(SearchName, SearchCus, SearchPhone, content='hb_CustomerPerson', content_rowid='ID', tokenize='trigram');
INSERT INTO hb_CustomerPersonKeys(hb_CustomerPersonKeys) VALUES ('rebuild');
CREATE TRIGGER IF NOT EXISTS hb_CustomerPersonKeys_Insert AFTER INSERT ON hb_CustomerPerson BEGIN
    INSERT INTO hb_CustomerPersonKeys(rowid, SearchName, SearchCus, SearchPhone) VALUES (new.ID, new.SearchName, new.SearchCus, new.SearchPhone);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerPersonKeys_Delete AFTER DELETE ON hb_CustomerPerson BEGIN
    INSERT INTO hb_CustomerPersonKeys(hb_CustomerPersonKeys, rowid, SearchName, SearchCus, SearchPhone) VALUES ('delete', old.ID, old.SearchName, old.SearchCus, old.SearchPhone);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerPersonKeys_Update AFTER UPDATE OF ID, SearchName, SearchCus, SearchPhone ON hb_CustomerPerson BEGIN
    INSERT INTO hb_CustomerPersonKeys(hb_CustomerPersonKeys, rowid, SearchName, SearchCus, SearchPhone) VALUES ('delete', old.ID, old.SearchName, old.SearchCus, old.SearchPhone);
    INSERT INTO hb_CustomerPersonKeys(rowid, SearchName, SearchCus, SearchPhone) VALUES (new.ID, new.SearchName, new.SearchCus, new.SearchPhone);
END;

-- orders and payments: the customer's name and the number
CREATE VIRTUAL TABLE IF NOT EXISTS hb_OrderInfoKeys USING fts5(SearchName, OrderID, content='hb_OrderInfo', content_rowid='ID', tokenize='trigram');
INSERT INTO hb_OrderInfoKeys(hb_OrderInfoKeys) VALUES ('rebuild');
CREATE TRIGGER IF NOT EXISTS hb_OrderInfoKeys_Insert AFTER INSERT ON hb_OrderInfo BEGIN
    INSERT INTO hb_OrderInfoKeys(rowid, SearchName, OrderID) VALUES (new.ID, new.SearchName, new.OrderID);
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfoKeys_Delete AFTER DELETE ON hb_OrderInfo BEGIN
    INSERT INTO hb_OrderInfoKeys(hb_OrderInfoKeys, rowid, SearchName, OrderID) VALUES ('delete', old.ID, old.SearchName, old.OrderID);
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfoKeys_Update AFTER UPDATE OF ID, SearchName, OrderID ON hb_OrderInfo BEGIN
    INSERT INTO hb_OrderInfoKeys(hb_OrderInfoKeys, rowid, SearchName, OrderID) VALUES ('delete', old.ID, old.SearchName, old.OrderID);
    INSERT INTO hb_OrderInfoKeys(rowid, SearchName, OrderID) VALUES (new.ID, new.SearchName, new.OrderID);
END;

CREATE VIRTUAL TABLE IF NOT EXISTS hb_DueKeys USING fts5(SearchName, DueNum, content='hb_Due', content_rowid='id', tokenize='trigram');
INSERT INTO hb_DueKeys(hb_DueKeys) VALUES ('rebuild');
CREATE TRIGGER IF NOT EXISTS hb_DueKeys_Insert AFTER INSERT ON hb_Due BEGIN
    INSERT INTO hb_DueKeys(rowid, SearchName, DueNum) VALUES (new.id, new.SearchName, new.DueNum);
END;
CREATE TRIGGER IF NOT EXISTS hb_DueKeys_Delete AFTER DELETE ON hb_Due BEGIN
    INSERT INTO hb_DueKeys(hb_DueKeys, rowid, SearchName, DueNum) VALUES ('delete', old.id, old.SearchName, old.DueNum);
END;
CREATE TRIGGER IF NOT EXISTS hb_DueKeys_Update AFTER UPDATE OF id, SearchName, DueNum ON hb_Due BEGIN
    INSERT INTO hb_DueKeys(hb_DueKeys, rowid, SearchName, DueNum) VALUES ('delete', old.id, old.SearchName, old.DueNum);
    INSERT INTO hb_DueKeys(rowid, SearchName, DueNum) VALUES (new.id, new.SearchName, new.DueNum);
END;

-- The rows whose keys are to be made: the table's name and the row's key, in the order queued.
CREATE TABLE IF NOT EXISTS hb_SearchKeyQueue (
    Seq       INTEGER PRIMARY KEY AUTOINCREMENT,
    TableName TEXT NOT NULL,
    RowKey    INTEGER NOT NULL
) STRICT;
CREATE INDEX IF NOT EXISTS ix_SearchKeyQueue_Row ON hb_SearchKeyQueue (TableName, RowKey);
INSERT INTO hb_SearchKeyQueue (TableName, RowKey) SELECT 'hb_CustomerInfo', ID FROM hb_CustomerInfo r WHERE SortName IS NULL
    AND NOT EXISTS (SELECT 1 FROM hb_SearchKeyQueue q WHERE q.TableName = 'hb_CustomerInfo' AND q.RowKey = r.ID) ORDER BY ID;
INSERT INTO hb_SearchKeyQueue (TableName, RowKey) SELECT 'hb_CustomerPerson', ID FROM hb_CustomerPerson r WHERE SortName IS NULL
    AND NOT EXISTS (SELECT 1 FROM hb_SearchKeyQueue q WHERE q.TableName = 'hb_CustomerPerson' AND q.RowKey = r.ID) ORDER BY ID;
INSERT INTO hb_SearchKeyQueue (TableName, RowKey) SELECT 'hb_OrderInfo', ID FROM hb_OrderInfo r WHERE SortName IS NULL
    AND NOT EXISTS (SELECT 1 FROM hb_SearchKeyQueue q WHERE q.TableName = 'hb_OrderInfo' AND q.RowKey = r.ID) ORDER BY ID;
INSERT INTO hb_SearchKeyQueue (TableName, RowKey) SELECT 'hb_Due', id FROM hb_Due r WHERE SortName IS NULL
    AND NOT EXISTS (SELECT 1 FROM hb_SearchKeyQueue q WHERE q.TableName = 'hb_Due' AND q.RowKey = r.id) ORDER BY id;

CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_SearchKey_Insert AFTER INSERT ON hb_CustomerInfo WHEN new.SortName IS NULL BEGIN
    INSERT INTO hb_SearchKeyQueue (TableName, RowKey) VALUES ('hb_CustomerInfo', new.ID);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_SearchKey_Update AFTER UPDATE OF Customer, CusName, CusPhone, CusMovePhone ON hb_CustomerInfo BEGIN
    INSERT INTO hb_SearchKeyQueue (TableName, RowKey) VALUES ('hb_CustomerInfo', new.ID);
    UPDATE hb_CustomerInfo SET SortName = NULL WHERE ID = new.ID;
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_SearchKey_Delete AFTER DELETE ON hb_CustomerInfo BEGIN
    DELETE FROM hb_SearchKeyQueue WHERE TableName = 'hb_CustomerInfo' AND RowKey = old.ID;
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerPerson_SearchKey_Insert AFTER INSERT ON hb_CustomerPerson WHEN new.SortName IS NULL BEGIN
    INSERT INTO hb_SearchKeyQueue (TableName, RowKey) VALUES ('hb_CustomerPerson', new.ID);
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerPerson_SearchKey_Update AFTER UPDATE OF PersonName, CusName, Phone, MovePhone ON hb_CustomerPerson BEGIN
    INSERT INTO hb_SearchKeyQueue (TableName, RowKey) VALUES ('hb_CustomerPerson', new.ID);
    UPDATE hb_CustomerPerson SET SortName = NULL WHERE ID = new.ID;
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerPerson_SearchKey_Delete AFTER DELETE ON hb_CustomerPerson BEGIN
    DELETE FROM hb_SearchKeyQueue WHERE TableName = 'hb_CustomerPerson' AND RowKey = old.ID;
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfo_SearchKey_Insert AFTER INSERT ON hb_OrderInfo WHEN new.SortName IS NULL BEGIN
    INSERT INTO hb_SearchKeyQueue (TableName, RowKey) VALUES ('hb_OrderInfo', new.ID);
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfo_SearchKey_Update AFTER UPDATE OF CusName ON hb_OrderInfo BEGIN
    INSERT INTO hb_SearchKeyQueue (TableName, RowKey) VALUES ('hb_OrderInfo', new.ID);
    UPDATE hb_OrderInfo SET SortName = NULL WHERE ID = new.ID;
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfo_SearchKey_Delete AFTER DELETE ON hb_OrderInfo BEGIN
    DELETE FROM hb_SearchKeyQueue WHERE TableName = 'hb_OrderInfo' AND RowKey = old.ID;
END;
CREATE TRIGGER IF NOT EXISTS hb_Due_SearchKey_Insert AFTER INSERT ON hb_Due WHEN new.SortName IS NULL BEGIN
    INSERT INTO hb_SearchKeyQueue (TableName, RowKey) VALUES ('hb_Due', new.id);
END;
CREATE TRIGGER IF NOT EXISTS hb_Due_SearchKey_Update AFTER UPDATE OF CusName ON hb_Due BEGIN
    INSERT INTO hb_SearchKeyQueue (TableName, RowKey) VALUES ('hb_Due', new.id);
    UPDATE hb_Due SET SortName = NULL WHERE id = new.id;
END;
CREATE TRIGGER IF NOT EXISTS hb_Due_SearchKey_Delete AFTER DELETE ON hb_Due BEGIN
    DELETE FROM hb_SearchKeyQueue WHERE TableName = 'hb_Due' AND RowKey = old.id;
END;

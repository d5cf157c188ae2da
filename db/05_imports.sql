-- The record of imports, so that the last one can be taken back, and the column mappings
-- remembered for the next file with the same titles (the server's: postgresql/06_imports.sql).

CREATE TABLE IF NOT EXISTS hb_ImportLog (
    ID          INTEGER PRIMARY KEY,      -- the new row's key, given by the database
    Target      TEXT,                     -- hb_CustomerInfo or hb_CustomerPerson
    FileName    TEXT,
    UserID      INTEGER,
    UserName    TEXT,
    ImportTime  TEXT,                     -- yyyy-MM-dd HH:mm:ss
    Added       INTEGER,
    Updated     INTEGER,
    Skipped     INTEGER,
    Errors      INTEGER,
    UndoneTime  TEXT                      -- set when taken back
) STRICT;

CREATE TABLE IF NOT EXISTS hb_ImportRow (
    ImportID    INTEGER,
    Seq         INTEGER,
    TableName   TEXT,
    RowID       INTEGER,
    Action      TEXT,                     -- add or update
    OldValues   TEXT,                     -- update: the replaced values, a JSON object
    NewValues   TEXT,                     -- the values the import wrote, a JSON object
    PRIMARY KEY (ImportID, Seq)
) STRICT;

-- The recorded rows of a customer or contact, found by a merge.
CREATE INDEX IF NOT EXISTS ix_ImportRow_Row ON hb_ImportRow (RowID);

CREATE TABLE IF NOT EXISTS hb_ImportMapping (
    Target      TEXT,
    Titles      TEXT,                     -- the file's titles as compared, sorted, one a line
    Mapping     TEXT,                     -- title TAB column, one a line
    PRIMARY KEY (Target, Titles)
) STRICT;

-- The record of imports, so that the last one can be taken back, and the column mappings
-- remembered for the next file with the same titles (the file's: ../05_imports.sql).

CREATE TABLE IF NOT EXISTS hb_ImportLog (
    ID          INTEGER PRIMARY KEY,      -- given by the import: one more than the highest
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
);

CREATE TABLE IF NOT EXISTS hb_ImportRow (
    ImportID    INTEGER,
    Seq         INTEGER,
    TableName   TEXT,
    RowID       INTEGER,
    Action      TEXT,                     -- add or update
    OldValues   TEXT,                     -- update: the replaced values, a JSON object
    NewValues   TEXT,                     -- the values the import wrote, a JSON object
    PRIMARY KEY (ImportID, Seq)
);

CREATE TABLE IF NOT EXISTS hb_ImportMapping (
    Target      TEXT,
    Titles      TEXT,                     -- the file's titles as compared, sorted, one a line
    Mapping     TEXT,                     -- title TAB column, one a line
    PRIMARY KEY (Target, Titles)
);

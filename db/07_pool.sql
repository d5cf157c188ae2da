-- The shared customer pool (公海): a customer without an owner (hb_CustomerInfo.UserID null) is in
-- it, seen by every user with the customer list, and claimed by one of them. The server's tables:
-- postgresql/25_pool.sql.

-- The pool's rules, one row (ID 1): after how many days without a visit (or since it was added,
-- never visited) a customer goes back to the pool (0: never), how many customers a salesperson
-- may hold (0: no limit), and the day the automatic return last ran. Written by the first save
-- of the settings; until then the pool keeps every customer with its owner and has no limit.
CREATE TABLE IF NOT EXISTS hb_PoolSetting (
    ID          INTEGER PRIMARY KEY,
    ReturnDays  INTEGER NOT NULL DEFAULT 0,
    MaxOwned    INTEGER NOT NULL DEFAULT 0,
    LastReturn  TEXT                      -- yyyy-MM-dd
) STRICT;

-- The return period of a customer type (客户类型 of the dictionary) where it differs from the
-- pool's; 0 keeps that type's customers with their owners.
CREATE TABLE IF NOT EXISTS hb_PoolRule (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    CusType     TEXT NOT NULL,
    Days        INTEGER NOT NULL
) STRICT;
CREATE UNIQUE INDEX IF NOT EXISTS ux_PoolRule_CusType ON hb_PoolRule (CusType);

-- Every move into or out of the pool: who (UserID, UserName; the program's user whose start ran
-- an automatic return), when, which customer, from which owner, and why.
CREATE TABLE IF NOT EXISTS hb_PoolLog (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    CusID       INTEGER NOT NULL,
    CusName     TEXT,
    Action      TEXT NOT NULL,            -- 领取, 放回, 自动退回, 移交
    UserID      INTEGER,
    UserName    TEXT,
    OwnerID     INTEGER,                  -- the owner before the move (null when claimed)
    OwnerName   TEXT,
    LogTime     TEXT NOT NULL,            -- yyyy-MM-dd HH:mm:ss
    Reason      TEXT
) STRICT;
CREATE INDEX IF NOT EXISTS ix_PoolLog_Time ON hb_PoolLog (LogTime, ID);
CREATE INDEX IF NOT EXISTS ix_PoolLog_CusID ON hb_PoolLog (CusID, ID);

-- The pool's list, in the customer list's order.
CREATE INDEX IF NOT EXISTS ix_CustomerInfo_Pool ON hb_CustomerInfo (Date1, ID) WHERE UserID IS NULL;

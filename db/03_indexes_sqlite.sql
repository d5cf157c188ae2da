-- The indexes whose text is the engine's own (the server's are in postgresql/03_indexes.sql).

-- Login: the name is matched without regard to case, as its column compares (NOCASE).
CREATE INDEX ix_SysUser_LogName      ON hb_SysUser (LogName);          -- login (NOCASE, as the column)

-- The monthly growth groups on the year and month of Date1, spelled exactly as SqlDialect::Year
-- and SqlDialect::Month write them (an index on the expressions serves only that text).
CREATE INDEX IF NOT EXISTS ix_CustomerInfo_YearMonth ON hb_CustomerInfo (cast(strftime('%Y',Date1) as integer), cast(strftime('%m',Date1) as integer));
CREATE INDEX IF NOT EXISTS ix_OrderInfo_YearMonth    ON hb_OrderInfo (cast(strftime('%Y',Date1) as integer), cast(strftime('%m',Date1) as integer));

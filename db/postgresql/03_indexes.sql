-- The indexes whose text is the server's own; the others are those of ../03_indexes.sql, run first.

-- Login: the name is matched without regard to case, as SqlDialect::SameName compares it.
CREATE INDEX ix_SysUser_LogName      ON hb_SysUser (lower(LogName));   -- login, as SqlDialect::SameName

-- The monthly growth groups on the year and month of Date1, spelled exactly as SqlDialect::Year
-- and SqlDialect::Month write them (an index on the expressions serves only that text). The growth
-- lists rows without a date first, as the file's index orders them; here that is said explicitly.
CREATE INDEX IF NOT EXISTS ix_CustomerInfo_YearMonth ON hb_CustomerInfo (cast(extract(year from Date1) as bigint) nulls first, cast(extract(month from Date1) as bigint) nulls first);
CREATE INDEX IF NOT EXISTS ix_OrderInfo_YearMonth    ON hb_OrderInfo (cast(extract(year from Date1) as bigint) nulls first, cast(extract(month from Date1) as bigint) nulls first);

-- One customer per code, one order per number, one payment per number (a reversal row repeats the
-- number of the payment it takes back) and one user in service per login name, also when two users save at
-- the same moment: the second insert is refused and the screen says the value already exists. The
-- file's are in ../06_unique_sqlite.sql.
CREATE UNIQUE INDEX ux_CustomerInfo_CusCode ON hb_CustomerInfo (CusCode) WHERE CusCode <> '';
CREATE UNIQUE INDEX ux_OrderInfo_OrderID    ON hb_OrderInfo (OrderID) WHERE OrderID <> '';
CREATE UNIQUE INDEX ux_Due_DueNum           ON hb_Due (DueNum) WHERE DueNum <> '' AND IsDel <> -1;
CREATE UNIQUE INDEX ux_SysUser_LogName      ON hb_SysUser (lower(LogName)) WHERE LogName <> '' AND State = '在职';

-- Orders that end in the key: an index of the file carries the row's key after its columns, one of
-- the server does not, so the trees and the dictionary, listed in this order, need it named.
CREATE INDEX ix_SysDept_TopID_xh_ID      ON hb_SysDept (TopID, xh, ID);
CREATE INDEX ix_SysArea_TopID_xh_ID      ON hb_SysArea (TopID, xh, ID);
CREATE INDEX ix_SysCodeChild_Code_xh_ID  ON hb_SysCodeChild (CodeNum, xh, ID);
CREATE INDEX ix_SysCodeChild_xh_ID       ON hb_SysCodeChild (xh, ID);
CREATE INDEX ix_MailBody_Date1_ID        ON hb_MailBody (Date1, ID);       -- the mail log, newest first

-- The desk's 产品到期提醒: the fortnight's lines in date order with what the panel shows of them, and
-- for each its order's owner and customer, from the indexes alone (the server reads a table's rows
-- from its heap, where the file's index probes would cost no more): the shared indexes of these
-- names made again with the shown columns.
DROP INDEX IF EXISTS ix_OrderDetail_WarnDate;
CREATE INDEX ix_OrderDetail_WarnDate ON hb_OrderDetail (WarnDate, ID, OrderID) INCLUDE (ProductName, Qty);
DROP INDEX IF EXISTS ix_OrderInfo_OrderID_UserID;
CREATE INDEX ix_OrderInfo_OrderID_UserID ON hb_OrderInfo (OrderID, UserID) INCLUDE (CusName);

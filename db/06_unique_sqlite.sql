-- Numbers people type and others look up by are unique: customer codes, order numbers, payment
-- numbers (a reversal row repeats the number of the payment it takes back) and login names
-- (without regard to case: the column is NOCASE) among the users in service: one who has left keeps
-- his, and a new user may take it again. An empty value may repeat. The server's are in
-- postgresql/03_indexes.sql.
CREATE UNIQUE INDEX IF NOT EXISTS ux_CustomerInfo_CusCode ON hb_CustomerInfo (CusCode) WHERE CusCode <> '';
CREATE UNIQUE INDEX IF NOT EXISTS ux_OrderInfo_OrderID ON hb_OrderInfo (OrderID) WHERE OrderID <> '';
CREATE UNIQUE INDEX IF NOT EXISTS ux_Due_DueNum ON hb_Due (DueNum) WHERE DueNum <> '' AND IsDel <> -1;
CREATE UNIQUE INDEX IF NOT EXISTS ux_SysUser_LogName ON hb_SysUser (LogName) WHERE LogName <> '' AND State = '在职';

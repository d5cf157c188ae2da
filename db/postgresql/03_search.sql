-- Indexes for the searches and the desk at a company's size; run after 03_indexes.sql.

-- Birthdays near today: the desk looks up one user's contacts by the month and day of their
-- birthday (month * 100 + day), spelled exactly as SqlDialect::MonthDay writes it. The index holds
-- what the panel shows, so that a salesperson's thousands of contacts of those days come from it
-- alone, not from the table's heap.
CREATE INDEX IF NOT EXISTS ix_CustomerPerson_User_MonthDay
    ON hb_CustomerPerson (UserID, (cast(extract(month from Birthday) * 100 + extract(day from Birthday) as integer)))
    INCLUDE (CusName, PersonName, Sex, Birthday);

-- Substring searches (SqlDialect::Contains, "column ilike '%text%'"): a trigram index on each
-- searched column. From three characters on the server finds the candidate rows in it and checks
-- them with the ilike itself, so the result is the same as a scan's. pg_trgm is a trusted
-- extension: the database's owner may create it.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX IF NOT EXISTS ix_CustomerInfo_Customer_trgm   ON hb_CustomerInfo USING gin (Customer gin_trgm_ops);
CREATE INDEX IF NOT EXISTS ix_CustomerInfo_CusName_trgm    ON hb_CustomerInfo USING gin (CusName gin_trgm_ops);
CREATE INDEX IF NOT EXISTS ix_CustomerInfo_CusCode_trgm    ON hb_CustomerInfo USING gin (CusCode gin_trgm_ops);
CREATE INDEX IF NOT EXISTS ix_CustomerPerson_CusName_trgm  ON hb_CustomerPerson USING gin (CusName gin_trgm_ops);
CREATE INDEX IF NOT EXISTS ix_CustomerPerson_PersonName_trgm ON hb_CustomerPerson USING gin (PersonName gin_trgm_ops);
CREATE INDEX IF NOT EXISTS ix_VisitInfo_CusName_trgm       ON hb_VisitInfo USING gin (CusName gin_trgm_ops);
CREATE INDEX IF NOT EXISTS ix_OrderInfo_CusName_trgm       ON hb_OrderInfo USING gin (CusName gin_trgm_ops);
CREATE INDEX IF NOT EXISTS ix_Due_CusName_trgm             ON hb_Due USING gin (CusName gin_trgm_ops);
CREATE INDEX IF NOT EXISTS ix_DayWork_Title_trgm           ON hb_DayWork USING gin (Title gin_trgm_ops);

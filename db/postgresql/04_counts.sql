-- Growth statistics: how many customers and orders each owner and department recorded per month
-- (of Date1), kept by a trigger, so that the statistics sum a few thousand rows instead of
-- grouping every customer or order. A row without a date counts under year and month 0, one
-- without an owner or department under -1 (no user or department has that key). The trigger
-- runs with its owner's rights: users read the counts of their scope and write none.
CREATE TABLE IF NOT EXISTS hb_MonthCount (
    TableName text NOT NULL,
    UserID    bigint NOT NULL,
    DeptID    bigint NOT NULL,
    YearNo    bigint NOT NULL,
    MonthNo   bigint NOT NULL,
    Tally     bigint NOT NULL,
    PRIMARY KEY (TableName, UserID, DeptID, YearNo, MonthNo)
);
DELETE FROM hb_MonthCount;
INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    SELECT 'hb_CustomerInfo', coalesce(UserID, -1), coalesce(DeptID, -1), coalesce(cast(extract(year from Date1) as bigint), 0),
           coalesce(cast(extract(month from Date1) as bigint), 0), count(*)
    FROM hb_CustomerInfo GROUP BY 2, 3, 4, 5;
INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
    SELECT 'hb_OrderInfo', coalesce(UserID, -1), coalesce(DeptID, -1), coalesce(cast(extract(year from Date1) as bigint), 0),
           coalesce(cast(extract(month from Date1) as bigint), 0), count(*)
    FROM hb_OrderInfo GROUP BY 2, 3, 4, 5;

-- TG_ARGV[0]: the table's name as the statistics give it.
CREATE OR REPLACE FUNCTION crm_month_count() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
AS $$
BEGIN
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
        VALUES (TG_ARGV[0], coalesce(OLD.UserID, -1), coalesce(OLD.DeptID, -1), coalesce(cast(extract(year from OLD.Date1) as bigint), 0),
                coalesce(cast(extract(month from OLD.Date1) as bigint), 0), -1)
        ON CONFLICT (TableName, UserID, DeptID, YearNo, MonthNo) DO UPDATE SET Tally = hb_MonthCount.Tally - 1;
    END IF;
    IF TG_OP IN ('UPDATE', 'INSERT') THEN
        INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
        VALUES (TG_ARGV[0], coalesce(NEW.UserID, -1), coalesce(NEW.DeptID, -1), coalesce(cast(extract(year from NEW.Date1) as bigint), 0),
                coalesce(cast(extract(month from NEW.Date1) as bigint), 0), 1)
        ON CONFLICT (TableName, UserID, DeptID, YearNo, MonthNo) DO UPDATE SET Tally = hb_MonthCount.Tally + 1;
    END IF;
    RETURN NULL;
END $$;
ALTER FUNCTION crm_month_count() SET search_path FROM CURRENT;

DROP TRIGGER IF EXISTS crm_month_count ON hb_CustomerInfo;
CREATE TRIGGER crm_month_count AFTER INSERT OR DELETE OR UPDATE OF UserID, DeptID, Date1 ON hb_CustomerInfo
    FOR EACH ROW EXECUTE FUNCTION crm_month_count('hb_CustomerInfo');
DROP TRIGGER IF EXISTS crm_month_count ON hb_OrderInfo;
CREATE TRIGGER crm_month_count AFTER INSERT OR DELETE OR UPDATE OF UserID, DeptID, Date1 ON hb_OrderInfo
    FOR EACH ROW EXECUTE FUNCTION crm_month_count('hb_OrderInfo');

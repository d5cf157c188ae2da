-- The growth statistics (客户增长统计, 拜访情况统计) read counts of customers and orders per
-- owner, department and month instead of grouping a million rows. Many users write at once here,
-- so no count row is shared by writers: every statement that adds, moves or deletes rows adds
-- rows of its own changes (Tally +n or -n), and the screen, before it sums them, folds the changes
-- into one row per owner, department and month (crm_compact_month_counts). A month without a
-- date is year and month 0, a row without an owner or department under -1. The rows are made
-- anew from the tables by crm_recount_months (after a copy of rows from a file).
CREATE TABLE hb_MonthCount (
    TableName text    NOT NULL,
    UserID    bigint  NOT NULL,
    DeptID    bigint  NOT NULL,
    YearNo    integer NOT NULL,
    MonthNo   integer NOT NULL,
    Tally     bigint  NOT NULL,
    Folded    boolean NOT NULL DEFAULT false   -- true for the one row of a month that the changes were folded into
);
CREATE INDEX ux_MonthCount ON hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo);
CREATE INDEX ix_MonthCount_Changes ON hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo) WHERE NOT Folded;

-- The changes of one statement, grouped: one row per owner, department and month touched. An
-- update counts only the rows it moved to another owner, department or month.
CREATE FUNCTION crm_month_count_changes() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
        SELECT TG_ARGV[0], coalesce(UserID, -1), coalesce(DeptID, -1), coalesce(extract(year FROM Date1)::integer, 0),
               coalesce(extract(month FROM Date1)::integer, 0), count(*)
        FROM added GROUP BY 2, 3, 4, 5;
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
        SELECT TG_ARGV[0], coalesce(UserID, -1), coalesce(DeptID, -1), coalesce(extract(year FROM Date1)::integer, 0),
               coalesce(extract(month FROM Date1)::integer, 0), -count(*)
        FROM gone GROUP BY 2, 3, 4, 5;
    ELSE
        INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally)
        SELECT TG_ARGV[0], coalesce(v.UserID, -1), coalesce(v.DeptID, -1), coalesce(extract(year FROM v.Date1)::integer, 0),
               coalesce(extract(month FROM v.Date1)::integer, 0), sum(v.n)
        FROM gone g JOIN added a ON a.ID = g.ID
             CROSS JOIN LATERAL (VALUES (g.UserID, g.DeptID, g.Date1, -1), (a.UserID, a.DeptID, a.Date1, 1)) AS v(UserID, DeptID, Date1, n)
        WHERE (g.UserID, g.DeptID, g.Date1) IS DISTINCT FROM (a.UserID, a.DeptID, a.Date1)
        GROUP BY 2, 3, 4, 5 HAVING sum(v.n) <> 0;
    END IF;
    RETURN NULL;
END $$;

-- Each statement's inserts, deletes and updates of customers and orders (a trigger with transition
-- tables takes one event).
DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['hb_CustomerInfo', 'hb_OrderInfo'] LOOP
        -- The names unquoted, as the tables were made; the argument is the name the screen asks for.
        EXECUTE format('CREATE TRIGGER %s_MonthCount_Insert AFTER INSERT ON %s REFERENCING NEW TABLE AS added '
                       'FOR EACH STATEMENT EXECUTE FUNCTION crm_month_count_changes(%L)', t, t, t);
        EXECUTE format('CREATE TRIGGER %s_MonthCount_Delete AFTER DELETE ON %s REFERENCING OLD TABLE AS gone '
                       'FOR EACH STATEMENT EXECUTE FUNCTION crm_month_count_changes(%L)', t, t, t);
        EXECUTE format('CREATE TRIGGER %s_MonthCount_Update AFTER UPDATE ON %s REFERENCING OLD TABLE AS gone NEW TABLE AS added '
                       'FOR EACH STATEMENT EXECUTE FUNCTION crm_month_count_changes(%L)', t, t, t);
    END LOOP;
END $$;

-- Folds the changes into one row per owner, department and month. Changes of transactions still
-- open are not seen and stay for the next time. One folding at a time: a second one meanwhile
-- leaves it to the first (the sums read after it are right either way).
CREATE FUNCTION crm_compact_month_counts() RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
BEGIN
    IF NOT pg_try_advisory_xact_lock(hashtext('hb_MonthCount')) THEN
        RETURN;
    END IF;
    WITH touched AS (SELECT DISTINCT TableName, UserID, DeptID, YearNo, MonthNo FROM hb_MonthCount WHERE NOT Folded),
         gone AS (DELETE FROM hb_MonthCount m USING touched t
                  WHERE m.TableName = t.TableName AND m.UserID = t.UserID AND m.DeptID = t.DeptID
                    AND m.YearNo = t.YearNo AND m.MonthNo = t.MonthNo
                  RETURNING m.TableName, m.UserID, m.DeptID, m.YearNo, m.MonthNo, m.Tally)
    INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally, Folded)
    SELECT TableName, UserID, DeptID, YearNo, MonthNo, sum(Tally), true FROM gone
    GROUP BY TableName, UserID, DeptID, YearNo, MonthNo HAVING sum(Tally) <> 0;
END $$;

-- The counts made anew from the rows (the owner's, after rows were copied in with the counting
-- switched off).
CREATE FUNCTION recount_month_counts() RETURNS void
LANGUAGE plpgsql VOLATILE
AS $$
BEGIN
    DELETE FROM hb_MonthCount;
    INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally, Folded)
    SELECT 'hb_CustomerInfo', coalesce(UserID, -1), coalesce(DeptID, -1), coalesce(extract(year FROM Date1)::integer, 0),
           coalesce(extract(month FROM Date1)::integer, 0), count(*), true
    FROM hb_CustomerInfo GROUP BY 2, 3, 4, 5;
    INSERT INTO hb_MonthCount (TableName, UserID, DeptID, YearNo, MonthNo, Tally, Folded)
    SELECT 'hb_OrderInfo', coalesce(UserID, -1), coalesce(DeptID, -1), coalesce(extract(year FROM Date1)::integer, 0),
           coalesce(extract(month FROM Date1)::integer, 0), count(*), true
    FROM hb_OrderInfo GROUP BY 2, 3, 4, 5;
END $$;
REVOKE ALL ON FUNCTION recount_month_counts() FROM PUBLIC;

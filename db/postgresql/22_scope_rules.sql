-- The rules of the data scopes held by the server for whatever writes, the program or psql with a
-- user's own password, and the limits of a user's sessions. Runs after 20_security.sql on a new
-- database and as an upgrade step on an older one: every statement replaces what it defines, so
-- that both end the same.
--
-- What changes against 20_security.sql:
--   * a contact, visit, order or payment is written only for a customer (and an order) within the
--     writer's scope, and the pickers offer only those;
--   * a row's department is its owner's department, so a hand-over stays within the scope;
--   * payments: positive, not above the order's open amount unless the user confirmed it, the
--     order held while it is checked; payments and reversals only within the scope; payment rows
--     are written by the owner's functions alone;
--   * database rights per login instead of per group (a leaver of one database stays a leaver
--     whatever another database of the server does with his role), a connection limit and time
--     limits per login in this database, and a leaver's sessions ended.

-- True when a row of that owner and department lies within the logged-in user's scope (the
-- tables' owner: every row).
CREATE OR REPLACE FUNCTION crm_in_scope(p_user bigint, p_dept bigint) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT crm_is_owner() OR coalesce(CASE crm_scope() WHEN 0 THEN true
                                                     WHEN 1 THEN p_dept = crm_dept_id()
                                                     WHEN 2 THEN p_user = crm_user_id() END, false) $$;

-- The department of a user (NULL for none).
CREATE OR REPLACE FUNCTION crm_user_dept(p_user bigint) RETURNS bigint
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT DeptID FROM hb_SysUser WHERE ID = p_user $$;

-- A row a user writes carries its owner's department, whatever department the writer gives: a
-- salesperson's rows stay in his department and a hand-over moves a row to the receiver's (which
-- the policy then checks against the writer's scope). The owner's own writes (the set-up, a copy)
-- are taken as they are.
CREATE OR REPLACE FUNCTION crm_owner_dept() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
AS $$
BEGIN
    IF NEW.UserID IS NOT NULL AND NOT crm_is_owner() THEN
        NEW.DeptID := crm_user_dept(NEW.UserID);
    END IF;
    RETURN NEW;
END $$;

-- A row that refers to a customer refers to one the writer sees when it is written or given to
-- another customer (the sub-selects run with his rights, so the customers' own policy decides).
-- Rows he wrote before a hand-over of their customer stay his to change and to key: only a new
-- reference is checked. The owner's writes, and those of the owner's functions, are taken as
-- they are.
CREATE OR REPLACE FUNCTION crm_customer_ref() RETURNS trigger
LANGUAGE plpgsql SECURITY INVOKER
AS $$
BEGIN
    IF NEW.CusID IS NOT NULL AND (TG_OP = 'INSERT' OR NEW.CusID IS DISTINCT FROM OLD.CusID) AND NOT crm_is_owner()
       AND NOT EXISTS (SELECT 1 FROM hb_CustomerInfo c WHERE c.ID = NEW.CusID) THEN
        RAISE EXCEPTION '此客户不在您的数据范围内' USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
END $$;

-- A document belongs to a customer, order or visit the writer sees: a new one, and one moved to
-- another customer (a merge), is accepted when its customer or its own order or visit lies within
-- his scope; an order's or visit's document only on an order or visit he sees.
CREATE OR REPLACE FUNCTION crm_attachment_ref() RETURNS trigger
LANGUAGE plpgsql SECURITY INVOKER
AS $$
BEGIN
    IF crm_is_owner() OR (TG_OP = 'UPDATE' AND NEW.CusID IS NOT DISTINCT FROM OLD.CusID
                          AND NEW.OrderKey IS NOT DISTINCT FROM OLD.OrderKey AND NEW.VisitKey IS NOT DISTINCT FROM OLD.VisitKey) THEN
        RETURN NEW;
    END IF;
    IF (TG_OP = 'INSERT' OR NEW.OrderKey IS DISTINCT FROM OLD.OrderKey) AND NEW.OrderKey IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM hb_OrderInfo o WHERE o.ID = NEW.OrderKey) THEN
        RAISE EXCEPTION '此订单不在您的数据范围内' USING ERRCODE = '42501';
    END IF;
    IF (TG_OP = 'INSERT' OR NEW.VisitKey IS DISTINCT FROM OLD.VisitKey) AND NEW.VisitKey IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM hb_VisitInfo v WHERE v.ID = NEW.VisitKey) THEN
        RAISE EXCEPTION '此拜访记录不在您的数据范围内' USING ERRCODE = '42501';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM hb_CustomerInfo c WHERE c.ID = NEW.CusID)
       AND NOT (NEW.OrderKey IS NOT NULL AND EXISTS (SELECT 1 FROM hb_OrderInfo o WHERE o.ID = NEW.OrderKey))
       AND NOT (NEW.VisitKey IS NOT NULL AND EXISTS (SELECT 1 FROM hb_VisitInfo v WHERE v.ID = NEW.VisitKey)) THEN
        RAISE EXCEPTION '此客户不在您的数据范围内' USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
END $$;

-- The policies of the tables with an owner: read and write within the scope; a row's department
-- follows its owner; what refers to a customer refers to one the writer sees.
DO $$
DECLARE
    scoped text := '(SELECT crm_scope()) = 0 OR ((SELECT crm_scope()) = 1 AND DeptID = (SELECT crm_dept_id()))'
                   ' OR ((SELECT crm_scope()) = 2 AND UserID = (SELECT crm_user_id()))';
    t text;
    refers boolean;
BEGIN
    FOR t, refers IN SELECT * FROM (VALUES ('hb_customerinfo', false), ('hb_customerperson', true),
                                           ('hb_visitinfo', true), ('hb_orderinfo', true), ('hb_due', true),
                                           ('hb_daywork', false), ('hb_weekwork', false), ('hb_monthwork', false)) AS v(t, r) LOOP
        EXECUTE format('DROP POLICY IF EXISTS crm_scope ON %I', t);
        EXECUTE format('CREATE POLICY crm_scope ON %I USING (%s) WITH CHECK (%s)', t, scoped, scoped);
        EXECUTE format('DROP TRIGGER IF EXISTS crm_owner_dept ON %I', t);
        EXECUTE format('CREATE TRIGGER crm_owner_dept BEFORE INSERT OR UPDATE OF UserID, DeptID ON %I '
                       'FOR EACH ROW EXECUTE FUNCTION crm_owner_dept()', t);
        EXECUTE format('DROP TRIGGER IF EXISTS crm_customer_ref ON %I', t);
        IF refers THEN
            EXECUTE format('CREATE TRIGGER crm_customer_ref BEFORE INSERT OR UPDATE OF CusID ON %I '
                           'FOR EACH ROW EXECUTE FUNCTION crm_customer_ref()', t);
        END IF;
    END LOOP;
    -- Documents: the adder's department is his own, and the reference is checked as above (who
    -- reads them stays as the documents' own script says).
    DROP TRIGGER IF EXISTS crm_owner_dept ON hb_Attachment;
    CREATE TRIGGER crm_owner_dept BEFORE INSERT OR UPDATE OF UserID, DeptID ON hb_Attachment
        FOR EACH ROW EXECUTE FUNCTION crm_owner_dept();
    DROP TRIGGER IF EXISTS crm_attachment_ref ON hb_Attachment;
    CREATE TRIGGER crm_attachment_ref BEFORE INSERT OR UPDATE OF CusID, OrderKey, VisitKey ON hb_Attachment
        FOR EACH ROW EXECUTE FUNCTION crm_attachment_ref();
END $$;

-- The pickers offer the customers and orders within the user's scope.
ALTER VIEW crm_customer_pick SET (security_invoker = true);
ALTER VIEW crm_order_pick SET (security_invoker = true);

-- Every customer's code and name with its owner and department, for the import's check of the
-- rows it is given: a code or name of a customer beyond the user's scope is a duplicate of
-- another's customer, never a new one (the pickers above stay within the scope).
CREATE OR REPLACE VIEW crm_customer_names AS SELECT ID, CusCode, Customer, UserID, DeptID FROM hb_CustomerInfo;
-- Every contact's name by its customer, for the same check of the contacts given: a contact that
-- another user wrote for one of the user's customers is a duplicate, not a new one.
CREATE OR REPLACE VIEW crm_contact_names AS SELECT ID, CusID, PersonName FROM hb_CustomerPerson;
DO $$
BEGIN
    EXECUTE format('GRANT SELECT ON crm_customer_names TO %I', crm_group());
    EXECUTE format('GRANT SELECT ON crm_contact_names TO %I', crm_group());
END $$;

-- Holds a customer within the user's scope against deletion until the commit; true when it
-- exists. The hold ends with the transaction, which the session's time limits bound.
CREATE OR REPLACE FUNCTION crm_hold_customer(p_customer bigint) RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
DECLARE
    c record;
BEGIN
    IF crm_user_id() IS NULL AND NOT crm_is_owner() THEN
        RETURN false;
    END IF;
    SELECT UserID, DeptID INTO c FROM hb_CustomerInfo WHERE ID = p_customer;
    IF NOT FOUND THEN
        RETURN false;
    END IF;
    IF NOT crm_in_scope(c.UserID, c.DeptID) THEN
        RAISE EXCEPTION '此客户不在您的数据范围内' USING ERRCODE = '42501';
    END IF;
    PERFORM 1 FROM hb_CustomerInfo WHERE ID = p_customer FOR SHARE;
    RETURN FOUND;
END $$;

-- The customer carries the state and date of the visit saved last: only from a visit of the
-- logged-in user's with that state and date, to a customer within his scope.
CREATE OR REPLACE FUNCTION crm_stamp_visit(p_state text, p_visited date, p_customer bigint) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
BEGIN
    IF crm_is_owner() OR (EXISTS (SELECT 1 FROM hb_CustomerInfo c WHERE c.ID = p_customer AND crm_in_scope(c.UserID, c.DeptID))
                          AND EXISTS (SELECT 1 FROM hb_VisitInfo v
                                      WHERE v.CusID = p_customer AND v.UserID = crm_user_id()
                                        AND v.VisState IS NOT DISTINCT FROM p_state AND v.VisDate IS NOT DISTINCT FROM p_visited)) THEN
        UPDATE hb_CustomerInfo SET VisState = p_state, LastVisDate = p_visited WHERE ID = p_customer;
    END IF;
END $$;

-- A payment and the raise of its order's paid amount, together: 0 stored, 1 the order is gone,
-- 2 the customer is gone (then nothing is stored). The amount is positive and, for an order, not
-- above what is still open on it unless p_confirmed (the user said yes to paying more); the order
-- is held while that is checked, so two payments at once each see the other's. The order and the
-- customer lie within the user's scope.
DROP FUNCTION IF EXISTS crm_add_payment(text, text, bigint, text, text, numeric, text, text, date, bigint, text, bigint, text, date);
CREATE OR REPLACE FUNCTION crm_add_payment(p_due_num text, p_order_id text, p_customer bigint, p_customer_name text, p_method text,
                                           p_amount numeric, p_payer text, p_remarks text, p_due_date date,
                                           p_user_id bigint, p_user_name text, p_dept_id bigint, p_dept_name text, p_today date,
                                           p_confirmed boolean DEFAULT false)
RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
DECLARE
    w record;
    o record;
BEGIN
    IF NOT crm_granted('DueMenu', 'DueLMenu') THEN
        RAISE EXCEPTION '您没有登记回款的权限' USING ERRCODE = '42501';
    END IF;
    w := crm_writer(p_user_id, p_user_name, p_dept_id, p_dept_name);
    IF p_amount IS NULL OR p_amount <= 0 THEN
        RAISE EXCEPTION '回款金额必须大于零' USING ERRCODE = '22023';
    END IF;
    IF p_customer IS NOT NULL AND NOT crm_hold_customer(p_customer) THEN
        RETURN 2;
    END IF;
    IF coalesce(p_order_id, '') <> '' THEN
        SELECT ID, UserID, DeptID, coalesce(htMoney, 0) - coalesce(yfMoney, 0) AS open INTO o
        FROM hb_OrderInfo WHERE OrderID = p_order_id ORDER BY ID LIMIT 1 FOR UPDATE;
        IF NOT FOUND THEN
            RETURN 1;
        END IF;
        IF NOT crm_in_scope(o.UserID, o.DeptID) THEN
            RAISE EXCEPTION '此订单不在您的数据范围内' USING ERRCODE = '42501';
        END IF;
        IF NOT coalesce(p_confirmed, false) AND round(p_amount, 2) > round(o.open, 2) THEN
            RAISE EXCEPTION '回款金额超过了订单的未付金额（%）', round(o.open, 2) USING ERRCODE = '22023';
        END IF;
        UPDATE hb_OrderInfo SET yfMoney = coalesce(yfMoney, 0) + p_amount WHERE ID = o.ID;
    END IF;
    INSERT INTO hb_Due(DueNum, OrderID, CusID, CusName, MethordName, Amount, DueUser, Remarks, DueDate,
                       UserID, UserName, DeptID, DeptName, Date1, IsDel)
    VALUES (p_due_num, p_order_id, p_customer, p_customer_name, p_method, p_amount, p_payer, p_remarks, p_due_date,
            w.id, w.name, w.dept, w.dept_title, p_today, 0);
    RETURN 0;
END $$;

-- The reversal of a payment within the user's scope: the reversal row, the mark on the payment
-- and the order's paid amount falling back, together. False when the payment is reversed
-- already (or is none).
CREATE OR REPLACE FUNCTION crm_reverse_payment(p_payment bigint, p_user_id bigint, p_user_name text, p_dept_id bigint, p_dept_name text,
                                               p_today date)
RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
DECLARE
    w record;
    d record;
BEGIN
    IF NOT crm_granted('DueLMenu') THEN
        RAISE EXCEPTION '您没有冲账的权限' USING ERRCODE = '42501';
    END IF;
    w := crm_writer(p_user_id, p_user_name, p_dept_id, p_dept_name);
    SELECT * INTO d FROM hb_Due WHERE id = p_payment FOR UPDATE;
    IF NOT FOUND OR d.IsDel IS DISTINCT FROM 0 THEN
        RETURN false;
    END IF;
    IF NOT crm_in_scope(d.UserID, d.DeptID) THEN
        RAISE EXCEPTION '此回款不在您的数据范围内' USING ERRCODE = '42501';
    END IF;
    IF coalesce(d.OrderID, '') <> '' THEN
        UPDATE hb_OrderInfo SET yfMoney = coalesce(yfMoney, 0) - d.Amount WHERE OrderID = d.OrderID;
    END IF;
    UPDATE hb_Due SET IsDel = 1 WHERE id = p_payment;
    INSERT INTO hb_Due(DueNum, OrderID, CusID, CusName, Amount, DueDate, DueUser, MethordName, Remarks,
                       UserID, UserName, DeptID, DeptName, Date1, IsDel)
    VALUES (d.DueNum, d.OrderID, d.CusID, d.CusName, -d.Amount, d.DueDate, d.DueUser, d.MethordName, d.Remarks,
            w.id, w.name, w.dept, w.dept_title, p_today, -1);
    RETURN true;
END $$;

-- The desk's products expiring between two days, of the logged-in user's orders (the owner, who is
-- no user, names the user): his own orders whatever his scope, read as the owner reads them, so
-- that the lines of the fortnight are not each checked against the orders' policy.
CREATE OR REPLACE FUNCTION crm_expiring_goods(p_user bigint, p_from date, p_till date)
RETURNS TABLE (CusName text, ProductName text, Qty numeric, WarnDate date, ID bigint)
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT a.CusName, b.ProductName, b.Qty, b.WarnDate, b.ID
      FROM hb_OrderDetail b JOIN hb_OrderInfo a ON a.OrderID = b.OrderID
      WHERE a.UserID = (SELECT CASE WHEN crm_is_owner() THEN p_user ELSE crm_user_id() END)
        AND b.WarnDate >= p_from AND b.WarnDate <= p_till $$;

-- The visit analysis's tree: each visit state of the dictionary entry code with its number of
-- customers over every customer, whatever the reader's scope (the customers themselves are listed
-- within it).
CREATE OR REPLACE FUNCTION crm_visit_state_counts(p_code text)
RETURNS TABLE (Datum text, Customers bigint)
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT a.Datum, (SELECT count(*) FROM hb_CustomerInfo c WHERE c.VisState = a.Datum)
      FROM hb_SysCodeChild a WHERE a.CodeNum = p_code ORDER BY a.xh, a.ID $$;

-- The limits of one login in this database: how many sessions it may hold at once (a program
-- holds at most two: its connection and a list's count; four let a user run it on two machines
-- or reconnect while the server still holds a dropped session), how long a statement may run, a
-- lock be waited for, and a transaction stay open doing nothing. They are the login's defaults in
-- this database; the program sets the same limits on its connections.
CREATE OR REPLACE FUNCTION crm_login_limits(role_ text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
BEGIN
    EXECUTE format('ALTER ROLE %I CONNECTION LIMIT 4', role_);
    EXECUTE format('ALTER ROLE %I IN DATABASE %I SET statement_timeout = %L', role_, current_database(), '30s');
    EXECUTE format('ALTER ROLE %I IN DATABASE %I SET lock_timeout = %L', role_, current_database(), '10s');
    EXECUTE format('ALTER ROLE %I IN DATABASE %I SET idle_in_transaction_session_timeout = %L', role_, current_database(), '30s');
END $$;

-- True when another database of this server lets the role connect (a user of another database
-- of the program, or of anything else).
CREATE OR REPLACE FUNCTION crm_used_elsewhere(role_ text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT EXISTS (SELECT 1 FROM pg_database d, aclexplode(d.datacl) a
                     WHERE d.datname <> current_database() AND a.privilege_type = 'CONNECT'
                       AND a.grantee = (SELECT oid FROM pg_roles WHERE rolname = role_)) $$;

-- Ends every session of the role in this database but the caller's own (waiting up to a second
-- for each to go).
CREATE OR REPLACE FUNCTION crm_end_sessions(role_ text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
BEGIN
    PERFORM pg_terminate_backend(a.pid, 1000) FROM pg_stat_activity a
    WHERE a.usename = role_ AND a.datname = current_database() AND a.pid <> pg_backend_pid();
EXCEPTION WHEN insufficient_privilege THEN
    RAISE WARNING '数据库的所有者不能结束用户 % 的会话（需要 pg_signal_backend 角色）', role_;
END $$;

-- This database's right to connect for one login, as its rows say: a serving user connects, with
-- his limits; a leaver does not, and his open sessions end.
CREATE OR REPLACE FUNCTION crm_login_rights(role_ text, active boolean) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
BEGIN
    IF active THEN
        EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), role_);
        PERFORM crm_login_limits(role_);
    ELSE
        EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %I', current_database(), role_);
        PERFORM crm_end_sessions(role_);
    END IF;
END $$;

-- Makes the server's role of a login name agree with the user rows that have it, after the rows
-- were written in the same transaction (see 20_security.sql). The right to connect to this
-- database is the role's own, so what another database does with the role (a second database
-- of the program on the server) opens nothing here; a role that another database still uses is
-- neither dropped nor stopped from logging in there.
CREATE OR REPLACE FUNCTION crm_user_role(previous text, login text, verifier text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
DECLARE
    grp text := crm_group();
    old_name text := lower(previous);
    new_name text := lower(login);
    known boolean;
    active boolean;
BEGIN
    IF NOT crm_granted('UserMenu', 'UserLMenu') THEN
        RAISE EXCEPTION '只有系统管理员可以管理用户的数据库登录' USING ERRCODE = '42501';
    END IF;
    IF new_name IS NULL OR new_name = '' OR octet_length(new_name) > 63 THEN
        RAISE EXCEPTION '登录名称“%”不能作为数据库的登录名（至多 63 个字节）', login USING ERRCODE = '22023';
    END IF;
    IF verifier IS NOT NULL AND verifier NOT LIKE 'SCRAM-SHA-256$%' THEN
        RAISE EXCEPTION '密码只能以 SCRAM 校验值设置' USING ERRCODE = '22023';
    END IF;
    IF old_name IS NOT NULL AND old_name <> '' AND old_name <> new_name
       AND EXISTS (SELECT 1 FROM pg_roles WHERE rolname = old_name) THEN
        PERFORM crm_check_role(old_name, grp, false);
        IF NOT EXISTS (SELECT 1 FROM hb_SysUser WHERE lower(LogName) = old_name)
           AND NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = new_name) AND NOT crm_used_elsewhere(old_name) THEN
            EXECUTE format('ALTER ROLE %I RENAME TO %I', old_name, new_name);
        ELSIF NOT EXISTS (SELECT 1 FROM hb_SysUser WHERE lower(LogName) = old_name) THEN
            PERFORM crm_drop_login(old_name, grp);
        ELSIF NOT EXISTS (SELECT 1 FROM hb_SysUser WHERE lower(LogName) = old_name AND State = '在职') THEN
            PERFORM crm_login_rights(old_name, false);
            IF NOT crm_used_elsewhere(old_name) THEN
                EXECUTE format('ALTER ROLE %I NOLOGIN', old_name);
            END IF;
        END IF;
    END IF;
    SELECT count(*) > 0, coalesce(bool_or(State = '在职'), false) INTO known, active
    FROM hb_SysUser WHERE lower(LogName) = new_name;
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = new_name) THEN
        PERFORM crm_check_role(new_name, grp, crm_is_owner());
        IF NOT known THEN
            PERFORM crm_drop_login(new_name, grp);
            RETURN;
        END IF;
        IF active THEN
            EXECUTE format('ALTER ROLE %I LOGIN', new_name);
        ELSIF NOT crm_used_elsewhere(new_name) THEN
            EXECUTE format('ALTER ROLE %I NOLOGIN', new_name);
        END IF;
    ELSIF known THEN
        EXECUTE format('CREATE ROLE %I %s IN ROLE %I', new_name, CASE WHEN active THEN 'LOGIN' ELSE 'NOLOGIN' END, grp);
    ELSE
        RETURN;
    END IF;
    PERFORM crm_login_rights(new_name, active);
    IF verifier IS NOT NULL THEN
        EXECUTE format('ALTER ROLE %I PASSWORD %L', new_name, verifier);
    END IF;
END $$;

-- A login name that no row of this database has any more: its role leaves this database (its
-- right to connect, its settings here, the users' group); it is dropped unless another database
-- still lets it connect.
CREATE OR REPLACE FUNCTION crm_drop_login(role_ text, grp text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
BEGIN
    PERFORM crm_login_rights(role_, false);
    EXECUTE format('ALTER ROLE %I IN DATABASE %I RESET ALL', role_, current_database());
    IF crm_used_elsewhere(role_) THEN
        EXECUTE format('REVOKE %I FROM %I', grp, role_);
    ELSE
        EXECUTE format('DROP ROLE %I', role_);
    END IF;
END $$;

-- The database's rights to connect as its rows say: nobody by the users' group or by default,
-- every serving user's login with its limits. Run by the set-up and the upgrade, and by the owner
-- after a copy of the database was made on the server (CREATE DATABASE ... TEMPLATE), which does
-- not copy a database's rights.
CREATE OR REPLACE FUNCTION crm_database_rights() RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
DECLARE
    r record;
BEGIN
    IF NOT crm_is_owner() THEN
        RAISE EXCEPTION '只有数据库的所有者可以设置登录权限' USING ERRCODE = '42501';
    END IF;
    EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
    EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %I', current_database(), crm_group());
    FOR r IN SELECT g.rolname, bool_or(u.State = '在职') AS active
             FROM pg_roles g JOIN hb_SysUser u ON lower(u.LogName) = g.rolname
             WHERE pg_has_role(g.oid, crm_group(), 'MEMBER') AND NOT g.rolsuper
             GROUP BY g.rolname LOOP
        PERFORM crm_login_rights(r.rolname, r.active);
    END LOOP;
END $$;

-- Payment rows are written by crm_add_payment and crm_reverse_payment alone (a merge of
-- customers moves them to the kept customer); the other tables' rights stay as they were. A
-- user's own rows may be locked by him only as far as his writes reach, and no lock outlasts
-- his session's time limits.
DO $$
DECLARE
    grp text := crm_group();
BEGIN
    EXECUTE format('REVOKE INSERT, UPDATE, DELETE ON hb_due FROM %I', grp);
    EXECUTE format('GRANT UPDATE (CusID, CusName) ON hb_due TO %I', grp);
    -- The search keys of the names, which every user makes for the rows he sees (on an older
    -- database the keys' own step, which comes later, adds the columns and this right).
    IF EXISTS (SELECT 1 FROM information_schema.columns
               WHERE table_schema = current_schema() AND table_name = 'hb_due' AND column_name = 'sortname') THEN
        EXECUTE format('GRANT UPDATE (SearchName, SortName) ON hb_due TO %I', grp);
    END IF;
END $$;

SELECT crm_database_rights();

-- The functions' fixed search path and rights, as for those of 20_security.sql.
DO $$
DECLARE
    grp text := crm_group();
    f regprocedure;
BEGIN
    FOR f IN SELECT p.oid FROM pg_proc p
             WHERE p.pronamespace = current_schema()::regnamespace AND p.proname LIKE 'crm\_%' LOOP
        EXECUTE format('ALTER FUNCTION %s SET search_path = %I, pg_temp', f, current_schema());
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I', f, grp);
    END LOOP;
    -- What only the owner's functions call.
    FOR f IN SELECT p.oid FROM pg_proc p
             WHERE p.pronamespace = current_schema()::regnamespace
               AND p.proname IN ('crm_login_limits', 'crm_end_sessions', 'crm_login_rights', 'crm_drop_login',
                                 'crm_database_rights', 'crm_owner_dept') LOOP
        EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM %I', f, grp);
    END LOOP;
END $$;

-- Who may do what on the server. Every person logs in as a role of his own, named by his login
-- name in lower case and member of the group role of this database's users; the role that runs
-- the set-up (the tables' owner) is the only one that reads everything. What a user reads and
-- writes of the tables with an owner follows his role's data scope (FindRole: '0' everything,
-- '1' his department's rows, '2' his own rows), as the program's lists do; what every user may
-- see beyond his scope comes from the views and functions at the end, which expose only the
-- columns and sums the screens show. Roles are created, changed and dropped only through
-- crm_user_role, which runs as the owner and only for those who may manage users.
--
-- The owner connecting (the set-up machine, a maintenance session) is not held by the policies:
-- it owns the tables and row-level security is not forced on it.

-- The group role of this database's users (role names are shared by the whole server, so the
-- group is named after the database in which it was made; a copy of the database keeps it).
CREATE TABLE crm_server (GroupRole text NOT NULL);

DO $$
DECLARE
    grp text := 'pemrox_' || current_database();
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = grp) THEN
        BEGIN
            EXECUTE format('CREATE ROLE %I NOLOGIN', grp);
        EXCEPTION WHEN duplicate_object OR unique_violation THEN
            NULL;   -- made meanwhile by another set-up of a database with this name
        END;
    END IF;
    INSERT INTO crm_server(GroupRole) VALUES (grp);
    -- Only the program's users connect; nobody but the owner makes objects of his own.
    EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
    EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), grp);
    EXECUTE format('REVOKE CREATE ON SCHEMA %I FROM PUBLIC', current_schema());
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO %I', current_schema(), grp);
END $$;

CREATE FUNCTION crm_group() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT GroupRole FROM crm_server LIMIT 1 $$;

-- The logged-in user's row: the serving user whose login name is the session's role. The session
-- role, not the current one: a user who switches to the group role with SET ROLE stays himself.
CREATE FUNCTION crm_user_id() RETURNS bigint
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT u.ID FROM hb_SysUser u
      WHERE lower(u.LogName) = session_user AND u.State = '在职' ORDER BY u.ID LIMIT 1 $$;

CREATE FUNCTION crm_dept_id() RETURNS bigint
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT u.DeptID FROM hb_SysUser u
      WHERE lower(u.LogName) = session_user AND u.State = '在职' ORDER BY u.ID LIMIT 1 $$;

-- The data scope of the logged-in user's role: 0 all rows, 1 his department's, 2 his own (a role
-- without a row or with another value sees all, as in the program); NULL for a session that is no
-- serving user, which then sees nothing.
CREATE FUNCTION crm_scope() RETURNS integer
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT CASE r.FindRole WHEN '1' THEN 1 WHEN '2' THEN 2 ELSE 0 END
      FROM hb_SysUser u LEFT JOIN hb_SysRole r ON r.ID = u.RoleID
      WHERE lower(u.LogName) = session_user AND u.State = '在职' ORDER BY u.ID LIMIT 1 $$;

-- True for the tables' owner (and superusers).
CREATE FUNCTION crm_is_owner() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT pg_has_role(session_user, c.relowner, 'MEMBER')
      FROM pg_class c WHERE c.oid = 'hb_sysuser'::regclass $$;

-- True when the logged-in user may use one of the menu commands: the administrator's role
-- (管理员) may use every command, any other role those it was granted.
CREATE FUNCTION crm_granted(VARIADIC menus text[]) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT crm_is_owner() OR EXISTS (
          SELECT 1 FROM hb_SysUser u JOIN hb_SysRole r ON r.ID = u.RoleID
          WHERE lower(u.LogName) = session_user AND u.State = '在职'
            AND (r.RoleName = '管理员'
                 OR EXISTS (SELECT 1 FROM hb_SysPower p WHERE p.RoleName = r.RoleName AND p.MenuName = ANY (menus)))) $$;

-- Makes the server's role of a login name agree with the user rows that have it, after the rows
-- were written in the same transaction: a name that a serving user has can log in, a name only
-- leavers have cannot, a name no row has any more loses its role. previous is the name the row
-- had before (the same name when it was not changed): a role whose name nobody has any more is
-- renamed, so that its password stays. verifier, when given, is the new password as a SCRAM
-- verifier made by the client. Only roles of this program's users are touched; the owner adopts
-- an ordinary role of that name into the group (the set-up, a copy).
CREATE FUNCTION crm_user_role(previous text, login text, verifier text) RETURNS void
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
    -- The previous name: renamed when nobody keeps it and the new name has no role yet, else
    -- brought in line with the rows that still have it.
    IF old_name IS NOT NULL AND old_name <> '' AND old_name <> new_name
       AND EXISTS (SELECT 1 FROM pg_roles WHERE rolname = old_name) THEN
        PERFORM crm_check_role(old_name, grp, false);
        IF NOT EXISTS (SELECT 1 FROM hb_SysUser WHERE lower(LogName) = old_name)
           AND NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = new_name) THEN
            EXECUTE format('ALTER ROLE %I RENAME TO %I', old_name, new_name);
        ELSIF NOT EXISTS (SELECT 1 FROM hb_SysUser WHERE lower(LogName) = old_name) THEN
            EXECUTE format('DROP ROLE %I', old_name);
        ELSIF NOT EXISTS (SELECT 1 FROM hb_SysUser WHERE lower(LogName) = old_name AND State = '在职') THEN
            EXECUTE format('ALTER ROLE %I NOLOGIN', old_name);
        END IF;
    END IF;
    SELECT count(*) > 0, coalesce(bool_or(State = '在职'), false) INTO known, active
    FROM hb_SysUser WHERE lower(LogName) = new_name;
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = new_name) THEN
        PERFORM crm_check_role(new_name, grp, crm_is_owner());
        IF NOT known THEN
            EXECUTE format('DROP ROLE %I', new_name);
            RETURN;
        END IF;
        EXECUTE format('ALTER ROLE %I %s', new_name, CASE WHEN active THEN 'LOGIN' ELSE 'NOLOGIN' END);
    ELSIF known THEN
        EXECUTE format('CREATE ROLE %I %s IN ROLE %I', new_name, CASE WHEN active THEN 'LOGIN' ELSE 'NOLOGIN' END, grp);
    ELSE
        RETURN;
    END IF;
    IF verifier IS NOT NULL THEN
        EXECUTE format('ALTER ROLE %I PASSWORD %L', new_name, verifier);
    END IF;
END $$;

-- Refuses a role that is not one of this program's users: a role with powers of its own
-- (superuser, making roles or databases, replication, bypassing the policies), the owner, or any
-- role outside the group unless adopt is true and the owner is asking.
CREATE FUNCTION crm_check_role(name_ text, grp text, adopt boolean) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = name_
               AND (r.rolsuper OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls
                    OR pg_has_role(r.oid, (SELECT relowner FROM pg_class WHERE oid = 'hb_sysuser'::regclass), 'MEMBER')))
    THEN
        RAISE EXCEPTION '数据库服务器上的角色“%”不是本系统的用户，不能用作登录名称', name_ USING ERRCODE = '42710';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles u ON u.oid = m.member
                   WHERE g.rolname = grp AND u.rolname = name_) THEN
        IF NOT (adopt AND crm_is_owner()) THEN
            RAISE EXCEPTION '数据库服务器上已有角色“%”，它不是本系统的用户，不能用作登录名称', name_ USING ERRCODE = '42710';
        END IF;
        EXECUTE format('GRANT %I TO %I', grp, name_);
    END IF;
END $$;

-- The logged-in user's own new password: his role's SCRAM verifier and his row's stored hash.
CREATE FUNCTION crm_set_password(verifier text, hash text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
BEGIN
    IF crm_user_id() IS NULL OR NOT pg_has_role(session_user, crm_group(), 'MEMBER') THEN
        RAISE EXCEPTION '只有本系统的在职用户可以修改自己的密码' USING ERRCODE = '42501';
    END IF;
    IF verifier IS NULL OR verifier NOT LIKE 'SCRAM-SHA-256$%' THEN
        RAISE EXCEPTION '密码只能以 SCRAM 校验值设置' USING ERRCODE = '22023';
    END IF;
    EXECUTE format('ALTER ROLE %I PASSWORD %L', session_user, verifier);
    UPDATE hb_SysUser SET Pwd = hash WHERE lower(LogName) = session_user AND State = '在职';
END $$;

-- The desk's sales top ten, over every user: names and sums only.
CREATE FUNCTION crm_sales_top(since timestamp, till timestamp)
RETURNS TABLE (UserName text, sumMoney numeric, coun bigint)
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT o.UserName, sum(o.htMoney), count(*) FROM hb_OrderInfo o
      WHERE o.TumoverDate >= since AND o.TumoverDate <= till
      GROUP BY o.UserID, o.UserName ORDER BY sum(o.htMoney) DESC, o.UserID LIMIT 10 $$;

-- Writing beside another user's rows. The pickers offer every customer and order, so a contact,
-- visit, order or payment may be added to a customer or order outside the user's scope, and the
-- payment list offers every payment for reversal. What such a save touches of rows the user
-- cannot see goes through these functions, each doing just that step.

-- The user's row for what he writes: the logged-in user, or (for the owner, who is no user) the
-- values the program gives.
CREATE FUNCTION crm_writer(p_user_id bigint, p_user_name text, p_dept_id bigint, p_dept_name text,
                           OUT id bigint, OUT name text, OUT dept bigint, OUT dept_title text)
LANGUAGE plpgsql STABLE SECURITY DEFINER
AS $$
BEGIN
    IF crm_is_owner() THEN
        id := p_user_id; name := p_user_name; dept := p_dept_id; dept_title := p_dept_name;
        RETURN;
    END IF;
    SELECT u.ID, u.UseName, u.DeptID, u.DeptName INTO id, name, dept, dept_title
    FROM hb_SysUser u WHERE u.ID = crm_user_id();
    IF id IS NULL THEN
        RAISE EXCEPTION '只有本系统的在职用户可以保存记录' USING ERRCODE = '42501';
    END IF;
END $$;

-- Holds a customer, whoever owns it, against deletion until the commit; true when it exists.
CREATE FUNCTION crm_hold_customer(p_customer bigint) RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
BEGIN
    IF crm_user_id() IS NULL AND NOT crm_is_owner() THEN
        RETURN false;
    END IF;
    PERFORM 1 FROM hb_CustomerInfo WHERE ID = p_customer FOR SHARE;
    RETURN FOUND;
END $$;

-- The customer carries the state and date of the visit saved last: only from a visit of the
-- logged-in user's with that state and date.
CREATE FUNCTION crm_stamp_visit(p_state text, p_visited date, p_customer bigint) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
BEGIN
    IF crm_is_owner() OR EXISTS (SELECT 1 FROM hb_VisitInfo v
                                 WHERE v.CusID = p_customer AND v.UserID = crm_user_id()
                                   AND v.VisState IS NOT DISTINCT FROM p_state AND v.VisDate IS NOT DISTINCT FROM p_visited) THEN
        UPDATE hb_CustomerInfo SET VisState = p_state, LastVisDate = p_visited WHERE ID = p_customer;
    END IF;
END $$;

-- How many rows of one table refer to a customer, the user's or not (a customer with contacts is
-- not deleted; a merge moves every row of the duplicate or none).
CREATE FUNCTION crm_customer_rows(p_tbl text, p_customer bigint) RETURNS bigint
LANGUAGE plpgsql STABLE SECURITY DEFINER
AS $$
DECLARE
    n bigint;
BEGIN
    IF lower(p_tbl) NOT IN ('hb_customerperson', 'hb_visitinfo', 'hb_orderinfo', 'hb_due') THEN
        RAISE EXCEPTION '表 % 不引用客户', p_tbl USING ERRCODE = '22023';
    END IF;
    IF crm_user_id() IS NULL AND NOT crm_is_owner() THEN
        RETURN 0;
    END IF;
    EXECUTE format('SELECT count(*) FROM %I WHERE CusID = $1', lower(p_tbl)) INTO n USING p_customer;
    RETURN n;
END $$;

-- A payment and the raise of its order's paid amount, together: 0 stored, 1 the order is gone,
-- 2 the customer is gone (then nothing is stored).
CREATE FUNCTION crm_add_payment(p_due_num text, p_order_id text, p_customer bigint, p_customer_name text, p_method text,
                                p_amount numeric, p_payer text, p_remarks text, p_due_date date,
                                p_user_id bigint, p_user_name text, p_dept_id bigint, p_dept_name text, p_today date)
RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
DECLARE
    w record;
BEGIN
    IF NOT crm_granted('DueMenu', 'DueLMenu') THEN
        RAISE EXCEPTION '您没有登记回款的权限' USING ERRCODE = '42501';
    END IF;
    w := crm_writer(p_user_id, p_user_name, p_dept_id, p_dept_name);
    IF p_customer IS NOT NULL AND NOT crm_hold_customer(p_customer) THEN
        RETURN 2;
    END IF;
    IF coalesce(p_order_id, '') <> '' THEN
        UPDATE hb_OrderInfo SET yfMoney = coalesce(yfMoney, 0) + p_amount WHERE OrderID = p_order_id;
        IF NOT FOUND THEN
            RETURN 1;
        END IF;
    END IF;
    INSERT INTO hb_Due(DueNum, OrderID, CusID, CusName, MethordName, Amount, DueUser, Remarks, DueDate,
                       UserID, UserName, DeptID, DeptName, Date1, IsDel)
    VALUES (p_due_num, p_order_id, p_customer, p_customer_name, p_method, p_amount, p_payer, p_remarks, p_due_date,
            w.id, w.name, w.dept, w.dept_title, p_today, 0);
    RETURN 0;
END $$;

-- The reversal of a payment: the reversal row, the mark on the payment and the order's paid
-- amount falling back, together. False when the payment is reversed already (or is none).
CREATE FUNCTION crm_reverse_payment(p_payment bigint, p_user_id bigint, p_user_name text, p_dept_id bigint, p_dept_name text,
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
    UPDATE hb_Due SET IsDel = 1 WHERE id = p_payment AND IsDel = 0 RETURNING * INTO d;
    IF NOT FOUND THEN
        RETURN false;
    END IF;
    INSERT INTO hb_Due(DueNum, OrderID, CusID, CusName, Amount, DueDate, DueUser, MethordName, Remarks,
                       UserID, UserName, DeptID, DeptName, Date1, IsDel)
    VALUES (d.DueNum, d.OrderID, d.CusID, d.CusName, -d.Amount, d.DueDate, d.DueUser, d.MethordName, d.Remarks,
            w.id, w.name, w.dept, w.dept_title, p_today, -1);
    IF coalesce(d.OrderID, '') <> '' THEN
        UPDATE hb_OrderInfo SET yfMoney = coalesce(yfMoney, 0) - d.Amount WHERE OrderID = d.OrderID;
    END IF;
    RETURN true;
END $$;

-- What every user sees beyond his scope: the customer picker's codes and names, the order
-- picker's numbers and amounts, the payment list. Views run with their owner's rights, so the
-- policies below do not narrow them.
CREATE VIEW crm_customer_pick AS SELECT ID, CusCode, Customer FROM hb_CustomerInfo;
CREATE VIEW crm_order_pick AS SELECT ID, CusId, OrderID, CusName, htMoney, yfMoney, TumoverDate FROM hb_OrderInfo;
CREATE VIEW crm_due_list AS SELECT * FROM hb_Due;

-- The views of the desk and the visit analysis are read with the reader's own rights.
ALTER VIEW ViewCusBirthday SET (security_invoker = true);
ALTER VIEW ViewVisitInfo SET (security_invoker = true);
ALTER VIEW ViewOrderInfo SET (security_invoker = true);

-- The policies. The scope functions are wrapped in sub-selects, so that each runs once per
-- statement, not once per row.
DO $$
DECLARE
    scoped text := '(SELECT crm_scope()) = 0 OR ((SELECT crm_scope()) = 1 AND DeptID = (SELECT crm_dept_id()))'
                   ' OR ((SELECT crm_scope()) = 2 AND UserID = (SELECT crm_user_id()))';
    own_only text := '(SELECT crm_scope()) = 0 OR UserID = (SELECT crm_user_id())';
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['hb_customerinfo', 'hb_customerperson', 'hb_visitinfo', 'hb_orderinfo', 'hb_due',
                             'hb_daywork', 'hb_weekwork', 'hb_monthwork', 'hb_monthcount', 'hb_customerkey'] LOOP
        EXECUTE format('ALTER TABLE %I ENABLE ROW LEVEL SECURITY', t);
        EXECUTE format('CREATE POLICY crm_scope ON %I USING (%s) WITH CHECK (%s)', t, scoped, scoped);
    END LOOP;
    -- Tables without a department column: the whole company or the user's own rows.
    FOREACH t IN ARRAY ARRAY['hb_mailbody', 'hb_importlog'] LOOP
        EXECUTE format('ALTER TABLE %I ENABLE ROW LEVEL SECURITY', t);
        EXECUTE format('CREATE POLICY crm_scope ON %I USING (%s) WITH CHECK (%s)', t, own_only, own_only);
    END LOOP;
    -- A user's mail server settings are his alone.
    ALTER TABLE hb_MailServer ENABLE ROW LEVEL SECURITY;
    CREATE POLICY crm_own ON hb_MailServer USING (UserID = (SELECT crm_user_id())) WITH CHECK (UserID = (SELECT crm_user_id()));
    -- Order lines belong to their order: read and written with it (the program writes an order's
    -- header before its lines).
    ALTER TABLE hb_OrderDetail ENABLE ROW LEVEL SECURITY;
    CREATE POLICY crm_scope ON hb_OrderDetail
        USING ((SELECT crm_scope()) = 0 OR EXISTS (SELECT 1 FROM hb_OrderInfo o WHERE o.OrderID = hb_OrderDetail.OrderID))
        WITH CHECK ((SELECT crm_scope()) = 0 OR EXISTS (SELECT 1 FROM hb_OrderInfo o WHERE o.OrderID = hb_OrderDetail.OrderID));
    -- A key is stored only for a customer the user sees, with that customer's owner and department.
    CREATE POLICY crm_key_customer ON hb_CustomerKey AS RESTRICTIVE FOR INSERT
        WITH CHECK (EXISTS (SELECT 1 FROM hb_CustomerInfo c WHERE c.ID = hb_CustomerKey.CusID
                            AND c.UserID IS NOT DISTINCT FROM hb_CustomerKey.UserID AND c.DeptID IS NOT DISTINCT FROM hb_CustomerKey.DeptID));
    -- A customer's place in the queue of keys to make follows the customer.
    ALTER TABLE hb_CustomerKeyQueue ENABLE ROW LEVEL SECURITY;
    CREATE POLICY crm_scope ON hb_CustomerKeyQueue
        USING ((SELECT crm_scope()) = 0 OR EXISTS (SELECT 1 FROM hb_CustomerInfo c WHERE c.ID = hb_CustomerKeyQueue.CusID))
        WITH CHECK ((SELECT crm_scope()) = 0 OR EXISTS (SELECT 1 FROM hb_CustomerInfo c WHERE c.ID = hb_CustomerKeyQueue.CusID));
    -- The rows of an import follow their import.
    ALTER TABLE hb_ImportRow ENABLE ROW LEVEL SECURITY;
    CREATE POLICY crm_scope ON hb_ImportRow
        USING ((SELECT crm_scope()) = 0 OR EXISTS (SELECT 1 FROM hb_ImportLog l WHERE l.ID = hb_ImportRow.ImportID))
        WITH CHECK ((SELECT crm_scope()) = 0 OR EXISTS (SELECT 1 FROM hb_ImportLog l WHERE l.ID = hb_ImportRow.ImportID));
END $$;

-- The administration's tables: everyone reads them, only those granted the screen writes them.
DO $$
DECLARE
    t text;
    m text[];
BEGIN
    FOR t, m IN SELECT * FROM (VALUES ('hb_sysuser', ARRAY['UserMenu', 'UserLMenu']), ('hb_sysrole', ARRAY['RoleMenu']),
                                      ('hb_syspower', ARRAY['RoleMenu']), ('hb_sysdept', ARRAY['DeptMenu']),
                                      ('hb_sysarea', ARRAY['AreaMenu']), ('hb_syscodechild', ARRAY['DatumMenu']),
                                      ('hb_productinfo', ARRAY['GoodsMenu'])) AS v(t, m) LOOP
        EXECUTE format('ALTER TABLE %I ENABLE ROW LEVEL SECURITY', t);
        EXECUTE format('CREATE POLICY crm_read ON %I FOR SELECT USING (true)', t);
        EXECUTE format('CREATE POLICY crm_add ON %I FOR INSERT WITH CHECK ((SELECT crm_granted(VARIADIC %L::text[])))', t, m);
        EXECUTE format('CREATE POLICY crm_change ON %I FOR UPDATE USING ((SELECT crm_granted(VARIADIC %L::text[]))) '
                       'WITH CHECK ((SELECT crm_granted(VARIADIC %L::text[])))', t, m, m);
        EXECUTE format('CREATE POLICY crm_remove ON %I FOR DELETE USING ((SELECT crm_granted(VARIADIC %L::text[])))', t, m);
    END LOOP;
END $$;

-- The group's rights, and the functions' fixed search path (a definer's function must not find
-- a user's objects first).
DO $$
DECLARE
    grp text := crm_group();
    t text;
    f regprocedure;
    readable text;
BEGIN
    FOR t IN SELECT c.relname FROM pg_class c
             WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'r' AND c.relname LIKE 'hb\_%' LOOP
        -- The monthly counts and the counts of customers' keys are written by their triggers
        -- alone (as the owner).
        IF t IN ('hb_sysmenu', 'hb_syscode', 'hb_monthcount', 'hb_customerkeycount', 'hb_schemaversion') THEN
            EXECUTE format('GRANT SELECT ON %I TO %I', t, grp);
        ELSIF t = 'hb_sysuser' THEN
            -- Every column but the stored password; writing it stays possible for the user editor.
            SELECT string_agg(quote_ident(a.attname), ',' ORDER BY a.attnum) INTO readable
            FROM pg_attribute a WHERE a.attrelid = 'hb_sysuser'::regclass AND a.attnum > 0 AND NOT a.attisdropped
              AND a.attname <> 'pwd';
            EXECUTE format('GRANT SELECT (%s) ON hb_sysuser TO %I', readable, grp);
            EXECUTE format('GRANT INSERT, UPDATE, DELETE ON hb_sysuser TO %I', grp);
        ELSE
            EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON %I TO %I', t, grp);
        END IF;
    END LOOP;
    FOR t IN SELECT unnest(ARRAY['viewcusbirthday', 'viewvisitinfo', 'vieworderinfo', 'crm_customer_pick',
                                 'crm_order_pick', 'crm_due_list']) LOOP
        EXECUTE format('GRANT SELECT ON %I TO %I', t, grp);
    END LOOP;
    FOR f IN SELECT p.oid FROM pg_proc p
             WHERE p.pronamespace = current_schema()::regnamespace AND p.proname LIKE 'crm\_%' LOOP
        EXECUTE format('ALTER FUNCTION %s SET search_path = %I, pg_temp', f, current_schema());
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I', f, grp);
    END LOOP;
END $$;

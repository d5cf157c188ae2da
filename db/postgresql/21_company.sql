-- The selling company's own details (the file's: ../07_company.sql): one row, ID 1, read by
-- every user (their printed documents carry it), written by the administrator alone. Runs after
-- 20_security.sql, whose functions it uses; every statement may run again (the upgrade step runs
-- this script on a database that may have parts of it).
CREATE TABLE IF NOT EXISTS hb_Company (
    ID          bigint PRIMARY KEY,
    Address     text,
    Phone       text,
    Fax         text,
    TaxNumber   text,
    BankAccount text,
    Website     text,
    Logo        text                      -- base64 of the PNG
);

-- True for the administrator's role (管理员) and the tables' owner.
CREATE OR REPLACE FUNCTION crm_is_administrator() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT crm_is_owner() OR EXISTS (
          SELECT 1 FROM hb_SysUser u JOIN hb_SysRole r ON r.ID = u.RoleID
          WHERE lower(u.LogName) = session_user AND u.State = '在职' AND r.RoleName = '管理员') $$;

ALTER TABLE hb_Company ENABLE ROW LEVEL SECURITY;
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_policies WHERE schemaname = current_schema() AND tablename = 'hb_company') THEN
        CREATE POLICY crm_read ON hb_Company FOR SELECT USING (true);
        CREATE POLICY crm_add ON hb_Company FOR INSERT WITH CHECK ((SELECT crm_is_administrator()));
        CREATE POLICY crm_change ON hb_Company FOR UPDATE USING ((SELECT crm_is_administrator()))
            WITH CHECK ((SELECT crm_is_administrator()));
        CREATE POLICY crm_remove ON hb_Company FOR DELETE USING ((SELECT crm_is_administrator()));
    END IF;
END $$;

DO $$
DECLARE
    grp text := crm_group();
    f regprocedure := 'crm_is_administrator()'::regprocedure;
BEGIN
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON hb_Company TO %I', grp);
    EXECUTE format('ALTER FUNCTION %s SET search_path = %I, pg_temp', f, current_schema());
    EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
    EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I', f, grp);
END $$;

-- Guards that must see every row. A user's own statements read only the rows of his data scope,
-- so a question asked before a delete ("has another user recorded a payment on this order?",
-- "does this user still own records?", "is the record there at all, or handed to someone else?")
-- would hear "none" where rows of others exist. This count runs as the owner and answers for the
-- few pairs of table and column such guards ask about, and only to a user of the program.
CREATE OR REPLACE FUNCTION crm_guard_count(p_tbl text, p_col text, p_value text) RETURNS bigint
LANGUAGE plpgsql STABLE SECURITY DEFINER
AS $$
DECLARE
    t text := lower(p_tbl);
    c text := lower(p_col);
    kind text;
    n bigint;
BEGIN
    IF NOT ((t = 'hb_due' AND c = 'orderid')
            OR (t IN ('hb_customerinfo', 'hb_customerperson', 'hb_visitinfo', 'hb_orderinfo', 'hb_due', 'hb_daywork',
                      'hb_weekwork', 'hb_monthwork') AND c IN ('userid', 'id'))) THEN
        RAISE EXCEPTION '不能统计 %.% 的记录', p_tbl, p_col USING ERRCODE = '22023';
    END IF;
    IF crm_user_id() IS NULL AND NOT crm_is_owner() THEN
        RAISE EXCEPTION '只有本系统的在职用户可以进行此操作' USING ERRCODE = '42501';
    END IF;
    SELECT format_type(a.atttypid, a.atttypmod) INTO kind
    FROM pg_attribute a WHERE a.attrelid = t::regclass AND a.attname = c AND NOT a.attisdropped;
    EXECUTE format('SELECT count(*) FROM %I WHERE %I = cast($1 AS %s)', t, c, kind) INTO n USING p_value;
    RETURN n;
END $$;

-- A renamed customer's name follows into every row that keeps a copy of it (contacts, visits,
-- orders, payments), also those of other users, in the transaction of the rename: the copies take
-- the name the customer holds, whatever the caller passes.
CREATE OR REPLACE FUNCTION crm_copy_customer_name(p_customer bigint) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
DECLARE
    n text;
BEGIN
    IF crm_user_id() IS NULL AND NOT crm_is_owner() THEN
        RAISE EXCEPTION '只有本系统的在职用户可以进行此操作' USING ERRCODE = '42501';
    END IF;
    SELECT Customer INTO n FROM hb_CustomerInfo WHERE ID = p_customer;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    UPDATE hb_CustomerPerson SET CusName = n WHERE CusID = p_customer AND CusName IS DISTINCT FROM n;
    UPDATE hb_VisitInfo SET CusName = n WHERE CusID = p_customer AND CusName IS DISTINCT FROM n;
    UPDATE hb_OrderInfo SET CusName = n WHERE CusId = p_customer AND CusName IS DISTINCT FROM n;
    UPDATE hb_Due SET CusName = n WHERE CusID = p_customer AND CusName IS DISTINCT FROM n;
END $$;

-- A payment's order, whoever owns it, held against other payments and changes until the commit:
-- its total and what was paid so far (no row when there is no such order).
CREATE OR REPLACE FUNCTION crm_hold_order(p_order text) RETURNS TABLE (total double precision, paid double precision)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
AS $$
BEGIN
    IF crm_user_id() IS NULL AND NOT crm_is_owner() THEN
        RAISE EXCEPTION '只有本系统的在职用户可以进行此操作' USING ERRCODE = '42501';
    END IF;
    RETURN QUERY SELECT cast(o.htMoney AS double precision), cast(o.yfMoney AS double precision)
                 FROM hb_OrderInfo o WHERE o.OrderID = p_order FOR UPDATE;
END $$;

-- A definer's function must not find a user's objects first; only the program's users run these.
DO $$
DECLARE
    f text;
BEGIN
    FOREACH f IN ARRAY ARRAY['crm_guard_count(text, text, text)', 'crm_copy_customer_name(bigint)', 'crm_hold_order(text)'] LOOP
        EXECUTE format('ALTER FUNCTION %s SET search_path = %I, pg_temp', f, current_schema());
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I', f, crm_group());
    END LOOP;
END $$;

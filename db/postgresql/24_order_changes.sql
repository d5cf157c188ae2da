-- A stored order changed after its first save, held by the server for every writer (the program or
-- psql with a user's own password), on top of the scopes' policies of 22_scope_rules.sql:
--   * the state and the other choices of an order within the writer's scope change at any time;
--   * what was paid (yfMoney) moves only with payments and reversals (the owner's functions);
--   * the lines and the total of an order that has been paid change only for a role with 订单管理;
--   * a total below what was paid is stored only when the writer confirmed it in his transaction
--     (the program asks first, then sets crm.total_below_paid to 'confirmed').
-- Runs after 22_scope_rules.sql on a new database and as an upgrade step on an older one: every
-- statement replaces what it defines, so that both end the same.

-- True when an order with this number has been paid something, whoever's order it is.
CREATE OR REPLACE FUNCTION crm_order_paid(p_order text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER
AS $$ SELECT coalesce(bool_or(coalesce(yfMoney, 0) <> 0), false) FROM hb_OrderInfo WHERE OrderID = p_order $$;

-- True when the statement runs as the tables' owner: the set-up, a copy, or the owner's functions
-- (crm_add_payment, crm_reverse_payment) called by a user.
CREATE OR REPLACE FUNCTION crm_runs_as_owner() RETURNS boolean
LANGUAGE sql STABLE
AS $$ SELECT pg_has_role(current_user, c.relowner, 'MEMBER') FROM pg_class c WHERE c.oid = 'hb_orderinfo'::regclass $$;

-- The lines of a paid order: added, corrected or removed only by a role with 订单管理.
CREATE OR REPLACE FUNCTION crm_paid_order_lines() RETURNS trigger
LANGUAGE plpgsql
AS $$
BEGIN
    IF ((TG_OP <> 'INSERT' AND crm_order_paid(OLD.OrderID)) OR (TG_OP <> 'DELETE' AND crm_order_paid(NEW.OrderID)))
       AND NOT crm_granted('OrderLMenu') THEN
        RAISE EXCEPTION '此订单已回款，只有具有订单管理权限的角色才能修改产品明细' USING ERRCODE = '42501';
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    RETURN NEW;
END $$;

DROP TRIGGER IF EXISTS crm_paid_order_lines ON hb_OrderDetail;
CREATE TRIGGER crm_paid_order_lines BEFORE INSERT OR UPDATE OR DELETE ON hb_OrderDetail
    FOR EACH ROW EXECUTE FUNCTION crm_paid_order_lines();

-- An order's money: the paid amount as the payments made it, the total of a paid order only for a
-- role with 订单管理, and never below the paid amount unless confirmed.
CREATE OR REPLACE FUNCTION crm_order_money() RETURNS trigger
LANGUAGE plpgsql
AS $$
BEGIN
    IF crm_runs_as_owner() THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'INSERT' THEN
        IF coalesce(NEW.yfMoney, 0) <> 0 THEN
            RAISE EXCEPTION '新订单的已付金额只能为零，回款请登记回款记录' USING ERRCODE = '42501';
        END IF;
        RETURN NEW;
    END IF;
    IF NEW.yfMoney IS DISTINCT FROM OLD.yfMoney THEN
        RAISE EXCEPTION '订单的已付金额只随回款和冲账变化' USING ERRCODE = '42501';
    END IF;
    IF NEW.htMoney IS DISTINCT FROM OLD.htMoney THEN
        IF coalesce(OLD.yfMoney, 0) <> 0 AND NOT crm_granted('OrderLMenu') THEN
            RAISE EXCEPTION '此订单已回款，只有具有订单管理权限的角色才能修改总金额' USING ERRCODE = '42501';
        END IF;
        IF round(coalesce(NEW.htMoney, 0), 2) < round(coalesce(NEW.yfMoney, 0), 2)
           AND coalesce(current_setting('crm.total_below_paid', true), '') <> 'confirmed' THEN
            RAISE EXCEPTION '修改后的总金额（%）低于已付金额（%），须经确认', NEW.htMoney, NEW.yfMoney USING ERRCODE = '22023';
        END IF;
    END IF;
    RETURN NEW;
END $$;

DROP TRIGGER IF EXISTS crm_order_money ON hb_OrderInfo;
CREATE TRIGGER crm_order_money BEFORE INSERT OR UPDATE OF htMoney, yfMoney ON hb_OrderInfo
    FOR EACH ROW EXECUTE FUNCTION crm_order_money();

-- The functions' fixed search path and rights, as for those of 20_security.sql.
DO $$
DECLARE
    f text;
BEGIN
    FOREACH f IN ARRAY ARRAY['crm_order_paid(text)', 'crm_runs_as_owner()', 'crm_paid_order_lines()', 'crm_order_money()'] LOOP
        EXECUTE format('ALTER FUNCTION %s SET search_path = %I, pg_temp', f, current_schema());
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I', f, crm_group());
    END LOOP;
END $$;

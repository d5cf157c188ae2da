#!/usr/bin/env python3
"""Writes db/08_audit_triggers.sql: the operations log's triggers on the file, one set per logged
table, from the tables' columns in db/01_schema.sql. Run again after a logged table gains a column
(and add an upgrade step that makes the triggers anew)."""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# table: (the record's name as an expression of the row r, the owner's user, the owner's department)
TABLES = {
    'hb_CustomerInfo':   ("r.Customer", "r.UserID", "r.DeptID"),
    'hb_CustomerPerson': ("r.PersonName", "r.UserID", "r.DeptID"),
    'hb_VisitInfo':      ("r.CusName", "r.UserID", "r.DeptID"),
    'hb_OrderInfo':      ("r.OrderID", "r.UserID", "r.DeptID"),
    'hb_OrderDetail':    ("r.OrderID || ' ' || coalesce(r.ProductName, '')",
                          "(SELECT o.UserID FROM hb_OrderInfo o WHERE o.OrderID = r.OrderID)",
                          "(SELECT o.DeptID FROM hb_OrderInfo o WHERE o.OrderID = r.OrderID)"),
    'hb_Due':            ("r.DueNum", "r.UserID", "r.DeptID"),
    'hb_DayWork':        ("r.Title", "r.UserID", "r.DeptID"),
    'hb_WeekWork':       ("r.PlanTitle", "r.UserID", "r.DeptID"),
    'hb_MonthWork':      ("r.PlanTitle", "r.UserID", "r.DeptID"),
    'hb_ProductInfo':    ("r.ProductName", "NULL", "NULL"),
    'hb_SysUser':        ("r.UseName", "NULL", "NULL"),
    'hb_SysRole':        ("r.RoleName", "NULL", "NULL"),
    'hb_SysPower':       ("r.RoleName || ' ' || coalesce(r.MenuName, '')", "NULL", "NULL"),
    'hb_SysDept':        ("r.DeptName", "NULL", "NULL"),
    'hb_SysArea':        ("r.AreaName", "NULL", "NULL"),
    'hb_SysCode':        ("r.CodeName", "NULL", "NULL"),
    'hb_SysCodeChild':   ("r.Datum", "NULL", "NULL"),
}

# Never logged: the login password's hash, and the keys the program keeps for searching and sorting.
SKIPPED = {'Pwd', 'SearchName', 'SearchPhone', 'SearchCus', 'SortName'}


def columns(schema):
    found = {}
    for m in re.finditer(r'CREATE TABLE (\w+) \((.*?)\) STRICT;', schema, re.S):
        cols = []
        for line in m.group(2).splitlines():
            line = line.split('--')[0].strip()
            if line:
                cols.append(line.split()[0])
        found[m.group(1)] = cols
    return found


def key_of(cols):
    return cols[0]


def row(expr, alias):
    return expr.replace('r.', alias + '.')


def main():
    schema = (ROOT / 'db/01_schema.sql').read_text(encoding='utf-8')
    all_cols = columns(schema)
    out = ["""-- The operations log's triggers on the file (made by scripts/audit-triggers.py from 01_schema.sql;
-- the log's table: 08_audit.sql). Every insert, update and delete of a logged table writes one row
-- of hb_AuditLog: the values inserted, the changed columns before and after, the whole row deleted.
-- The password's hash and the search and sort keys are left out, and an update that changes
-- nothing else writes no row. The triggers know no user: the program's connection fills in its
-- logged-in user with a temporary trigger of its own (data/AuditUser), so that a change made with
-- another tool stays in the log without one. A restore runs this script after the rows are copied,
-- so that restored rows are not logged again.
"""]
    for table, (name, owner, dept) in TABLES.items():
        cols = [c for c in all_cols[table] if c not in SKIPPED]
        key = key_of(all_cols[table])
        short = table[3:]

        def obj(alias):
            return 'json_object(' + ', '.join(f"'{c}', {alias}.{c}" for c in cols) + ')'

        def changed(alias):
            parts = '\n            UNION ALL '.join(
                f"SELECT '{c}' AS k, {alias}.{c} AS v WHERE old.{c} IS NOT new.{c}" for c in cols if c != key)
            return f"(SELECT json_group_object(k, v) FROM (\n            {parts}))"

        differs = ' OR '.join(f'old.{c} IS NOT new.{c}' for c in cols)
        out.append(f"-- {table}")
        out.append(f"""CREATE TRIGGER IF NOT EXISTS hb_{short}_Audit_Insert AFTER INSERT ON {table} BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', '{table}', new.{key}, {row(name, 'new')},
            {row(owner, 'new')}, {row(dept, 'new')}, {obj('new')});
END;""")
        out.append(f"""CREATE TRIGGER IF NOT EXISTS hb_{short}_Audit_Update AFTER UPDATE ON {table}
WHEN {differs} BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', '{table}', new.{key}, {row(name, 'new')},
            {row(owner, 'new')}, {row(dept, 'new')},
        {changed('old')},
        {changed('new')});
END;""")
        out.append(f"""CREATE TRIGGER IF NOT EXISTS hb_{short}_Audit_Delete AFTER DELETE ON {table} BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', '{table}', old.{key}, {row(name, 'old')},
            {row(owner, 'old')}, {row(dept, 'old')}, {obj('old')});
END;
""")
    (ROOT / 'db/08_audit_triggers.sql').write_text('\n'.join(out), encoding='utf-8')


if __name__ == '__main__':
    sys.exit(main())

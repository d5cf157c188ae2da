-- The selling company's own details, printed as the letterhead of the documents it hands its
-- customers (order confirmations, quotations). One row, ID 1; the company's name is not here but
-- the root department's (hb_SysDept ID 0), so that renaming either renames both. The logo is a
-- PNG image of at most 512 KB, kept in base64 (a text on both engines, as every copy and backup
-- handles it). The server's table: postgresql/21_company.sql.
CREATE TABLE IF NOT EXISTS hb_Company (
    ID          INTEGER PRIMARY KEY,
    Address     TEXT,
    Phone       TEXT,
    Fax         TEXT,
    TaxNumber   TEXT,                     -- 纳税人识别号
    BankAccount TEXT,                     -- 开户行及账号
    Website     TEXT,
    Logo        TEXT                      -- base64 of the PNG
) STRICT;

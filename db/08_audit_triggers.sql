-- The operations log's triggers on the file (made by scripts/audit-triggers.py from 01_schema.sql;
-- the log's table: 08_audit.sql). Every insert, update and delete of a logged table writes one row
-- of hb_AuditLog: the values inserted, the changed columns before and after, the whole row deleted.
-- The password's hash and the search and sort keys are left out, and an update that changes
-- nothing else writes no row. The triggers know no user: the program's connection fills in its
-- logged-in user with a temporary trigger of its own (data/AuditUser), so that a change made with
-- another tool stays in the log without one. A restore runs this script after the rows are copied,
-- so that restored rows are not logged again.

-- hb_CustomerInfo
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_Audit_Insert AFTER INSERT ON hb_CustomerInfo BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_CustomerInfo', new.ID, new.Customer,
            new.UserID, new.DeptID, json_object('ID', new.ID, 'CusCode', new.CusCode, 'Customer', new.Customer, 'CusName', new.CusName, 'CusDept', new.CusDept, 'CusPerson', new.CusPerson, 'CusType', new.CusType, 'CusSource', new.CusSource, 'CusBind', new.CusBind, 'CusBuyType', new.CusBuyType, 'CusSumPerson', new.CusSumPerson, 'CusSumMoney', new.CusSumMoney, 'CusBusiness', new.CusBusiness, 'CusYearMoney', new.CusYearMoney, 'CusCountry', new.CusCountry, 'CusArea', new.CusArea, 'CusChildArea', new.CusChildArea, 'CusZip', new.CusZip, 'CusAreaNum', new.CusAreaNum, 'CusPhone', new.CusPhone, 'CusFax', new.CusFax, 'CusMovePhone', new.CusMovePhone, 'CusMail', new.CusMail, 'CusInter', new.CusInter, 'CusAddress', new.CusAddress, 'CusMemo', new.CusMemo, 'ThreeYearInfo', new.ThreeYearInfo, 'QZTZ', new.QZTZ, 'VisState', new.VisState, 'LastVisDate', new.LastVisDate, 'UserID', new.UserID, 'UserName', new.UserName, 'DeptID', new.DeptID, 'DeptName', new.DeptName, 'Date1', new.Date1));
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_Audit_Update AFTER UPDATE ON hb_CustomerInfo
WHEN old.ID IS NOT new.ID OR old.CusCode IS NOT new.CusCode OR old.Customer IS NOT new.Customer OR old.CusName IS NOT new.CusName OR old.CusDept IS NOT new.CusDept OR old.CusPerson IS NOT new.CusPerson OR old.CusType IS NOT new.CusType OR old.CusSource IS NOT new.CusSource OR old.CusBind IS NOT new.CusBind OR old.CusBuyType IS NOT new.CusBuyType OR old.CusSumPerson IS NOT new.CusSumPerson OR old.CusSumMoney IS NOT new.CusSumMoney OR old.CusBusiness IS NOT new.CusBusiness OR old.CusYearMoney IS NOT new.CusYearMoney OR old.CusCountry IS NOT new.CusCountry OR old.CusArea IS NOT new.CusArea OR old.CusChildArea IS NOT new.CusChildArea OR old.CusZip IS NOT new.CusZip OR old.CusAreaNum IS NOT new.CusAreaNum OR old.CusPhone IS NOT new.CusPhone OR old.CusFax IS NOT new.CusFax OR old.CusMovePhone IS NOT new.CusMovePhone OR old.CusMail IS NOT new.CusMail OR old.CusInter IS NOT new.CusInter OR old.CusAddress IS NOT new.CusAddress OR old.CusMemo IS NOT new.CusMemo OR old.ThreeYearInfo IS NOT new.ThreeYearInfo OR old.QZTZ IS NOT new.QZTZ OR old.VisState IS NOT new.VisState OR old.LastVisDate IS NOT new.LastVisDate OR old.UserID IS NOT new.UserID OR old.UserName IS NOT new.UserName OR old.DeptID IS NOT new.DeptID OR old.DeptName IS NOT new.DeptName OR old.Date1 IS NOT new.Date1 BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_CustomerInfo', new.ID, new.Customer,
            new.UserID, new.DeptID,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'CusCode' AS k, old.CusCode AS v WHERE old.CusCode IS NOT new.CusCode
            UNION ALL SELECT 'Customer' AS k, old.Customer AS v WHERE old.Customer IS NOT new.Customer
            UNION ALL SELECT 'CusName' AS k, old.CusName AS v WHERE old.CusName IS NOT new.CusName
            UNION ALL SELECT 'CusDept' AS k, old.CusDept AS v WHERE old.CusDept IS NOT new.CusDept
            UNION ALL SELECT 'CusPerson' AS k, old.CusPerson AS v WHERE old.CusPerson IS NOT new.CusPerson
            UNION ALL SELECT 'CusType' AS k, old.CusType AS v WHERE old.CusType IS NOT new.CusType
            UNION ALL SELECT 'CusSource' AS k, old.CusSource AS v WHERE old.CusSource IS NOT new.CusSource
            UNION ALL SELECT 'CusBind' AS k, old.CusBind AS v WHERE old.CusBind IS NOT new.CusBind
            UNION ALL SELECT 'CusBuyType' AS k, old.CusBuyType AS v WHERE old.CusBuyType IS NOT new.CusBuyType
            UNION ALL SELECT 'CusSumPerson' AS k, old.CusSumPerson AS v WHERE old.CusSumPerson IS NOT new.CusSumPerson
            UNION ALL SELECT 'CusSumMoney' AS k, old.CusSumMoney AS v WHERE old.CusSumMoney IS NOT new.CusSumMoney
            UNION ALL SELECT 'CusBusiness' AS k, old.CusBusiness AS v WHERE old.CusBusiness IS NOT new.CusBusiness
            UNION ALL SELECT 'CusYearMoney' AS k, old.CusYearMoney AS v WHERE old.CusYearMoney IS NOT new.CusYearMoney
            UNION ALL SELECT 'CusCountry' AS k, old.CusCountry AS v WHERE old.CusCountry IS NOT new.CusCountry
            UNION ALL SELECT 'CusArea' AS k, old.CusArea AS v WHERE old.CusArea IS NOT new.CusArea
            UNION ALL SELECT 'CusChildArea' AS k, old.CusChildArea AS v WHERE old.CusChildArea IS NOT new.CusChildArea
            UNION ALL SELECT 'CusZip' AS k, old.CusZip AS v WHERE old.CusZip IS NOT new.CusZip
            UNION ALL SELECT 'CusAreaNum' AS k, old.CusAreaNum AS v WHERE old.CusAreaNum IS NOT new.CusAreaNum
            UNION ALL SELECT 'CusPhone' AS k, old.CusPhone AS v WHERE old.CusPhone IS NOT new.CusPhone
            UNION ALL SELECT 'CusFax' AS k, old.CusFax AS v WHERE old.CusFax IS NOT new.CusFax
            UNION ALL SELECT 'CusMovePhone' AS k, old.CusMovePhone AS v WHERE old.CusMovePhone IS NOT new.CusMovePhone
            UNION ALL SELECT 'CusMail' AS k, old.CusMail AS v WHERE old.CusMail IS NOT new.CusMail
            UNION ALL SELECT 'CusInter' AS k, old.CusInter AS v WHERE old.CusInter IS NOT new.CusInter
            UNION ALL SELECT 'CusAddress' AS k, old.CusAddress AS v WHERE old.CusAddress IS NOT new.CusAddress
            UNION ALL SELECT 'CusMemo' AS k, old.CusMemo AS v WHERE old.CusMemo IS NOT new.CusMemo
            UNION ALL SELECT 'ThreeYearInfo' AS k, old.ThreeYearInfo AS v WHERE old.ThreeYearInfo IS NOT new.ThreeYearInfo
            UNION ALL SELECT 'QZTZ' AS k, old.QZTZ AS v WHERE old.QZTZ IS NOT new.QZTZ
            UNION ALL SELECT 'VisState' AS k, old.VisState AS v WHERE old.VisState IS NOT new.VisState
            UNION ALL SELECT 'LastVisDate' AS k, old.LastVisDate AS v WHERE old.LastVisDate IS NOT new.LastVisDate
            UNION ALL SELECT 'UserID' AS k, old.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, old.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, old.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, old.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, old.Date1 AS v WHERE old.Date1 IS NOT new.Date1)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'CusCode' AS k, new.CusCode AS v WHERE old.CusCode IS NOT new.CusCode
            UNION ALL SELECT 'Customer' AS k, new.Customer AS v WHERE old.Customer IS NOT new.Customer
            UNION ALL SELECT 'CusName' AS k, new.CusName AS v WHERE old.CusName IS NOT new.CusName
            UNION ALL SELECT 'CusDept' AS k, new.CusDept AS v WHERE old.CusDept IS NOT new.CusDept
            UNION ALL SELECT 'CusPerson' AS k, new.CusPerson AS v WHERE old.CusPerson IS NOT new.CusPerson
            UNION ALL SELECT 'CusType' AS k, new.CusType AS v WHERE old.CusType IS NOT new.CusType
            UNION ALL SELECT 'CusSource' AS k, new.CusSource AS v WHERE old.CusSource IS NOT new.CusSource
            UNION ALL SELECT 'CusBind' AS k, new.CusBind AS v WHERE old.CusBind IS NOT new.CusBind
            UNION ALL SELECT 'CusBuyType' AS k, new.CusBuyType AS v WHERE old.CusBuyType IS NOT new.CusBuyType
            UNION ALL SELECT 'CusSumPerson' AS k, new.CusSumPerson AS v WHERE old.CusSumPerson IS NOT new.CusSumPerson
            UNION ALL SELECT 'CusSumMoney' AS k, new.CusSumMoney AS v WHERE old.CusSumMoney IS NOT new.CusSumMoney
            UNION ALL SELECT 'CusBusiness' AS k, new.CusBusiness AS v WHERE old.CusBusiness IS NOT new.CusBusiness
            UNION ALL SELECT 'CusYearMoney' AS k, new.CusYearMoney AS v WHERE old.CusYearMoney IS NOT new.CusYearMoney
            UNION ALL SELECT 'CusCountry' AS k, new.CusCountry AS v WHERE old.CusCountry IS NOT new.CusCountry
            UNION ALL SELECT 'CusArea' AS k, new.CusArea AS v WHERE old.CusArea IS NOT new.CusArea
            UNION ALL SELECT 'CusChildArea' AS k, new.CusChildArea AS v WHERE old.CusChildArea IS NOT new.CusChildArea
            UNION ALL SELECT 'CusZip' AS k, new.CusZip AS v WHERE old.CusZip IS NOT new.CusZip
            UNION ALL SELECT 'CusAreaNum' AS k, new.CusAreaNum AS v WHERE old.CusAreaNum IS NOT new.CusAreaNum
            UNION ALL SELECT 'CusPhone' AS k, new.CusPhone AS v WHERE old.CusPhone IS NOT new.CusPhone
            UNION ALL SELECT 'CusFax' AS k, new.CusFax AS v WHERE old.CusFax IS NOT new.CusFax
            UNION ALL SELECT 'CusMovePhone' AS k, new.CusMovePhone AS v WHERE old.CusMovePhone IS NOT new.CusMovePhone
            UNION ALL SELECT 'CusMail' AS k, new.CusMail AS v WHERE old.CusMail IS NOT new.CusMail
            UNION ALL SELECT 'CusInter' AS k, new.CusInter AS v WHERE old.CusInter IS NOT new.CusInter
            UNION ALL SELECT 'CusAddress' AS k, new.CusAddress AS v WHERE old.CusAddress IS NOT new.CusAddress
            UNION ALL SELECT 'CusMemo' AS k, new.CusMemo AS v WHERE old.CusMemo IS NOT new.CusMemo
            UNION ALL SELECT 'ThreeYearInfo' AS k, new.ThreeYearInfo AS v WHERE old.ThreeYearInfo IS NOT new.ThreeYearInfo
            UNION ALL SELECT 'QZTZ' AS k, new.QZTZ AS v WHERE old.QZTZ IS NOT new.QZTZ
            UNION ALL SELECT 'VisState' AS k, new.VisState AS v WHERE old.VisState IS NOT new.VisState
            UNION ALL SELECT 'LastVisDate' AS k, new.LastVisDate AS v WHERE old.LastVisDate IS NOT new.LastVisDate
            UNION ALL SELECT 'UserID' AS k, new.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, new.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, new.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, new.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, new.Date1 AS v WHERE old.Date1 IS NOT new.Date1)));
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerInfo_Audit_Delete AFTER DELETE ON hb_CustomerInfo BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_CustomerInfo', old.ID, old.Customer,
            old.UserID, old.DeptID, json_object('ID', old.ID, 'CusCode', old.CusCode, 'Customer', old.Customer, 'CusName', old.CusName, 'CusDept', old.CusDept, 'CusPerson', old.CusPerson, 'CusType', old.CusType, 'CusSource', old.CusSource, 'CusBind', old.CusBind, 'CusBuyType', old.CusBuyType, 'CusSumPerson', old.CusSumPerson, 'CusSumMoney', old.CusSumMoney, 'CusBusiness', old.CusBusiness, 'CusYearMoney', old.CusYearMoney, 'CusCountry', old.CusCountry, 'CusArea', old.CusArea, 'CusChildArea', old.CusChildArea, 'CusZip', old.CusZip, 'CusAreaNum', old.CusAreaNum, 'CusPhone', old.CusPhone, 'CusFax', old.CusFax, 'CusMovePhone', old.CusMovePhone, 'CusMail', old.CusMail, 'CusInter', old.CusInter, 'CusAddress', old.CusAddress, 'CusMemo', old.CusMemo, 'ThreeYearInfo', old.ThreeYearInfo, 'QZTZ', old.QZTZ, 'VisState', old.VisState, 'LastVisDate', old.LastVisDate, 'UserID', old.UserID, 'UserName', old.UserName, 'DeptID', old.DeptID, 'DeptName', old.DeptName, 'Date1', old.Date1));
END;

-- hb_CustomerPerson
CREATE TRIGGER IF NOT EXISTS hb_CustomerPerson_Audit_Insert AFTER INSERT ON hb_CustomerPerson BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_CustomerPerson', new.ID, new.PersonName,
            new.UserID, new.DeptID, json_object('ID', new.ID, 'CusID', new.CusID, 'CusName', new.CusName, 'PersonName', new.PersonName, 'CusDept', new.CusDept, 'Birthday', new.Birthday, 'Sex', new.Sex, 'ZW', new.ZW, 'MovePhone', new.MovePhone, 'Phone', new.Phone, 'eMail', new.eMail, 'QQ', new.QQ, 'MSN', new.MSN, 'Address', new.Address, 'PersonLike', new.PersonLike, 'Memo1', new.Memo1, 'JG', new.JG, 'JSR', new.JSR, 'JSRGX', new.JSRGX, 'Likes', new.Likes, 'TD', new.TD, 'StudentMemo', new.StudentMemo, 'LikeClass', new.LikeClass, 'XQ', new.XQ, 'LW', new.LW, 'UserID', new.UserID, 'UserName', new.UserName, 'DeptID', new.DeptID, 'DeptName', new.DeptName, 'Date1', new.Date1));
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerPerson_Audit_Update AFTER UPDATE ON hb_CustomerPerson
WHEN old.ID IS NOT new.ID OR old.CusID IS NOT new.CusID OR old.CusName IS NOT new.CusName OR old.PersonName IS NOT new.PersonName OR old.CusDept IS NOT new.CusDept OR old.Birthday IS NOT new.Birthday OR old.Sex IS NOT new.Sex OR old.ZW IS NOT new.ZW OR old.MovePhone IS NOT new.MovePhone OR old.Phone IS NOT new.Phone OR old.eMail IS NOT new.eMail OR old.QQ IS NOT new.QQ OR old.MSN IS NOT new.MSN OR old.Address IS NOT new.Address OR old.PersonLike IS NOT new.PersonLike OR old.Memo1 IS NOT new.Memo1 OR old.JG IS NOT new.JG OR old.JSR IS NOT new.JSR OR old.JSRGX IS NOT new.JSRGX OR old.Likes IS NOT new.Likes OR old.TD IS NOT new.TD OR old.StudentMemo IS NOT new.StudentMemo OR old.LikeClass IS NOT new.LikeClass OR old.XQ IS NOT new.XQ OR old.LW IS NOT new.LW OR old.UserID IS NOT new.UserID OR old.UserName IS NOT new.UserName OR old.DeptID IS NOT new.DeptID OR old.DeptName IS NOT new.DeptName OR old.Date1 IS NOT new.Date1 BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_CustomerPerson', new.ID, new.PersonName,
            new.UserID, new.DeptID,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'CusID' AS k, old.CusID AS v WHERE old.CusID IS NOT new.CusID
            UNION ALL SELECT 'CusName' AS k, old.CusName AS v WHERE old.CusName IS NOT new.CusName
            UNION ALL SELECT 'PersonName' AS k, old.PersonName AS v WHERE old.PersonName IS NOT new.PersonName
            UNION ALL SELECT 'CusDept' AS k, old.CusDept AS v WHERE old.CusDept IS NOT new.CusDept
            UNION ALL SELECT 'Birthday' AS k, old.Birthday AS v WHERE old.Birthday IS NOT new.Birthday
            UNION ALL SELECT 'Sex' AS k, old.Sex AS v WHERE old.Sex IS NOT new.Sex
            UNION ALL SELECT 'ZW' AS k, old.ZW AS v WHERE old.ZW IS NOT new.ZW
            UNION ALL SELECT 'MovePhone' AS k, old.MovePhone AS v WHERE old.MovePhone IS NOT new.MovePhone
            UNION ALL SELECT 'Phone' AS k, old.Phone AS v WHERE old.Phone IS NOT new.Phone
            UNION ALL SELECT 'eMail' AS k, old.eMail AS v WHERE old.eMail IS NOT new.eMail
            UNION ALL SELECT 'QQ' AS k, old.QQ AS v WHERE old.QQ IS NOT new.QQ
            UNION ALL SELECT 'MSN' AS k, old.MSN AS v WHERE old.MSN IS NOT new.MSN
            UNION ALL SELECT 'Address' AS k, old.Address AS v WHERE old.Address IS NOT new.Address
            UNION ALL SELECT 'PersonLike' AS k, old.PersonLike AS v WHERE old.PersonLike IS NOT new.PersonLike
            UNION ALL SELECT 'Memo1' AS k, old.Memo1 AS v WHERE old.Memo1 IS NOT new.Memo1
            UNION ALL SELECT 'JG' AS k, old.JG AS v WHERE old.JG IS NOT new.JG
            UNION ALL SELECT 'JSR' AS k, old.JSR AS v WHERE old.JSR IS NOT new.JSR
            UNION ALL SELECT 'JSRGX' AS k, old.JSRGX AS v WHERE old.JSRGX IS NOT new.JSRGX
            UNION ALL SELECT 'Likes' AS k, old.Likes AS v WHERE old.Likes IS NOT new.Likes
            UNION ALL SELECT 'TD' AS k, old.TD AS v WHERE old.TD IS NOT new.TD
            UNION ALL SELECT 'StudentMemo' AS k, old.StudentMemo AS v WHERE old.StudentMemo IS NOT new.StudentMemo
            UNION ALL SELECT 'LikeClass' AS k, old.LikeClass AS v WHERE old.LikeClass IS NOT new.LikeClass
            UNION ALL SELECT 'XQ' AS k, old.XQ AS v WHERE old.XQ IS NOT new.XQ
            UNION ALL SELECT 'LW' AS k, old.LW AS v WHERE old.LW IS NOT new.LW
            UNION ALL SELECT 'UserID' AS k, old.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, old.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, old.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, old.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, old.Date1 AS v WHERE old.Date1 IS NOT new.Date1)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'CusID' AS k, new.CusID AS v WHERE old.CusID IS NOT new.CusID
            UNION ALL SELECT 'CusName' AS k, new.CusName AS v WHERE old.CusName IS NOT new.CusName
            UNION ALL SELECT 'PersonName' AS k, new.PersonName AS v WHERE old.PersonName IS NOT new.PersonName
            UNION ALL SELECT 'CusDept' AS k, new.CusDept AS v WHERE old.CusDept IS NOT new.CusDept
            UNION ALL SELECT 'Birthday' AS k, new.Birthday AS v WHERE old.Birthday IS NOT new.Birthday
            UNION ALL SELECT 'Sex' AS k, new.Sex AS v WHERE old.Sex IS NOT new.Sex
            UNION ALL SELECT 'ZW' AS k, new.ZW AS v WHERE old.ZW IS NOT new.ZW
            UNION ALL SELECT 'MovePhone' AS k, new.MovePhone AS v WHERE old.MovePhone IS NOT new.MovePhone
            UNION ALL SELECT 'Phone' AS k, new.Phone AS v WHERE old.Phone IS NOT new.Phone
            UNION ALL SELECT 'eMail' AS k, new.eMail AS v WHERE old.eMail IS NOT new.eMail
            UNION ALL SELECT 'QQ' AS k, new.QQ AS v WHERE old.QQ IS NOT new.QQ
            UNION ALL SELECT 'MSN' AS k, new.MSN AS v WHERE old.MSN IS NOT new.MSN
            UNION ALL SELECT 'Address' AS k, new.Address AS v WHERE old.Address IS NOT new.Address
            UNION ALL SELECT 'PersonLike' AS k, new.PersonLike AS v WHERE old.PersonLike IS NOT new.PersonLike
            UNION ALL SELECT 'Memo1' AS k, new.Memo1 AS v WHERE old.Memo1 IS NOT new.Memo1
            UNION ALL SELECT 'JG' AS k, new.JG AS v WHERE old.JG IS NOT new.JG
            UNION ALL SELECT 'JSR' AS k, new.JSR AS v WHERE old.JSR IS NOT new.JSR
            UNION ALL SELECT 'JSRGX' AS k, new.JSRGX AS v WHERE old.JSRGX IS NOT new.JSRGX
            UNION ALL SELECT 'Likes' AS k, new.Likes AS v WHERE old.Likes IS NOT new.Likes
            UNION ALL SELECT 'TD' AS k, new.TD AS v WHERE old.TD IS NOT new.TD
            UNION ALL SELECT 'StudentMemo' AS k, new.StudentMemo AS v WHERE old.StudentMemo IS NOT new.StudentMemo
            UNION ALL SELECT 'LikeClass' AS k, new.LikeClass AS v WHERE old.LikeClass IS NOT new.LikeClass
            UNION ALL SELECT 'XQ' AS k, new.XQ AS v WHERE old.XQ IS NOT new.XQ
            UNION ALL SELECT 'LW' AS k, new.LW AS v WHERE old.LW IS NOT new.LW
            UNION ALL SELECT 'UserID' AS k, new.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, new.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, new.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, new.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, new.Date1 AS v WHERE old.Date1 IS NOT new.Date1)));
END;
CREATE TRIGGER IF NOT EXISTS hb_CustomerPerson_Audit_Delete AFTER DELETE ON hb_CustomerPerson BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_CustomerPerson', old.ID, old.PersonName,
            old.UserID, old.DeptID, json_object('ID', old.ID, 'CusID', old.CusID, 'CusName', old.CusName, 'PersonName', old.PersonName, 'CusDept', old.CusDept, 'Birthday', old.Birthday, 'Sex', old.Sex, 'ZW', old.ZW, 'MovePhone', old.MovePhone, 'Phone', old.Phone, 'eMail', old.eMail, 'QQ', old.QQ, 'MSN', old.MSN, 'Address', old.Address, 'PersonLike', old.PersonLike, 'Memo1', old.Memo1, 'JG', old.JG, 'JSR', old.JSR, 'JSRGX', old.JSRGX, 'Likes', old.Likes, 'TD', old.TD, 'StudentMemo', old.StudentMemo, 'LikeClass', old.LikeClass, 'XQ', old.XQ, 'LW', old.LW, 'UserID', old.UserID, 'UserName', old.UserName, 'DeptID', old.DeptID, 'DeptName', old.DeptName, 'Date1', old.Date1));
END;

-- hb_VisitInfo
CREATE TRIGGER IF NOT EXISTS hb_VisitInfo_Audit_Insert AFTER INSERT ON hb_VisitInfo BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_VisitInfo', new.ID, new.CusName,
            new.UserID, new.DeptID, json_object('ID', new.ID, 'VisCode', new.VisCode, 'CusID', new.CusID, 'CusName', new.CusName, 'VisPerson', new.VisPerson, 'VisType', new.VisType, 'VisState', new.VisState, 'VisDate', new.VisDate, 'VisTime', new.VisTime, 'NextDate', new.NextDate, 'NextTime', new.NextTime, 'GTMB', new.GTMB, 'GTNR', new.GTNR, 'Product', new.Product, 'UserID', new.UserID, 'UserName', new.UserName, 'DeptID', new.DeptID, 'DeptName', new.DeptName, 'Date1', new.Date1));
END;
CREATE TRIGGER IF NOT EXISTS hb_VisitInfo_Audit_Update AFTER UPDATE ON hb_VisitInfo
WHEN old.ID IS NOT new.ID OR old.VisCode IS NOT new.VisCode OR old.CusID IS NOT new.CusID OR old.CusName IS NOT new.CusName OR old.VisPerson IS NOT new.VisPerson OR old.VisType IS NOT new.VisType OR old.VisState IS NOT new.VisState OR old.VisDate IS NOT new.VisDate OR old.VisTime IS NOT new.VisTime OR old.NextDate IS NOT new.NextDate OR old.NextTime IS NOT new.NextTime OR old.GTMB IS NOT new.GTMB OR old.GTNR IS NOT new.GTNR OR old.Product IS NOT new.Product OR old.UserID IS NOT new.UserID OR old.UserName IS NOT new.UserName OR old.DeptID IS NOT new.DeptID OR old.DeptName IS NOT new.DeptName OR old.Date1 IS NOT new.Date1 BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_VisitInfo', new.ID, new.CusName,
            new.UserID, new.DeptID,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'VisCode' AS k, old.VisCode AS v WHERE old.VisCode IS NOT new.VisCode
            UNION ALL SELECT 'CusID' AS k, old.CusID AS v WHERE old.CusID IS NOT new.CusID
            UNION ALL SELECT 'CusName' AS k, old.CusName AS v WHERE old.CusName IS NOT new.CusName
            UNION ALL SELECT 'VisPerson' AS k, old.VisPerson AS v WHERE old.VisPerson IS NOT new.VisPerson
            UNION ALL SELECT 'VisType' AS k, old.VisType AS v WHERE old.VisType IS NOT new.VisType
            UNION ALL SELECT 'VisState' AS k, old.VisState AS v WHERE old.VisState IS NOT new.VisState
            UNION ALL SELECT 'VisDate' AS k, old.VisDate AS v WHERE old.VisDate IS NOT new.VisDate
            UNION ALL SELECT 'VisTime' AS k, old.VisTime AS v WHERE old.VisTime IS NOT new.VisTime
            UNION ALL SELECT 'NextDate' AS k, old.NextDate AS v WHERE old.NextDate IS NOT new.NextDate
            UNION ALL SELECT 'NextTime' AS k, old.NextTime AS v WHERE old.NextTime IS NOT new.NextTime
            UNION ALL SELECT 'GTMB' AS k, old.GTMB AS v WHERE old.GTMB IS NOT new.GTMB
            UNION ALL SELECT 'GTNR' AS k, old.GTNR AS v WHERE old.GTNR IS NOT new.GTNR
            UNION ALL SELECT 'Product' AS k, old.Product AS v WHERE old.Product IS NOT new.Product
            UNION ALL SELECT 'UserID' AS k, old.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, old.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, old.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, old.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, old.Date1 AS v WHERE old.Date1 IS NOT new.Date1)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'VisCode' AS k, new.VisCode AS v WHERE old.VisCode IS NOT new.VisCode
            UNION ALL SELECT 'CusID' AS k, new.CusID AS v WHERE old.CusID IS NOT new.CusID
            UNION ALL SELECT 'CusName' AS k, new.CusName AS v WHERE old.CusName IS NOT new.CusName
            UNION ALL SELECT 'VisPerson' AS k, new.VisPerson AS v WHERE old.VisPerson IS NOT new.VisPerson
            UNION ALL SELECT 'VisType' AS k, new.VisType AS v WHERE old.VisType IS NOT new.VisType
            UNION ALL SELECT 'VisState' AS k, new.VisState AS v WHERE old.VisState IS NOT new.VisState
            UNION ALL SELECT 'VisDate' AS k, new.VisDate AS v WHERE old.VisDate IS NOT new.VisDate
            UNION ALL SELECT 'VisTime' AS k, new.VisTime AS v WHERE old.VisTime IS NOT new.VisTime
            UNION ALL SELECT 'NextDate' AS k, new.NextDate AS v WHERE old.NextDate IS NOT new.NextDate
            UNION ALL SELECT 'NextTime' AS k, new.NextTime AS v WHERE old.NextTime IS NOT new.NextTime
            UNION ALL SELECT 'GTMB' AS k, new.GTMB AS v WHERE old.GTMB IS NOT new.GTMB
            UNION ALL SELECT 'GTNR' AS k, new.GTNR AS v WHERE old.GTNR IS NOT new.GTNR
            UNION ALL SELECT 'Product' AS k, new.Product AS v WHERE old.Product IS NOT new.Product
            UNION ALL SELECT 'UserID' AS k, new.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, new.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, new.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, new.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, new.Date1 AS v WHERE old.Date1 IS NOT new.Date1)));
END;
CREATE TRIGGER IF NOT EXISTS hb_VisitInfo_Audit_Delete AFTER DELETE ON hb_VisitInfo BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_VisitInfo', old.ID, old.CusName,
            old.UserID, old.DeptID, json_object('ID', old.ID, 'VisCode', old.VisCode, 'CusID', old.CusID, 'CusName', old.CusName, 'VisPerson', old.VisPerson, 'VisType', old.VisType, 'VisState', old.VisState, 'VisDate', old.VisDate, 'VisTime', old.VisTime, 'NextDate', old.NextDate, 'NextTime', old.NextTime, 'GTMB', old.GTMB, 'GTNR', old.GTNR, 'Product', old.Product, 'UserID', old.UserID, 'UserName', old.UserName, 'DeptID', old.DeptID, 'DeptName', old.DeptName, 'Date1', old.Date1));
END;

-- hb_OrderInfo
CREATE TRIGGER IF NOT EXISTS hb_OrderInfo_Audit_Insert AFTER INSERT ON hb_OrderInfo BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_OrderInfo', new.ID, new.OrderID,
            new.UserID, new.DeptID, json_object('ID', new.ID, 'OrderID', new.OrderID, 'CusId', new.CusId, 'CusName', new.CusName, 'OrderType', new.OrderType, 'PayType', new.PayType, 'OrderState', new.OrderState, 'TumoverDate', new.TumoverDate, 'htMoney', new.htMoney, 'yfMoney', new.yfMoney, 'MoneyState', new.MoneyState, 'UserID', new.UserID, 'UserName', new.UserName, 'DeptID', new.DeptID, 'DeptName', new.DeptName, 'Date1', new.Date1));
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfo_Audit_Update AFTER UPDATE ON hb_OrderInfo
WHEN old.ID IS NOT new.ID OR old.OrderID IS NOT new.OrderID OR old.CusId IS NOT new.CusId OR old.CusName IS NOT new.CusName OR old.OrderType IS NOT new.OrderType OR old.PayType IS NOT new.PayType OR old.OrderState IS NOT new.OrderState OR old.TumoverDate IS NOT new.TumoverDate OR old.htMoney IS NOT new.htMoney OR old.yfMoney IS NOT new.yfMoney OR old.MoneyState IS NOT new.MoneyState OR old.UserID IS NOT new.UserID OR old.UserName IS NOT new.UserName OR old.DeptID IS NOT new.DeptID OR old.DeptName IS NOT new.DeptName OR old.Date1 IS NOT new.Date1 BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_OrderInfo', new.ID, new.OrderID,
            new.UserID, new.DeptID,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'OrderID' AS k, old.OrderID AS v WHERE old.OrderID IS NOT new.OrderID
            UNION ALL SELECT 'CusId' AS k, old.CusId AS v WHERE old.CusId IS NOT new.CusId
            UNION ALL SELECT 'CusName' AS k, old.CusName AS v WHERE old.CusName IS NOT new.CusName
            UNION ALL SELECT 'OrderType' AS k, old.OrderType AS v WHERE old.OrderType IS NOT new.OrderType
            UNION ALL SELECT 'PayType' AS k, old.PayType AS v WHERE old.PayType IS NOT new.PayType
            UNION ALL SELECT 'OrderState' AS k, old.OrderState AS v WHERE old.OrderState IS NOT new.OrderState
            UNION ALL SELECT 'TumoverDate' AS k, old.TumoverDate AS v WHERE old.TumoverDate IS NOT new.TumoverDate
            UNION ALL SELECT 'htMoney' AS k, old.htMoney AS v WHERE old.htMoney IS NOT new.htMoney
            UNION ALL SELECT 'yfMoney' AS k, old.yfMoney AS v WHERE old.yfMoney IS NOT new.yfMoney
            UNION ALL SELECT 'MoneyState' AS k, old.MoneyState AS v WHERE old.MoneyState IS NOT new.MoneyState
            UNION ALL SELECT 'UserID' AS k, old.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, old.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, old.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, old.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, old.Date1 AS v WHERE old.Date1 IS NOT new.Date1)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'OrderID' AS k, new.OrderID AS v WHERE old.OrderID IS NOT new.OrderID
            UNION ALL SELECT 'CusId' AS k, new.CusId AS v WHERE old.CusId IS NOT new.CusId
            UNION ALL SELECT 'CusName' AS k, new.CusName AS v WHERE old.CusName IS NOT new.CusName
            UNION ALL SELECT 'OrderType' AS k, new.OrderType AS v WHERE old.OrderType IS NOT new.OrderType
            UNION ALL SELECT 'PayType' AS k, new.PayType AS v WHERE old.PayType IS NOT new.PayType
            UNION ALL SELECT 'OrderState' AS k, new.OrderState AS v WHERE old.OrderState IS NOT new.OrderState
            UNION ALL SELECT 'TumoverDate' AS k, new.TumoverDate AS v WHERE old.TumoverDate IS NOT new.TumoverDate
            UNION ALL SELECT 'htMoney' AS k, new.htMoney AS v WHERE old.htMoney IS NOT new.htMoney
            UNION ALL SELECT 'yfMoney' AS k, new.yfMoney AS v WHERE old.yfMoney IS NOT new.yfMoney
            UNION ALL SELECT 'MoneyState' AS k, new.MoneyState AS v WHERE old.MoneyState IS NOT new.MoneyState
            UNION ALL SELECT 'UserID' AS k, new.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, new.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, new.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, new.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, new.Date1 AS v WHERE old.Date1 IS NOT new.Date1)));
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderInfo_Audit_Delete AFTER DELETE ON hb_OrderInfo BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_OrderInfo', old.ID, old.OrderID,
            old.UserID, old.DeptID, json_object('ID', old.ID, 'OrderID', old.OrderID, 'CusId', old.CusId, 'CusName', old.CusName, 'OrderType', old.OrderType, 'PayType', old.PayType, 'OrderState', old.OrderState, 'TumoverDate', old.TumoverDate, 'htMoney', old.htMoney, 'yfMoney', old.yfMoney, 'MoneyState', old.MoneyState, 'UserID', old.UserID, 'UserName', old.UserName, 'DeptID', old.DeptID, 'DeptName', old.DeptName, 'Date1', old.Date1));
END;

-- hb_OrderDetail
CREATE TRIGGER IF NOT EXISTS hb_OrderDetail_Audit_Insert AFTER INSERT ON hb_OrderDetail BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_OrderDetail', new.ID, new.OrderID || ' ' || coalesce(new.ProductName, ''),
            (SELECT o.UserID FROM hb_OrderInfo o WHERE o.OrderID = new.OrderID), (SELECT o.DeptID FROM hb_OrderInfo o WHERE o.OrderID = new.OrderID), json_object('ID', new.ID, 'OrderID', new.OrderID, 'ProductName', new.ProductName, 'Colors', new.Colors, 'cpxh', new.cpxh, 'Price', new.Price, 'Qty', new.Qty, 'Units', new.Units, 'SumMoney', new.SumMoney, 'WarnDate', new.WarnDate, 'Memo1', new.Memo1));
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderDetail_Audit_Update AFTER UPDATE ON hb_OrderDetail
WHEN old.ID IS NOT new.ID OR old.OrderID IS NOT new.OrderID OR old.ProductName IS NOT new.ProductName OR old.Colors IS NOT new.Colors OR old.cpxh IS NOT new.cpxh OR old.Price IS NOT new.Price OR old.Qty IS NOT new.Qty OR old.Units IS NOT new.Units OR old.SumMoney IS NOT new.SumMoney OR old.WarnDate IS NOT new.WarnDate OR old.Memo1 IS NOT new.Memo1 BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_OrderDetail', new.ID, new.OrderID || ' ' || coalesce(new.ProductName, ''),
            (SELECT o.UserID FROM hb_OrderInfo o WHERE o.OrderID = new.OrderID), (SELECT o.DeptID FROM hb_OrderInfo o WHERE o.OrderID = new.OrderID),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'OrderID' AS k, old.OrderID AS v WHERE old.OrderID IS NOT new.OrderID
            UNION ALL SELECT 'ProductName' AS k, old.ProductName AS v WHERE old.ProductName IS NOT new.ProductName
            UNION ALL SELECT 'Colors' AS k, old.Colors AS v WHERE old.Colors IS NOT new.Colors
            UNION ALL SELECT 'cpxh' AS k, old.cpxh AS v WHERE old.cpxh IS NOT new.cpxh
            UNION ALL SELECT 'Price' AS k, old.Price AS v WHERE old.Price IS NOT new.Price
            UNION ALL SELECT 'Qty' AS k, old.Qty AS v WHERE old.Qty IS NOT new.Qty
            UNION ALL SELECT 'Units' AS k, old.Units AS v WHERE old.Units IS NOT new.Units
            UNION ALL SELECT 'SumMoney' AS k, old.SumMoney AS v WHERE old.SumMoney IS NOT new.SumMoney
            UNION ALL SELECT 'WarnDate' AS k, old.WarnDate AS v WHERE old.WarnDate IS NOT new.WarnDate
            UNION ALL SELECT 'Memo1' AS k, old.Memo1 AS v WHERE old.Memo1 IS NOT new.Memo1)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'OrderID' AS k, new.OrderID AS v WHERE old.OrderID IS NOT new.OrderID
            UNION ALL SELECT 'ProductName' AS k, new.ProductName AS v WHERE old.ProductName IS NOT new.ProductName
            UNION ALL SELECT 'Colors' AS k, new.Colors AS v WHERE old.Colors IS NOT new.Colors
            UNION ALL SELECT 'cpxh' AS k, new.cpxh AS v WHERE old.cpxh IS NOT new.cpxh
            UNION ALL SELECT 'Price' AS k, new.Price AS v WHERE old.Price IS NOT new.Price
            UNION ALL SELECT 'Qty' AS k, new.Qty AS v WHERE old.Qty IS NOT new.Qty
            UNION ALL SELECT 'Units' AS k, new.Units AS v WHERE old.Units IS NOT new.Units
            UNION ALL SELECT 'SumMoney' AS k, new.SumMoney AS v WHERE old.SumMoney IS NOT new.SumMoney
            UNION ALL SELECT 'WarnDate' AS k, new.WarnDate AS v WHERE old.WarnDate IS NOT new.WarnDate
            UNION ALL SELECT 'Memo1' AS k, new.Memo1 AS v WHERE old.Memo1 IS NOT new.Memo1)));
END;
CREATE TRIGGER IF NOT EXISTS hb_OrderDetail_Audit_Delete AFTER DELETE ON hb_OrderDetail BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_OrderDetail', old.ID, old.OrderID || ' ' || coalesce(old.ProductName, ''),
            (SELECT o.UserID FROM hb_OrderInfo o WHERE o.OrderID = old.OrderID), (SELECT o.DeptID FROM hb_OrderInfo o WHERE o.OrderID = old.OrderID), json_object('ID', old.ID, 'OrderID', old.OrderID, 'ProductName', old.ProductName, 'Colors', old.Colors, 'cpxh', old.cpxh, 'Price', old.Price, 'Qty', old.Qty, 'Units', old.Units, 'SumMoney', old.SumMoney, 'WarnDate', old.WarnDate, 'Memo1', old.Memo1));
END;

-- hb_Due
CREATE TRIGGER IF NOT EXISTS hb_Due_Audit_Insert AFTER INSERT ON hb_Due BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_Due', new.id, new.DueNum,
            new.UserID, new.DeptID, json_object('id', new.id, 'DueNum', new.DueNum, 'OrderID', new.OrderID, 'CusID', new.CusID, 'CusName', new.CusName, 'Amount', new.Amount, 'DueDate', new.DueDate, 'DueUser', new.DueUser, 'MethordName', new.MethordName, 'Remarks', new.Remarks, 'UserID', new.UserID, 'UserName', new.UserName, 'DeptID', new.DeptID, 'DeptName', new.DeptName, 'Date1', new.Date1, 'IsDel', new.IsDel));
END;
CREATE TRIGGER IF NOT EXISTS hb_Due_Audit_Update AFTER UPDATE ON hb_Due
WHEN old.id IS NOT new.id OR old.DueNum IS NOT new.DueNum OR old.OrderID IS NOT new.OrderID OR old.CusID IS NOT new.CusID OR old.CusName IS NOT new.CusName OR old.Amount IS NOT new.Amount OR old.DueDate IS NOT new.DueDate OR old.DueUser IS NOT new.DueUser OR old.MethordName IS NOT new.MethordName OR old.Remarks IS NOT new.Remarks OR old.UserID IS NOT new.UserID OR old.UserName IS NOT new.UserName OR old.DeptID IS NOT new.DeptID OR old.DeptName IS NOT new.DeptName OR old.Date1 IS NOT new.Date1 OR old.IsDel IS NOT new.IsDel BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_Due', new.id, new.DueNum,
            new.UserID, new.DeptID,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'DueNum' AS k, old.DueNum AS v WHERE old.DueNum IS NOT new.DueNum
            UNION ALL SELECT 'OrderID' AS k, old.OrderID AS v WHERE old.OrderID IS NOT new.OrderID
            UNION ALL SELECT 'CusID' AS k, old.CusID AS v WHERE old.CusID IS NOT new.CusID
            UNION ALL SELECT 'CusName' AS k, old.CusName AS v WHERE old.CusName IS NOT new.CusName
            UNION ALL SELECT 'Amount' AS k, old.Amount AS v WHERE old.Amount IS NOT new.Amount
            UNION ALL SELECT 'DueDate' AS k, old.DueDate AS v WHERE old.DueDate IS NOT new.DueDate
            UNION ALL SELECT 'DueUser' AS k, old.DueUser AS v WHERE old.DueUser IS NOT new.DueUser
            UNION ALL SELECT 'MethordName' AS k, old.MethordName AS v WHERE old.MethordName IS NOT new.MethordName
            UNION ALL SELECT 'Remarks' AS k, old.Remarks AS v WHERE old.Remarks IS NOT new.Remarks
            UNION ALL SELECT 'UserID' AS k, old.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, old.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, old.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, old.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, old.Date1 AS v WHERE old.Date1 IS NOT new.Date1
            UNION ALL SELECT 'IsDel' AS k, old.IsDel AS v WHERE old.IsDel IS NOT new.IsDel)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'DueNum' AS k, new.DueNum AS v WHERE old.DueNum IS NOT new.DueNum
            UNION ALL SELECT 'OrderID' AS k, new.OrderID AS v WHERE old.OrderID IS NOT new.OrderID
            UNION ALL SELECT 'CusID' AS k, new.CusID AS v WHERE old.CusID IS NOT new.CusID
            UNION ALL SELECT 'CusName' AS k, new.CusName AS v WHERE old.CusName IS NOT new.CusName
            UNION ALL SELECT 'Amount' AS k, new.Amount AS v WHERE old.Amount IS NOT new.Amount
            UNION ALL SELECT 'DueDate' AS k, new.DueDate AS v WHERE old.DueDate IS NOT new.DueDate
            UNION ALL SELECT 'DueUser' AS k, new.DueUser AS v WHERE old.DueUser IS NOT new.DueUser
            UNION ALL SELECT 'MethordName' AS k, new.MethordName AS v WHERE old.MethordName IS NOT new.MethordName
            UNION ALL SELECT 'Remarks' AS k, new.Remarks AS v WHERE old.Remarks IS NOT new.Remarks
            UNION ALL SELECT 'UserID' AS k, new.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, new.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, new.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, new.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, new.Date1 AS v WHERE old.Date1 IS NOT new.Date1
            UNION ALL SELECT 'IsDel' AS k, new.IsDel AS v WHERE old.IsDel IS NOT new.IsDel)));
END;
CREATE TRIGGER IF NOT EXISTS hb_Due_Audit_Delete AFTER DELETE ON hb_Due BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_Due', old.id, old.DueNum,
            old.UserID, old.DeptID, json_object('id', old.id, 'DueNum', old.DueNum, 'OrderID', old.OrderID, 'CusID', old.CusID, 'CusName', old.CusName, 'Amount', old.Amount, 'DueDate', old.DueDate, 'DueUser', old.DueUser, 'MethordName', old.MethordName, 'Remarks', old.Remarks, 'UserID', old.UserID, 'UserName', old.UserName, 'DeptID', old.DeptID, 'DeptName', old.DeptName, 'Date1', old.Date1, 'IsDel', old.IsDel));
END;

-- hb_DayWork
CREATE TRIGGER IF NOT EXISTS hb_DayWork_Audit_Insert AFTER INSERT ON hb_DayWork BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_DayWork', new.ID, new.Title,
            new.UserID, new.DeptID, json_object('ID', new.ID, 'Title', new.Title, 'Memo1', new.Memo1, 'PlantDate', new.PlantDate, 'PlantTime', new.PlantTime, 'State', new.State, 'UserID', new.UserID, 'UserName', new.UserName, 'DeptID', new.DeptID, 'DeptName', new.DeptName, 'Date1', new.Date1));
END;
CREATE TRIGGER IF NOT EXISTS hb_DayWork_Audit_Update AFTER UPDATE ON hb_DayWork
WHEN old.ID IS NOT new.ID OR old.Title IS NOT new.Title OR old.Memo1 IS NOT new.Memo1 OR old.PlantDate IS NOT new.PlantDate OR old.PlantTime IS NOT new.PlantTime OR old.State IS NOT new.State OR old.UserID IS NOT new.UserID OR old.UserName IS NOT new.UserName OR old.DeptID IS NOT new.DeptID OR old.DeptName IS NOT new.DeptName OR old.Date1 IS NOT new.Date1 BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_DayWork', new.ID, new.Title,
            new.UserID, new.DeptID,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'Title' AS k, old.Title AS v WHERE old.Title IS NOT new.Title
            UNION ALL SELECT 'Memo1' AS k, old.Memo1 AS v WHERE old.Memo1 IS NOT new.Memo1
            UNION ALL SELECT 'PlantDate' AS k, old.PlantDate AS v WHERE old.PlantDate IS NOT new.PlantDate
            UNION ALL SELECT 'PlantTime' AS k, old.PlantTime AS v WHERE old.PlantTime IS NOT new.PlantTime
            UNION ALL SELECT 'State' AS k, old.State AS v WHERE old.State IS NOT new.State
            UNION ALL SELECT 'UserID' AS k, old.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, old.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, old.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, old.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, old.Date1 AS v WHERE old.Date1 IS NOT new.Date1)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'Title' AS k, new.Title AS v WHERE old.Title IS NOT new.Title
            UNION ALL SELECT 'Memo1' AS k, new.Memo1 AS v WHERE old.Memo1 IS NOT new.Memo1
            UNION ALL SELECT 'PlantDate' AS k, new.PlantDate AS v WHERE old.PlantDate IS NOT new.PlantDate
            UNION ALL SELECT 'PlantTime' AS k, new.PlantTime AS v WHERE old.PlantTime IS NOT new.PlantTime
            UNION ALL SELECT 'State' AS k, new.State AS v WHERE old.State IS NOT new.State
            UNION ALL SELECT 'UserID' AS k, new.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, new.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, new.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, new.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, new.Date1 AS v WHERE old.Date1 IS NOT new.Date1)));
END;
CREATE TRIGGER IF NOT EXISTS hb_DayWork_Audit_Delete AFTER DELETE ON hb_DayWork BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_DayWork', old.ID, old.Title,
            old.UserID, old.DeptID, json_object('ID', old.ID, 'Title', old.Title, 'Memo1', old.Memo1, 'PlantDate', old.PlantDate, 'PlantTime', old.PlantTime, 'State', old.State, 'UserID', old.UserID, 'UserName', old.UserName, 'DeptID', old.DeptID, 'DeptName', old.DeptName, 'Date1', old.Date1));
END;

-- hb_WeekWork
CREATE TRIGGER IF NOT EXISTS hb_WeekWork_Audit_Insert AFTER INSERT ON hb_WeekWork BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_WeekWork', new.ID, new.PlanTitle,
            new.UserID, new.DeptID, json_object('ID', new.ID, 'PlanCode', new.PlanCode, 'PlanTitle', new.PlanTitle, 'PlanMemo', new.PlanMemo, 'PlanFlag', new.PlanFlag, 'PlanReason', new.PlanReason, 'PlanJY', new.PlanJY, 'StartDate', new.StartDate, 'EndDate', new.EndDate, 'UserID', new.UserID, 'UserName', new.UserName, 'DeptID', new.DeptID, 'DeptName', new.DeptName, 'Date1', new.Date1));
END;
CREATE TRIGGER IF NOT EXISTS hb_WeekWork_Audit_Update AFTER UPDATE ON hb_WeekWork
WHEN old.ID IS NOT new.ID OR old.PlanCode IS NOT new.PlanCode OR old.PlanTitle IS NOT new.PlanTitle OR old.PlanMemo IS NOT new.PlanMemo OR old.PlanFlag IS NOT new.PlanFlag OR old.PlanReason IS NOT new.PlanReason OR old.PlanJY IS NOT new.PlanJY OR old.StartDate IS NOT new.StartDate OR old.EndDate IS NOT new.EndDate OR old.UserID IS NOT new.UserID OR old.UserName IS NOT new.UserName OR old.DeptID IS NOT new.DeptID OR old.DeptName IS NOT new.DeptName OR old.Date1 IS NOT new.Date1 BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_WeekWork', new.ID, new.PlanTitle,
            new.UserID, new.DeptID,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'PlanCode' AS k, old.PlanCode AS v WHERE old.PlanCode IS NOT new.PlanCode
            UNION ALL SELECT 'PlanTitle' AS k, old.PlanTitle AS v WHERE old.PlanTitle IS NOT new.PlanTitle
            UNION ALL SELECT 'PlanMemo' AS k, old.PlanMemo AS v WHERE old.PlanMemo IS NOT new.PlanMemo
            UNION ALL SELECT 'PlanFlag' AS k, old.PlanFlag AS v WHERE old.PlanFlag IS NOT new.PlanFlag
            UNION ALL SELECT 'PlanReason' AS k, old.PlanReason AS v WHERE old.PlanReason IS NOT new.PlanReason
            UNION ALL SELECT 'PlanJY' AS k, old.PlanJY AS v WHERE old.PlanJY IS NOT new.PlanJY
            UNION ALL SELECT 'StartDate' AS k, old.StartDate AS v WHERE old.StartDate IS NOT new.StartDate
            UNION ALL SELECT 'EndDate' AS k, old.EndDate AS v WHERE old.EndDate IS NOT new.EndDate
            UNION ALL SELECT 'UserID' AS k, old.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, old.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, old.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, old.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, old.Date1 AS v WHERE old.Date1 IS NOT new.Date1)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'PlanCode' AS k, new.PlanCode AS v WHERE old.PlanCode IS NOT new.PlanCode
            UNION ALL SELECT 'PlanTitle' AS k, new.PlanTitle AS v WHERE old.PlanTitle IS NOT new.PlanTitle
            UNION ALL SELECT 'PlanMemo' AS k, new.PlanMemo AS v WHERE old.PlanMemo IS NOT new.PlanMemo
            UNION ALL SELECT 'PlanFlag' AS k, new.PlanFlag AS v WHERE old.PlanFlag IS NOT new.PlanFlag
            UNION ALL SELECT 'PlanReason' AS k, new.PlanReason AS v WHERE old.PlanReason IS NOT new.PlanReason
            UNION ALL SELECT 'PlanJY' AS k, new.PlanJY AS v WHERE old.PlanJY IS NOT new.PlanJY
            UNION ALL SELECT 'StartDate' AS k, new.StartDate AS v WHERE old.StartDate IS NOT new.StartDate
            UNION ALL SELECT 'EndDate' AS k, new.EndDate AS v WHERE old.EndDate IS NOT new.EndDate
            UNION ALL SELECT 'UserID' AS k, new.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, new.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, new.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, new.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, new.Date1 AS v WHERE old.Date1 IS NOT new.Date1)));
END;
CREATE TRIGGER IF NOT EXISTS hb_WeekWork_Audit_Delete AFTER DELETE ON hb_WeekWork BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_WeekWork', old.ID, old.PlanTitle,
            old.UserID, old.DeptID, json_object('ID', old.ID, 'PlanCode', old.PlanCode, 'PlanTitle', old.PlanTitle, 'PlanMemo', old.PlanMemo, 'PlanFlag', old.PlanFlag, 'PlanReason', old.PlanReason, 'PlanJY', old.PlanJY, 'StartDate', old.StartDate, 'EndDate', old.EndDate, 'UserID', old.UserID, 'UserName', old.UserName, 'DeptID', old.DeptID, 'DeptName', old.DeptName, 'Date1', old.Date1));
END;

-- hb_MonthWork
CREATE TRIGGER IF NOT EXISTS hb_MonthWork_Audit_Insert AFTER INSERT ON hb_MonthWork BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_MonthWork', new.ID, new.PlanTitle,
            new.UserID, new.DeptID, json_object('ID', new.ID, 'PlanCode', new.PlanCode, 'PlanTitle', new.PlanTitle, 'PlanMemo', new.PlanMemo, 'PlanFlag', new.PlanFlag, 'PlanReason', new.PlanReason, 'PlanJY', new.PlanJY, 'StartDate', new.StartDate, 'EndDate', new.EndDate, 'UserID', new.UserID, 'UserName', new.UserName, 'DeptID', new.DeptID, 'DeptName', new.DeptName, 'Date1', new.Date1));
END;
CREATE TRIGGER IF NOT EXISTS hb_MonthWork_Audit_Update AFTER UPDATE ON hb_MonthWork
WHEN old.ID IS NOT new.ID OR old.PlanCode IS NOT new.PlanCode OR old.PlanTitle IS NOT new.PlanTitle OR old.PlanMemo IS NOT new.PlanMemo OR old.PlanFlag IS NOT new.PlanFlag OR old.PlanReason IS NOT new.PlanReason OR old.PlanJY IS NOT new.PlanJY OR old.StartDate IS NOT new.StartDate OR old.EndDate IS NOT new.EndDate OR old.UserID IS NOT new.UserID OR old.UserName IS NOT new.UserName OR old.DeptID IS NOT new.DeptID OR old.DeptName IS NOT new.DeptName OR old.Date1 IS NOT new.Date1 BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_MonthWork', new.ID, new.PlanTitle,
            new.UserID, new.DeptID,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'PlanCode' AS k, old.PlanCode AS v WHERE old.PlanCode IS NOT new.PlanCode
            UNION ALL SELECT 'PlanTitle' AS k, old.PlanTitle AS v WHERE old.PlanTitle IS NOT new.PlanTitle
            UNION ALL SELECT 'PlanMemo' AS k, old.PlanMemo AS v WHERE old.PlanMemo IS NOT new.PlanMemo
            UNION ALL SELECT 'PlanFlag' AS k, old.PlanFlag AS v WHERE old.PlanFlag IS NOT new.PlanFlag
            UNION ALL SELECT 'PlanReason' AS k, old.PlanReason AS v WHERE old.PlanReason IS NOT new.PlanReason
            UNION ALL SELECT 'PlanJY' AS k, old.PlanJY AS v WHERE old.PlanJY IS NOT new.PlanJY
            UNION ALL SELECT 'StartDate' AS k, old.StartDate AS v WHERE old.StartDate IS NOT new.StartDate
            UNION ALL SELECT 'EndDate' AS k, old.EndDate AS v WHERE old.EndDate IS NOT new.EndDate
            UNION ALL SELECT 'UserID' AS k, old.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, old.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, old.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, old.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, old.Date1 AS v WHERE old.Date1 IS NOT new.Date1)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'PlanCode' AS k, new.PlanCode AS v WHERE old.PlanCode IS NOT new.PlanCode
            UNION ALL SELECT 'PlanTitle' AS k, new.PlanTitle AS v WHERE old.PlanTitle IS NOT new.PlanTitle
            UNION ALL SELECT 'PlanMemo' AS k, new.PlanMemo AS v WHERE old.PlanMemo IS NOT new.PlanMemo
            UNION ALL SELECT 'PlanFlag' AS k, new.PlanFlag AS v WHERE old.PlanFlag IS NOT new.PlanFlag
            UNION ALL SELECT 'PlanReason' AS k, new.PlanReason AS v WHERE old.PlanReason IS NOT new.PlanReason
            UNION ALL SELECT 'PlanJY' AS k, new.PlanJY AS v WHERE old.PlanJY IS NOT new.PlanJY
            UNION ALL SELECT 'StartDate' AS k, new.StartDate AS v WHERE old.StartDate IS NOT new.StartDate
            UNION ALL SELECT 'EndDate' AS k, new.EndDate AS v WHERE old.EndDate IS NOT new.EndDate
            UNION ALL SELECT 'UserID' AS k, new.UserID AS v WHERE old.UserID IS NOT new.UserID
            UNION ALL SELECT 'UserName' AS k, new.UserName AS v WHERE old.UserName IS NOT new.UserName
            UNION ALL SELECT 'DeptID' AS k, new.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, new.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'Date1' AS k, new.Date1 AS v WHERE old.Date1 IS NOT new.Date1)));
END;
CREATE TRIGGER IF NOT EXISTS hb_MonthWork_Audit_Delete AFTER DELETE ON hb_MonthWork BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_MonthWork', old.ID, old.PlanTitle,
            old.UserID, old.DeptID, json_object('ID', old.ID, 'PlanCode', old.PlanCode, 'PlanTitle', old.PlanTitle, 'PlanMemo', old.PlanMemo, 'PlanFlag', old.PlanFlag, 'PlanReason', old.PlanReason, 'PlanJY', old.PlanJY, 'StartDate', old.StartDate, 'EndDate', old.EndDate, 'UserID', old.UserID, 'UserName', old.UserName, 'DeptID', old.DeptID, 'DeptName', old.DeptName, 'Date1', old.Date1));
END;

-- hb_ProductInfo
CREATE TRIGGER IF NOT EXISTS hb_ProductInfo_Audit_Insert AFTER INSERT ON hb_ProductInfo BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_ProductInfo', new.ID, new.ProductName,
            NULL, NULL, json_object('ID', new.ID, 'ProductCode', new.ProductCode, 'ProductName', new.ProductName, 'Type1', new.Type1, 'Colors', new.Colors, 'cpxh', new.cpxh, 'BuyPrice', new.BuyPrice, 'SalePrice', new.SalePrice, 'Units', new.Units));
END;
CREATE TRIGGER IF NOT EXISTS hb_ProductInfo_Audit_Update AFTER UPDATE ON hb_ProductInfo
WHEN old.ID IS NOT new.ID OR old.ProductCode IS NOT new.ProductCode OR old.ProductName IS NOT new.ProductName OR old.Type1 IS NOT new.Type1 OR old.Colors IS NOT new.Colors OR old.cpxh IS NOT new.cpxh OR old.BuyPrice IS NOT new.BuyPrice OR old.SalePrice IS NOT new.SalePrice OR old.Units IS NOT new.Units BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_ProductInfo', new.ID, new.ProductName,
            NULL, NULL,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'ProductCode' AS k, old.ProductCode AS v WHERE old.ProductCode IS NOT new.ProductCode
            UNION ALL SELECT 'ProductName' AS k, old.ProductName AS v WHERE old.ProductName IS NOT new.ProductName
            UNION ALL SELECT 'Type1' AS k, old.Type1 AS v WHERE old.Type1 IS NOT new.Type1
            UNION ALL SELECT 'Colors' AS k, old.Colors AS v WHERE old.Colors IS NOT new.Colors
            UNION ALL SELECT 'cpxh' AS k, old.cpxh AS v WHERE old.cpxh IS NOT new.cpxh
            UNION ALL SELECT 'BuyPrice' AS k, old.BuyPrice AS v WHERE old.BuyPrice IS NOT new.BuyPrice
            UNION ALL SELECT 'SalePrice' AS k, old.SalePrice AS v WHERE old.SalePrice IS NOT new.SalePrice
            UNION ALL SELECT 'Units' AS k, old.Units AS v WHERE old.Units IS NOT new.Units)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'ProductCode' AS k, new.ProductCode AS v WHERE old.ProductCode IS NOT new.ProductCode
            UNION ALL SELECT 'ProductName' AS k, new.ProductName AS v WHERE old.ProductName IS NOT new.ProductName
            UNION ALL SELECT 'Type1' AS k, new.Type1 AS v WHERE old.Type1 IS NOT new.Type1
            UNION ALL SELECT 'Colors' AS k, new.Colors AS v WHERE old.Colors IS NOT new.Colors
            UNION ALL SELECT 'cpxh' AS k, new.cpxh AS v WHERE old.cpxh IS NOT new.cpxh
            UNION ALL SELECT 'BuyPrice' AS k, new.BuyPrice AS v WHERE old.BuyPrice IS NOT new.BuyPrice
            UNION ALL SELECT 'SalePrice' AS k, new.SalePrice AS v WHERE old.SalePrice IS NOT new.SalePrice
            UNION ALL SELECT 'Units' AS k, new.Units AS v WHERE old.Units IS NOT new.Units)));
END;
CREATE TRIGGER IF NOT EXISTS hb_ProductInfo_Audit_Delete AFTER DELETE ON hb_ProductInfo BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_ProductInfo', old.ID, old.ProductName,
            NULL, NULL, json_object('ID', old.ID, 'ProductCode', old.ProductCode, 'ProductName', old.ProductName, 'Type1', old.Type1, 'Colors', old.Colors, 'cpxh', old.cpxh, 'BuyPrice', old.BuyPrice, 'SalePrice', old.SalePrice, 'Units', old.Units));
END;

-- hb_SysUser
CREATE TRIGGER IF NOT EXISTS hb_SysUser_Audit_Insert AFTER INSERT ON hb_SysUser BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_SysUser', new.ID, new.UseName,
            NULL, NULL, json_object('ID', new.ID, 'LogName', new.LogName, 'UseName', new.UseName, 'DeptID', new.DeptID, 'DeptName', new.DeptName, 'RoleID', new.RoleID, 'RoleName', new.RoleName, 'Birthday', new.Birthday, 'Phone', new.Phone, 'MovePhone', new.MovePhone, 'eMail', new.eMail, 'QQ', new.QQ, 'Address', new.Address, 'State', new.State));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysUser_Audit_Update AFTER UPDATE ON hb_SysUser
WHEN old.ID IS NOT new.ID OR old.LogName IS NOT new.LogName OR old.UseName IS NOT new.UseName OR old.DeptID IS NOT new.DeptID OR old.DeptName IS NOT new.DeptName OR old.RoleID IS NOT new.RoleID OR old.RoleName IS NOT new.RoleName OR old.Birthday IS NOT new.Birthday OR old.Phone IS NOT new.Phone OR old.MovePhone IS NOT new.MovePhone OR old.eMail IS NOT new.eMail OR old.QQ IS NOT new.QQ OR old.Address IS NOT new.Address OR old.State IS NOT new.State BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_SysUser', new.ID, new.UseName,
            NULL, NULL,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'LogName' AS k, old.LogName AS v WHERE old.LogName IS NOT new.LogName
            UNION ALL SELECT 'UseName' AS k, old.UseName AS v WHERE old.UseName IS NOT new.UseName
            UNION ALL SELECT 'DeptID' AS k, old.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, old.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'RoleID' AS k, old.RoleID AS v WHERE old.RoleID IS NOT new.RoleID
            UNION ALL SELECT 'RoleName' AS k, old.RoleName AS v WHERE old.RoleName IS NOT new.RoleName
            UNION ALL SELECT 'Birthday' AS k, old.Birthday AS v WHERE old.Birthday IS NOT new.Birthday
            UNION ALL SELECT 'Phone' AS k, old.Phone AS v WHERE old.Phone IS NOT new.Phone
            UNION ALL SELECT 'MovePhone' AS k, old.MovePhone AS v WHERE old.MovePhone IS NOT new.MovePhone
            UNION ALL SELECT 'eMail' AS k, old.eMail AS v WHERE old.eMail IS NOT new.eMail
            UNION ALL SELECT 'QQ' AS k, old.QQ AS v WHERE old.QQ IS NOT new.QQ
            UNION ALL SELECT 'Address' AS k, old.Address AS v WHERE old.Address IS NOT new.Address
            UNION ALL SELECT 'State' AS k, old.State AS v WHERE old.State IS NOT new.State)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'LogName' AS k, new.LogName AS v WHERE old.LogName IS NOT new.LogName
            UNION ALL SELECT 'UseName' AS k, new.UseName AS v WHERE old.UseName IS NOT new.UseName
            UNION ALL SELECT 'DeptID' AS k, new.DeptID AS v WHERE old.DeptID IS NOT new.DeptID
            UNION ALL SELECT 'DeptName' AS k, new.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'RoleID' AS k, new.RoleID AS v WHERE old.RoleID IS NOT new.RoleID
            UNION ALL SELECT 'RoleName' AS k, new.RoleName AS v WHERE old.RoleName IS NOT new.RoleName
            UNION ALL SELECT 'Birthday' AS k, new.Birthday AS v WHERE old.Birthday IS NOT new.Birthday
            UNION ALL SELECT 'Phone' AS k, new.Phone AS v WHERE old.Phone IS NOT new.Phone
            UNION ALL SELECT 'MovePhone' AS k, new.MovePhone AS v WHERE old.MovePhone IS NOT new.MovePhone
            UNION ALL SELECT 'eMail' AS k, new.eMail AS v WHERE old.eMail IS NOT new.eMail
            UNION ALL SELECT 'QQ' AS k, new.QQ AS v WHERE old.QQ IS NOT new.QQ
            UNION ALL SELECT 'Address' AS k, new.Address AS v WHERE old.Address IS NOT new.Address
            UNION ALL SELECT 'State' AS k, new.State AS v WHERE old.State IS NOT new.State)));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysUser_Audit_Delete AFTER DELETE ON hb_SysUser BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_SysUser', old.ID, old.UseName,
            NULL, NULL, json_object('ID', old.ID, 'LogName', old.LogName, 'UseName', old.UseName, 'DeptID', old.DeptID, 'DeptName', old.DeptName, 'RoleID', old.RoleID, 'RoleName', old.RoleName, 'Birthday', old.Birthday, 'Phone', old.Phone, 'MovePhone', old.MovePhone, 'eMail', old.eMail, 'QQ', old.QQ, 'Address', old.Address, 'State', old.State));
END;

-- hb_SysRole
CREATE TRIGGER IF NOT EXISTS hb_SysRole_Audit_Insert AFTER INSERT ON hb_SysRole BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_SysRole', new.ID, new.RoleName,
            NULL, NULL, json_object('ID', new.ID, 'RoleName', new.RoleName, 'FindRole', new.FindRole, 'Vis', new.Vis));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysRole_Audit_Update AFTER UPDATE ON hb_SysRole
WHEN old.ID IS NOT new.ID OR old.RoleName IS NOT new.RoleName OR old.FindRole IS NOT new.FindRole OR old.Vis IS NOT new.Vis BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_SysRole', new.ID, new.RoleName,
            NULL, NULL,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'RoleName' AS k, old.RoleName AS v WHERE old.RoleName IS NOT new.RoleName
            UNION ALL SELECT 'FindRole' AS k, old.FindRole AS v WHERE old.FindRole IS NOT new.FindRole
            UNION ALL SELECT 'Vis' AS k, old.Vis AS v WHERE old.Vis IS NOT new.Vis)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'RoleName' AS k, new.RoleName AS v WHERE old.RoleName IS NOT new.RoleName
            UNION ALL SELECT 'FindRole' AS k, new.FindRole AS v WHERE old.FindRole IS NOT new.FindRole
            UNION ALL SELECT 'Vis' AS k, new.Vis AS v WHERE old.Vis IS NOT new.Vis)));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysRole_Audit_Delete AFTER DELETE ON hb_SysRole BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_SysRole', old.ID, old.RoleName,
            NULL, NULL, json_object('ID', old.ID, 'RoleName', old.RoleName, 'FindRole', old.FindRole, 'Vis', old.Vis));
END;

-- hb_SysPower
CREATE TRIGGER IF NOT EXISTS hb_SysPower_Audit_Insert AFTER INSERT ON hb_SysPower BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_SysPower', new.ID, new.RoleName || ' ' || coalesce(new.MenuName, ''),
            NULL, NULL, json_object('ID', new.ID, 'RoleName', new.RoleName, 'MenuName', new.MenuName));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysPower_Audit_Update AFTER UPDATE ON hb_SysPower
WHEN old.ID IS NOT new.ID OR old.RoleName IS NOT new.RoleName OR old.MenuName IS NOT new.MenuName BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_SysPower', new.ID, new.RoleName || ' ' || coalesce(new.MenuName, ''),
            NULL, NULL,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'RoleName' AS k, old.RoleName AS v WHERE old.RoleName IS NOT new.RoleName
            UNION ALL SELECT 'MenuName' AS k, old.MenuName AS v WHERE old.MenuName IS NOT new.MenuName)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'RoleName' AS k, new.RoleName AS v WHERE old.RoleName IS NOT new.RoleName
            UNION ALL SELECT 'MenuName' AS k, new.MenuName AS v WHERE old.MenuName IS NOT new.MenuName)));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysPower_Audit_Delete AFTER DELETE ON hb_SysPower BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_SysPower', old.ID, old.RoleName || ' ' || coalesce(old.MenuName, ''),
            NULL, NULL, json_object('ID', old.ID, 'RoleName', old.RoleName, 'MenuName', old.MenuName));
END;

-- hb_SysDept
CREATE TRIGGER IF NOT EXISTS hb_SysDept_Audit_Insert AFTER INSERT ON hb_SysDept BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_SysDept', new.ID, new.DeptName,
            NULL, NULL, json_object('ID', new.ID, 'DeptName', new.DeptName, 'TopID', new.TopID, 'Date1', new.Date1, 'xh', new.xh));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysDept_Audit_Update AFTER UPDATE ON hb_SysDept
WHEN old.ID IS NOT new.ID OR old.DeptName IS NOT new.DeptName OR old.TopID IS NOT new.TopID OR old.Date1 IS NOT new.Date1 OR old.xh IS NOT new.xh BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_SysDept', new.ID, new.DeptName,
            NULL, NULL,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'DeptName' AS k, old.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'TopID' AS k, old.TopID AS v WHERE old.TopID IS NOT new.TopID
            UNION ALL SELECT 'Date1' AS k, old.Date1 AS v WHERE old.Date1 IS NOT new.Date1
            UNION ALL SELECT 'xh' AS k, old.xh AS v WHERE old.xh IS NOT new.xh)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'DeptName' AS k, new.DeptName AS v WHERE old.DeptName IS NOT new.DeptName
            UNION ALL SELECT 'TopID' AS k, new.TopID AS v WHERE old.TopID IS NOT new.TopID
            UNION ALL SELECT 'Date1' AS k, new.Date1 AS v WHERE old.Date1 IS NOT new.Date1
            UNION ALL SELECT 'xh' AS k, new.xh AS v WHERE old.xh IS NOT new.xh)));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysDept_Audit_Delete AFTER DELETE ON hb_SysDept BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_SysDept', old.ID, old.DeptName,
            NULL, NULL, json_object('ID', old.ID, 'DeptName', old.DeptName, 'TopID', old.TopID, 'Date1', old.Date1, 'xh', old.xh));
END;

-- hb_SysArea
CREATE TRIGGER IF NOT EXISTS hb_SysArea_Audit_Insert AFTER INSERT ON hb_SysArea BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_SysArea', new.ID, new.AreaName,
            NULL, NULL, json_object('ID', new.ID, 'AreaName', new.AreaName, 'TopID', new.TopID, 'xh', new.xh));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysArea_Audit_Update AFTER UPDATE ON hb_SysArea
WHEN old.ID IS NOT new.ID OR old.AreaName IS NOT new.AreaName OR old.TopID IS NOT new.TopID OR old.xh IS NOT new.xh BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_SysArea', new.ID, new.AreaName,
            NULL, NULL,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'AreaName' AS k, old.AreaName AS v WHERE old.AreaName IS NOT new.AreaName
            UNION ALL SELECT 'TopID' AS k, old.TopID AS v WHERE old.TopID IS NOT new.TopID
            UNION ALL SELECT 'xh' AS k, old.xh AS v WHERE old.xh IS NOT new.xh)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'AreaName' AS k, new.AreaName AS v WHERE old.AreaName IS NOT new.AreaName
            UNION ALL SELECT 'TopID' AS k, new.TopID AS v WHERE old.TopID IS NOT new.TopID
            UNION ALL SELECT 'xh' AS k, new.xh AS v WHERE old.xh IS NOT new.xh)));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysArea_Audit_Delete AFTER DELETE ON hb_SysArea BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_SysArea', old.ID, old.AreaName,
            NULL, NULL, json_object('ID', old.ID, 'AreaName', old.AreaName, 'TopID', old.TopID, 'xh', old.xh));
END;

-- hb_SysCode
CREATE TRIGGER IF NOT EXISTS hb_SysCode_Audit_Insert AFTER INSERT ON hb_SysCode BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_SysCode', new.ID, new.CodeName,
            NULL, NULL, json_object('ID', new.ID, 'CodeNum', new.CodeNum, 'CodeName', new.CodeName, 'xh', new.xh));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysCode_Audit_Update AFTER UPDATE ON hb_SysCode
WHEN old.ID IS NOT new.ID OR old.CodeNum IS NOT new.CodeNum OR old.CodeName IS NOT new.CodeName OR old.xh IS NOT new.xh BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_SysCode', new.ID, new.CodeName,
            NULL, NULL,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'CodeNum' AS k, old.CodeNum AS v WHERE old.CodeNum IS NOT new.CodeNum
            UNION ALL SELECT 'CodeName' AS k, old.CodeName AS v WHERE old.CodeName IS NOT new.CodeName
            UNION ALL SELECT 'xh' AS k, old.xh AS v WHERE old.xh IS NOT new.xh)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'CodeNum' AS k, new.CodeNum AS v WHERE old.CodeNum IS NOT new.CodeNum
            UNION ALL SELECT 'CodeName' AS k, new.CodeName AS v WHERE old.CodeName IS NOT new.CodeName
            UNION ALL SELECT 'xh' AS k, new.xh AS v WHERE old.xh IS NOT new.xh)));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysCode_Audit_Delete AFTER DELETE ON hb_SysCode BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_SysCode', old.ID, old.CodeName,
            NULL, NULL, json_object('ID', old.ID, 'CodeNum', old.CodeNum, 'CodeName', old.CodeName, 'xh', old.xh));
END;

-- hb_SysCodeChild
CREATE TRIGGER IF NOT EXISTS hb_SysCodeChild_Audit_Insert AFTER INSERT ON hb_SysCodeChild BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '新增', 'hb_SysCodeChild', new.ID, new.Datum,
            NULL, NULL, json_object('ID', new.ID, 'Datum', new.Datum, 'CodeNum', new.CodeNum, 'xh', new.xh));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysCodeChild_Audit_Update AFTER UPDATE ON hb_SysCodeChild
WHEN old.ID IS NOT new.ID OR old.Datum IS NOT new.Datum OR old.CodeNum IS NOT new.CodeNum OR old.xh IS NOT new.xh BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues, NewValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '修改', 'hb_SysCodeChild', new.ID, new.Datum,
            NULL, NULL,
        (SELECT json_group_object(k, v) FROM (
            SELECT 'Datum' AS k, old.Datum AS v WHERE old.Datum IS NOT new.Datum
            UNION ALL SELECT 'CodeNum' AS k, old.CodeNum AS v WHERE old.CodeNum IS NOT new.CodeNum
            UNION ALL SELECT 'xh' AS k, old.xh AS v WHERE old.xh IS NOT new.xh)),
        (SELECT json_group_object(k, v) FROM (
            SELECT 'Datum' AS k, new.Datum AS v WHERE old.Datum IS NOT new.Datum
            UNION ALL SELECT 'CodeNum' AS k, new.CodeNum AS v WHERE old.CodeNum IS NOT new.CodeNum
            UNION ALL SELECT 'xh' AS k, new.xh AS v WHERE old.xh IS NOT new.xh)));
END;
CREATE TRIGGER IF NOT EXISTS hb_SysCodeChild_Audit_Delete AFTER DELETE ON hb_SysCodeChild BEGIN
    INSERT INTO hb_AuditLog (LogTime, Action, TableName, RowID, RowName, OwnerID, OwnerDept, OldValues)
    VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), '删除', 'hb_SysCodeChild', old.ID, old.Datum,
            NULL, NULL, json_object('ID', old.ID, 'Datum', old.Datum, 'CodeNum', old.CodeNum, 'xh', old.xh));
END;

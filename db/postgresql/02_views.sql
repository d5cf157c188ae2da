-- Views read like tables by the desk and the visit analysis (as ../02_views.sql).

-- One row per contact. mm and dd are the two-digit month and day of the birthday, so that
-- year || '-' || mm || '-' || dd is this year's birthday as an ISO date. They are NULL when the
-- birthday is missing; such a contact then matches no date range. (The date is formatted as a
-- timestamp without time zone, so the session's time zone plays no part.)
CREATE VIEW ViewCusBirthday AS
SELECT
    CusName,
    PersonName,
    Sex,
    Birthday,
    UserID,
    to_char(cast(Birthday as timestamp), 'MM') AS mm,
    to_char(cast(Birthday as timestamp), 'DD') AS dd
FROM hb_CustomerPerson;

-- Number of visits per customer that has any.
CREATE VIEW ViewVisitInfo AS
SELECT
    CusID,
    count(*) AS VisCount
FROM hb_VisitInfo
WHERE CusID IS NOT NULL
GROUP BY CusID;

-- Number of orders and their contract total per customer that has any.
CREATE VIEW ViewOrderInfo AS
SELECT
    CusId AS CusID,
    count(*) AS OrderCount,
    coalesce(sum(htMoney), 0.0) AS OrderSumMoney
FROM hb_OrderInfo
WHERE CusId IS NOT NULL
GROUP BY CusId;

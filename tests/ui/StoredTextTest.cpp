// Stored values as text: a date, time or date-time read from a typed column (the server) shows as
// the ISO text the file stores, never in Qt's own forms.
#include "files/Texts.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>

TEST(StoredTextTest, TypedDatesShowAsTheFilesTextsAndOtherValuesAsThemselves)
{
    struct Case {
        const char* what;
        QVariant value;
        QString stored;
        QString cell;
    };
    const QVariant nullText{QMetaType::fromType<QString>()};
    const Case cases[] = {
        {"date", QDate(2026, 3, 1), "2026-03-01", "2026-03-01"},
        {"time", QTime(9, 5, 7), "09:05:07", "09:05:07"},
        {"midnight", QTime(0, 0), "00:00:00", "00:00:00"},
        {"date-time", QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)), "2026-03-31 23:59:59", "2026-03-31 23:59:59"},
        {"date-time in UTC", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC), "2026-01-01 00:00:00", "2026-01-01 00:00:00"},
        {"text as the file stores it", QString("2026-03-01 09:05:07"), "2026-03-01 09:05:07", "2026-03-01 09:05:07"},
        {"NULL date", QVariant(QMetaType::fromType<QDate>()), "", ""},
        {"NULL text", nullText, "", ""},
        {"invalid date", QDate(), "", ""},
        {"number", 2.5, "2.5", "2.5"},
        {"whole number", qlonglong(12), "12", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::StoredText(c.value), c.stored);
        EXPECT_EQ(ui::CellText(c.value), c.cell);
    }
    // What the stored text reads back as.
    EXPECT_EQ(ui::StoredDate(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59))), QDate(2026, 3, 31));
    EXPECT_EQ(ui::StoredTime(QString("2026-03-31 23:59:59")), QTime(23, 59, 59));
}

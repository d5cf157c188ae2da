#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

// How numbers, dates and times are written as text throughout the program and the database.
namespace ui {
QString NumberText(double value);          // shortest general form: 37.5, 120, 0.3
QString DateText(const QDate& date);       // yyyy-MM-dd (empty for an invalid date)
QString TimeText(const QTime& time);       // HH:mm:ss
QString DateTimeText(const QDateTime& moment);  // yyyy-MM-dd HH:mm:ss

// A date typed by a user, read leniently: 2011-3-28, 2011-03-28, 2011/3/28, 2011.3.28, 20110328,
// 2011年3月28日. The one reading of typed dates: the date inputs and the date searches use it.
std::optional<QDate> ParseUserDate(const QString& text);
// A time of day typed by a user: 14:30, 9:05, 14:30:15, 1430, 930, 143015, a lone hour 9 or 14
// (the whole hour); seconds are 00 unless typed. Nothing for any other text.
std::optional<QTime> ParseUserTime(const QString& text);
// A stored date or date-time text (or a date-time value) read back as a date.
QDate StoredDate(const QVariant& value);
QTime StoredTime(const QVariant& value);
// A typed number: "12.5", " 3 ", "-1e3"; nothing for empty or non-numeric text.
std::optional<double> ParseNumber(const QString& text);

// A stored value as text, the same on both engines: a date, time or date-time read from a typed
// column (the server) as the ISO text the file stores (yyyy-MM-dd, HH:mm:ss, yyyy-MM-dd HH:mm:ss),
// anything else as its own text. Use it wherever a read value is shown or compared as text.
QString StoredText(const QVariant& value);
// A grid cell's text for a stored value: numbers in the shortest form, dates and times as stored.
QString CellText(const QVariant& value);
}

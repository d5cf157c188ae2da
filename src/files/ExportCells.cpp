/*
 * Turns database values into typed export cells (blank, integer, number, date, date-time or text)
 * and tracks how wide each column's contents would show in a spreadsheet. ExportCell picks the
 * kind from the value's type, recognizes date strings written in the stored form, and converts
 * dates to Excel day numbers. TColumnWidths starts from the column titles and takes the widest
 * noted cell per column, counting wide East Asian characters double.
 */
#include "files/ExportCells.h"

#include "files/Texts.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
bool isInteger(const QVariant& value)
{
    // Only these integer types count; other types such as bool or char fall through to the later
    // checks.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

int digit(QChar c) { return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1; }

// The number written by the digits of text from at, count of them; -1 if any is not a digit.
int digits(QStringView text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const int d = digit(text.at(i));
        if (d < 0)
            return -1;
        value = value * 10 + d;
    }
    return value;
}

// A date text as the file stores it: yyyy-MM-dd, or yyyy-MM-dd HH:mm:ss with *time set.
bool storedDate(QStringView text, QDate* date, QTime* time)
{
    // Only the two fixed lengths pass, so the fixed-position checks below always index within the
    // text.
    if (text.size() != 10 && text.size() != 19)
        return false;
    if (text.at(4) != u'-' || text.at(7) != u'-')
        return false;
    *date = QDate(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    if (!date->isValid())
        return false;
    // For a date-only text, *time keeps its default, which is invalid, and that is how ExportCell
    // tells Date from DateTime.
    if (text.size() == 10)
        return true;
    if (text.at(10) != u' ' || text.at(13) != u':' || text.at(16) != u':')
        return false;
    *time = QTime(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2));
    return time->isValid();
}

// The characters of a number as a spreadsheet shows it in its general format: a whole number
// with all its digits, others in their shortest form, never more than 12 characters.
int numberWidth(double value)
{
    char buffer[400];
    // Fixed notation below 1e11 and down to 1e-4 (and for zero), scientific otherwise. 1234.5
    // gives "1234.5", 6 characters; 1e-5 gives "1e-05", 5 characters.
    const bool fixed = std::fabs(value) < 1e11 && (std::fabs(value) >= 1e-4 || value == 0);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      fixed ? std::chars_format::fixed : std::chars_format::scientific);
    // std::to_chars without a precision gives the shortest text that round-trips; on failure the
    // cap of 12 is used.
    return result.ec == std::errc() ? std::min(int(result.ptr - buffer), 12) : 12;
}
}

namespace ui {

std::optional<double> ExcelDayNumber(const QDate& date)
{
    static const QDate first(1900, 1, 1), leapDay(1900, 3, 1), epoch(1899, 12, 30);
    // Dates before 1900 or after year 9999 get no day number, and the caller then exports them as
    // text.
    if (!date.isValid() || date < first || date.year() > 9999)
        return std::nullopt;
    // Excel counts a 29 February 1900 that never was: days before March 1900 are one less.
    return double(epoch.daysTo(date) - (date < leapDay ? 1 : 0));
}

bool IsNumberValue(const QVariant& value) { return isInteger(value) || isFloating(value); }

TExportCell ExportCell(const QVariant& value, const TExportColumn& column)
{
    TExportCell cell;
    // A column with no field, or a missing or null value, gives the default-constructed cell.
    if (column.field.isEmpty() || !value.isValid() || value.isNull())
        return cell;
    // asText skips every numeric and date conversion, so the value goes straight to text.
    if (!column.asText) {
        if (isInteger(value)) {
            cell.kind = TExportCell::Integer;
            cell.integer = value.toLongLong();
            return cell;
        }
        // Infinite and NaN doubles are not stored as numbers and fall through to text.
        if (isFloating(value) && std::isfinite(value.toDouble())) {
            cell.kind = TExportCell::Number;
            cell.number = value.toDouble();
            return cell;
        }
        QDate date;
        QTime time;
        bool isDate = false;
        switch (value.typeId()) {
        case QMetaType::QDate:
            date = value.toDate();
            isDate = true;
            break;
        case QMetaType::QDateTime:
            date = value.toDateTime().date();
            time = value.toDateTime().time();
            isDate = true;
            break;
        case QMetaType::QString:
            isDate = storedDate(value.toString(), &date, &time);
            break;
        default:
            break;
        }
        if (isDate) {
            if (const std::optional<double> day = ExcelDayNumber(date)) {
                cell.kind = time.isValid() ? TExportCell::DateTime : TExportCell::Date;
                // The time becomes a fraction of the day: noon adds 43200000 / 86400000 = 0.5.
                cell.number = *day + (time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0);
                return cell;
            }
        }
    }
    cell.kind = TExportCell::Text;
    // The column's own formatter is used when one is set, otherwise CellText.
    cell.text = column.text ? column.text(value) : CellText(value);
    return cell;
}

// One width per column, starting at 0 and raised first by each column's title.
TColumnWidths::TColumnWidths(const QList<TExportColumn>& columns) : widest(size_t(columns.size()), 0)
{
    for (int c = 0; c < columns.size(); ++c)
        NoteText(c, columns[c].title);
}

int TColumnWidths::TextWidth(QStringView text)
{
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isLowSurrogate())
            continue;   // counted with its high half
        // These ranges count as two characters; a surrogate pair counts once, as 2, on its high
        // half. For example, "ab宋" is 1 + 1 + 2 = 4.
        const bool wide = c.isHighSurrogate() || (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
                          (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

void TColumnWidths::NoteText(int column, QStringView text)
{
    int& w = widest[size_t(column)];
    // Once a column reaches the cap, no further text is measured for it.
    if (w >= XlsColumnMaxWidth)
        return;
    w = std::max(w, TextWidth(text));
}

void TColumnWidths::Note(int column, const TExportCell& cell)
{
    int& w = widest[size_t(column)];
    switch (cell.kind) {
    case TExportCell::Blank:
        break;
    case TExportCell::Integer:
        w = std::max(w, numberWidth(double(cell.integer)));
        break;
    case TExportCell::Number:
        w = std::max(w, numberWidth(cell.number));
        break;
    case TExportCell::Date:
        // 10 and 19 are the lengths of the date and date-time format texts.
        w = std::max(w, 10);
        break;
    case TExportCell::DateTime:
        w = std::max(w, 19);
        break;
    case TExportCell::Text:
        NoteText(column, cell.text);
        break;
    }
}

// The cap applies here too, because Note() raises numeric and date widths without checking it; 2
// characters of margin are added.
double TColumnWidths::Width(int column) const { return std::min(widest[size_t(column)], XlsColumnMaxWidth) + 2; }
}

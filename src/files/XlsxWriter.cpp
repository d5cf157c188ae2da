#include "files/XlsxWriter.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
// A text cell holds at most XlsxMaxTextLength characters; never cut a surrogate pair in half.
QByteArray cellText(const QString& text)
{
    if (text.size() <= ui::XlsxMaxTextLength)
        return text.toUtf8();
    qsizetype end = ui::XlsxMaxTextLength;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end).toUtf8();
}

// A text that reads as the format's own escape of a character (_x0041_ is "A" to every reader,
// and LibreOffice also takes fewer digits, as in _x41_) keeps its underscore as the escape _x005F_,
// so that it reads back as written.
bool looksEscaped(const QString& text, qsizetype at)
{
    if (at + 2 >= text.size() || text.at(at) != u'_' || text.at(at + 1) != u'x')
        return false;
    qsizetype i = at + 2;
    for (; i < text.size() && i < at + 6; ++i) {
        const char16_t u = text.at(i).unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            break;
    }
    return i > at + 2 && i < text.size() && text.at(i) == u'_';
}

QString escaped(const QString& text)
{
    QString out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(QLatin1String("_x")); at >= 0; at = text.indexOf(QLatin1String("_x"), at + 1)) {
        if (!looksEscaped(text, at))
            continue;
        out += QStringView(text).mid(from, at - from);
        out += QLatin1String("_x005F");
        from = at;
    }
    if (out.isEmpty())
        return text;
    out += QStringView(text).mid(from);
    return out;
}

// A control character other than tab and line breaks (a NUL would end the cell's text where it
// stands, the others no reader shows): the text without them.
bool controlCharacter(char16_t u) { return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u <= 0x9F); }

QString withoutControls(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return controlCharacter(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!controlCharacter(c.unicode()))
            out += c;
    return out;
}

// Appends the cell's text and its terminating zero to texts: plain ASCII copied as it is, the
// rest as cellText gives it; an escape look-alike escaped, control characters left out (a NUL
// never cuts the cell).
void appendCellText(std::string& texts, const QString& given)
{
    const QString plain = withoutControls(given);
    const QString text = plain.contains(QLatin1String("_x")) ? escaped(plain) : plain;
    bool ascii = text.size() <= ui::XlsxMaxTextLength;
    for (qsizetype i = 0; ascii && i < text.size(); ++i)
        ascii = text.at(i).unicode() < 0x80;
    if (ascii) {
        for (const QChar c : text)
            texts.push_back(char(c.unicode()));
    } else {
        const QByteArray bytes = cellText(text);
        texts.append(bytes.constData(), size_t(bytes.size()));
    }
    texts.push_back('\0');
}

// The cells of some rows, ready for the worksheet: numbers, and texts as zero-terminated UTF-8
// in one block. Blank cells are not listed: a blank cell is simply not written.
struct RowBatch {
    struct Cell {
        lxw_row_t row;
        lxw_col_t column;
        lxw_format* format;   // a number's: none, or a date format
        bool isNumber;
        double number;
        size_t text;   // offset into texts
    };
    std::vector<Cell> cells;
    std::string texts;
};

// Writes the batches it is given to the worksheet on a thread of its own, so that running the
// statement and turning values into text goes on while the worksheet's rows are written out.
// Only this thread touches the workbook until Finish() has returned.
class SheetWriter {
public:
    explicit SheetWriter(lxw_worksheet* sheet) : sheet(sheet), thread([this] { Run(); }) {}
    // Abandoned (an export cancelled, refused or failed): the rows still queued are dropped.
    ~SheetWriter()
    {
        {
            std::lock_guard lock(mutex);
            queue.clear();
        }
        Finish();
    }
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    // Queues a batch, waiting while the thread is well behind.
    void Add(std::unique_ptr<RowBatch> batch)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return queue.size() < MaxQueued; });
        queue.push_back(std::move(batch));
        changed.notify_all();
    }
    // Waits until every queued batch is written and the thread has ended; returns the first
    // failure of a write.
    lxw_error Finish()
    {
        if (thread.joinable()) {
            {
                std::lock_guard lock(mutex);
                done = true;
                changed.notify_all();
            }
            thread.join();
        }
        return failure;
    }
    // True once a write has failed; the rows still queued are dropped.
    bool Failed()
    {
        std::lock_guard lock(mutex);
        return failure != LXW_NO_ERROR;
    }

private:
    static constexpr size_t MaxQueued = 8;

    void Run()
    {
        for (;;) {
            std::unique_ptr<RowBatch> batch;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return !queue.empty() || done; });
                if (queue.empty())
                    return;
                batch = std::move(queue.front());
                queue.pop_front();
                changed.notify_all();
                if (failure != LXW_NO_ERROR)
                    continue;
            }
            lxw_error error = LXW_NO_ERROR;
            for (const RowBatch::Cell& cell : batch->cells) {
                error = cell.isNumber ? worksheet_write_number(sheet, cell.row, cell.column, cell.number, cell.format)
                                      : worksheet_write_string(sheet, cell.row, cell.column,
                                                               batch->texts.data() + cell.text, nullptr);
                if (error != LXW_NO_ERROR)
                    break;
            }
            if (error != LXW_NO_ERROR) {
                std::lock_guard lock(mutex);
                failure = error;
            }
        }
    }

    lxw_worksheet* sheet;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<RowBatch>> queue;
    bool done = false;
    lxw_error failure = LXW_NO_ERROR;
    std::thread thread;   // last: starts once the members it uses are there
};

constexpr int BatchRows = 256;

// The workbook being written; closed (and so written out) exactly once.
class Workbook {
public:
    explicit Workbook(const QString& path)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;   // rows go to disk as they are written
        options.use_zip64 = LXW_TRUE;
        book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        sheet = book ? workbook_add_worksheet(book, "Sheet1") : nullptr;
        if (book) {
            date = workbook_add_format(book);
            format_set_num_format(date, "yyyy-mm-dd");
            dateTime = workbook_add_format(book);
            format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
        }
    }
    ~Workbook() { close(); }
    lxw_error close()
    {
        lxw_error error = LXW_NO_ERROR;
        if (book)
            error = workbook_close(book);
        book = nullptr;
        return error;
    }
    bool ok() const { return book && sheet; }

    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;
};
}

namespace ui {

bool IsXlsxName(const QString& path) { return QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0; }

TExportOutcome WriteXlsx(const QString& path, const QList<TExportColumn>& columns, TExportRows* rows, int total,
                         const ExportProgress& progress)
{
    TExportOutcome outcome;
    outcome.rows = total;
    Workbook book(path);
    if (!book.ok()) {
        outcome.error = QStringLiteral("无法创建工作簿");
        return outcome;
    }
    lxw_error failure = LXW_NO_ERROR;
    auto write = [&failure](lxw_error error) {
        if (failure == LXW_NO_ERROR)
            failure = error;
    };
    TColumnWidths widths(columns);
    for (int c = 0; c < columns.size(); ++c) {
        std::string title;
        appendCellText(title, columns[c].title);
        write(worksheet_write_string(book.sheet, 0, lxw_col_t(c), title.c_str(), nullptr));
    }

    if (rows) {
        SheetWriter writer(book.sheet);
        auto batch = std::make_unique<RowBatch>();
        int row = 0;
        while (rows->Next()) {
            if (row == XlsxMaxDataRows) {   // rows added since the count
                outcome.result = TExportResult::TooManyRows;
                return outcome;
            }
            ++row;
            for (int c = 0; c < columns.size(); ++c) {
                const TExportCell value = ExportCell(rows->Value(c), columns[c]);
                widths.Note(c, value);
                RowBatch::Cell cell{lxw_row_t(row), lxw_col_t(c), nullptr, true, value.number, 0};
                switch (value.kind) {
                case TExportCell::Blank:
                    continue;   // a blank cell is simply not written
                case TExportCell::Integer:
                    cell.number = double(value.integer);
                    break;
                case TExportCell::Number:
                    break;
                case TExportCell::Date:
                    cell.format = book.date;
                    break;
                case TExportCell::DateTime:
                    cell.format = book.dateTime;
                    break;
                case TExportCell::Text:
                    cell.isNumber = false;
                    cell.text = batch->texts.size();
                    appendCellText(batch->texts, value.text);
                    break;
                }
                batch->cells.push_back(cell);
            }
            if (row % BatchRows == 0) {
                writer.Add(std::move(batch));
                batch = std::make_unique<RowBatch>();
                if (failure != LXW_NO_ERROR || writer.Failed())
                    break;
            }
            if (progress && row % ExportProgressStep == 0 && !progress(row, outcome.rows)) {
                outcome.result = TExportResult::Cancelled;
                return outcome;
            }
        }
        writer.Add(std::move(batch));
        write(writer.Finish());
        outcome.rows = row;
    }
    for (int c = 0; c < widths.size() && failure == LXW_NO_ERROR; ++c)
        write(worksheet_set_column(book.sheet, lxw_col_t(c), lxw_col_t(c), widths.Width(c), nullptr));
    if (failure == LXW_NO_ERROR)
        failure = book.close();
    if (failure != LXW_NO_ERROR) {
        outcome.error = QString::fromUtf8(lxw_strerror(failure));
        return outcome;
    }
    if (progress && !progress(outcome.rows, outcome.rows)) {
        outcome.result = TExportResult::Cancelled;
        return outcome;
    }
    outcome.result = TExportResult::Written;
    return outcome;
}
}

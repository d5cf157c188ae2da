#pragma once
// A printable document of the program: a letterhead and title block, a ruled table whose header
// row repeats on every page it runs over, its total row with the notes and a signature block kept
// together on one page, laid out on A4 with margins and, at the foot of every page, a running
// text (the order's number and customer) and "第N页/共M页".
//
// One layout serves the preview, a printer and a PDF file: the pages are laid out once, in points
// measured on a fixed resolution of their own (not the device's), and every device paints those
// same pages scaled to its resolution, so that each shows the same lines on the same pages.
// The layout keeps no more than the rows' texts and where each page starts, so that a list of
// tens of thousands of rows is laid out page by page in bounded memory.
#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace print {

struct TPrintColumn {
    QString title;
    bool right = false;   // numbers: right-aligned
    double width = 1;     // share of the table's width, relative to the other columns
};

// The rows of a table, each kept as one text (its cells joined by a separator), so that a long
// list costs little more than its characters.
class TPrintRows {
public:
    void append(const QStringList& cells);
    TPrintRows& operator<<(const QStringList& cells)
    {
        append(cells);
        return *this;
    }
    QStringList operator[](qsizetype row) const;
    qsizetype size() const { return rows.size(); }
    bool isEmpty() const { return rows.isEmpty(); }
    void clear() { rows.clear(); }
    void reserve(qsizetype n) { rows.reserve(n); }
    bool operator==(const TPrintRows& other) const { return rows == other.rows; }
    // The rows as lists of cells (for small tables and tests).
    QList<QStringList> toList() const;

private:
    QStringList rows;
};

struct TPrintDocument {
    QString letterhead;            // the seller's name, above the title (empty: no letterhead)
    QStringList letterheadLines;   // the seller's details under his name, small
    QByteArray logo;               // an image beside the letterhead (empty: none)
    QString title;                 // large and centred
    QList<QStringList> info;       // lines under the title, each of cells laid out side by side
    QList<TPrintColumn> columns;
    TPrintRows rows;               // one text per column
    QStringList totalRow;          // a last row in bold (empty: none)
    QStringList notes;             // paragraphs after the table
    // Lines of cells side by side after the notes (the parties' signatures and seals), kept on one
    // page with the total row and the notes.
    QList<QStringList> signature;
    QString footText;              // at the foot of every page, before the page number
    double tablePoints = 9;        // the text size of the table
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QString fileName;              // the default name of an exported PDF, without ".pdf"
};

// Page margins, in millimetres.
constexpr double PageMarginMm = 15;

// A4 in the document's orientation, with the margins.
QPageLayout PageLayoutOf(const TPrintDocument& document);

// The page number at the foot of a page ("第N页" while the number of pages is not known yet).
QString PageText(int page, int pages);

// Where each page of a document starts. The document is a sequence of parts: the title block
// (part 0), the table's rows (parts 1 to rows), then the total row, the notes one by one and the
// signature block; a page holds the parts from its first to the next page's first.
struct TPageStart {
    int part = 0;
};

// Lays a document out page by page: Step lays out parts until a page is full (or the document
// ends), so that a caller can show the first pages while the rest is laid out, and stop.
class TPageLayouter {
public:
    explicit TPageLayouter(const TPrintDocument& document);
    ~TPageLayouter();
    TPageLayouter(const TPageLayouter&) = delete;
    TPageLayouter& operator=(const TPageLayouter&) = delete;

    // Lays out at most parts more parts; returns true when the whole document is laid out.
    bool Step(int parts = 200);
    // Lays out the rest.
    void Finish();
    bool Done() const;
    // The parts laid out so far, of PartCount.
    int PartsDone() const;
    int PartCount() const;
    // The pages complete so far (all of them once Done).
    int PageCount() const;

    // Paints page (0-based) on painter, whose coordinates are device pixels at dpi dots per inch
    // with the top left corner of the area inside the margins at the origin. pages is the number
    // shown at its foot.
    void PaintPage(QPainter* painter, double dpi, int page, int pages) const;

private:
    struct TState;
    TState* d;
};

// Paints every page of a document laid out completely on device through painter (active on it),
// telling progress (when given) the pages painted so far before each page; false from progress
// stops and returns false.
bool PaintPages(const TPageLayouter& layout, QPainter& painter, QPagedPaintDevice* device,
                const std::function<bool(int page)>& progress = {});
// Paints every page of a document laid out completely on device, in the page layout the device
// has, and returns the number of pages; 0 when the device could not be painted on (a file that
// cannot be written), -1 when progress stopped it.
int Render(const TPageLayouter& layout, QPagedPaintDevice* device, const std::function<bool(int page)>& progress = {});
// Lays document out and paints it on device.
int Render(const TPrintDocument& document, QPagedPaintDevice* device);

// The width of the widest text of each column, title and total included, in points at the document's text
// size, as a table cell needs it (padding included), at most maxWidth: for choosing the widths
// and the orientation of a list.
QList<double> NaturalWidths(const TPrintDocument& document, int sampleRows, double maxWidth);

// The width on A4 between the margins, in points.
double BodyWidthPoints(QPageLayout::Orientation orientation);
}

#pragma once
// A printable document of the program: a title block, a ruled table whose header row repeats on
// every page it runs over, and notes after it, laid out on A4 with margins and "第N页/共M页" at the
// foot of every page. The same document goes to the preview, a printer and a PDF file.
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QTextDocument;

namespace print {

struct TPrintColumn {
    QString title;
    bool right = false;   // numbers: right-aligned
    double width = 1;     // share of the table's width, relative to the other columns
};

struct TPrintDocument {
    QString letterhead;          // a small line above the title (the company line); may be empty
    QString title;               // large and centred
    QList<QStringList> info;     // lines under the title, each of cells laid out side by side
    QList<TPrintColumn> columns;
    QList<QStringList> rows;     // one text per column
    QStringList totalRow;        // a last row in bold (empty: none)
    QStringList notes;           // paragraphs after the table
    double tablePoints = 9;      // the text size of the table
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QString fileName;            // the default name of an exported PDF, without ".pdf"
};

// Page margins, in millimetres.
constexpr double PageMarginMm = 15;

// A4 in the document's orientation, with the margins.
QPageLayout PageLayoutOf(const TPrintDocument& document);

// The page number at the foot of a page.
QString PageText(int page, int pages);

// The document laid out for device (fonts and rules at its resolution, pages of its paintable
// size less the foot line): what Render paints, page by page.
void Compose(const TPrintDocument& document, QPagedPaintDevice* device, QTextDocument* text);

// Paints every page of the document on device, in the page layout the device has, and returns
// the number of pages; 0 when the device could not be painted on (a file that cannot be written).
int Render(const TPrintDocument& document, QPagedPaintDevice* device);

// The width of the widest text of each column, title included, in points at the document's text
// size, as a table cell needs it (padding included), at most maxWidth: for choosing the widths
// and the orientation of a list.
QList<double> NaturalWidths(const TPrintDocument& document, int sampleRows, double maxWidth);

// The width on A4 between the margins, in points.
double BodyWidthPoints(QPageLayout::Orientation orientation);
}

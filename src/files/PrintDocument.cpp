/*
 * Lays a printable document out on A4 pages and paints them on any paged device. The document is
 * cut into parts: the title block, one part per row, the total row, each note and the signature
 * block. TPageLayouter::Step places a bounded number of parts per call, so the layout can run in
 * slices, and records the first part of each page in pages. Each part is measured and painted by
 * the same routine, which measures when given a null painter, so the heights agree. Measurement
 * uses a fixed 720 dpi image, and PaintPage scales from that to the device's resolution.
 */
#include "files/PrintDocument.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <memory>
#include <optional>

namespace print {
namespace {
// Sizes in points; the layout multiplies each by K to get layout pixels.
constexpr double BodyPoints = 10;       // text size of the document
constexpr double TitlePoints = 18;
constexpr double SellerPoints = 14;     // the seller's name in the letterhead
constexpr double LetterheadPoints = 8.5;
constexpr double FootPoints = 8;
constexpr double CellPaddingPoints = 2.5;
constexpr double InfoPaddingPoints = 1.5;
constexpr double RulePoints = 0.75;
constexpr double LogoHeightPoints = 40;
constexpr double LogoWidthPoints = 100;

// The layout's own resolution: every length is in layout pixels, ten to the point (720 dots per
// inch), and every text is measured on an image of that resolution, whatever device paints it.
constexpr double K = 10;
constexpr double LayoutDpi = 72 * K;

// The unit separator U+001F joins the cells of a stored row. append turns any such character
// inside a cell into a blank, so split gives the same cells back.
const QChar CellSeparator(0x1f);

QFont DocumentFont(double points, bool bold = false)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QImage* MetricDevice()
{
    // A 1×1 image set to LayoutDpi, so fonts measured on it give widths and heights in layout
    // pixels. In dots per metre that is 720 / 0.0254, rounded to 28346.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(LayoutDpi / 0.0254));
        i.setDotsPerMeterY(qRound(LayoutDpi / 0.0254));
        return i;
    }();
    return &image;
}

// A font with its measures on the layout's device.
struct TFace {
    explicit TFace(const QFont& f) : font(f), metrics(f, MetricDevice()) {}
    QFont font;
    QFontMetricsF metrics;
};

// Lays text out in width (layout pixels) in face, wrapping at word boundaries or anywhere (Chinese
// has no blanks); paints it with its top left corner at (x, y) when painter is given. Returns its
// height. A text that fits on one line is measured without a layout.
double TextBlock(QPainter* painter, const QString& text, const TFace& face, double x, double y, double width,
                 Qt::Alignment alignment = Qt::AlignLeft)
{
    // Measuring only: with no painter, a single line narrower than 98% of the width counts as one
    // line high. A text closer to the width goes through the full layout instead.
    if (!painter && !text.contains(QLatin1Char('\n')) && face.metrics.horizontalAdvance(text) <= width * 0.98)
        return face.metrics.height();
    // An empty text still takes one line, so an empty cell keeps its row one line high.
    if (text.isEmpty())
        return face.metrics.height();
    QString lines = text;
    // Each newline becomes a Unicode line separator, which QTextLayout treats as a forced line
    // break.
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(lines, face.font, MetricDevice());
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // At least 1 pixel wide, so a cell whose padding exceeds its width still lays out.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // Lines are positioned from 0 and drawn at (x, y), so measuring and painting give the same
    // height.
    if (painter)
        layout.draw(painter, QPointF(x, y));
    return height;
}
}

// --- The rows -----------------------------------------------------------------------------------

void TPrintRows::append(const QStringList& cells)
{
    QString row;
    for (int c = 0; c < cells.size(); ++c) {
        if (c > 0)
            row += CellSeparator;
        QString cell = cells[c];
        row += cell.replace(CellSeparator, QLatin1Char(' '));
    }
    rows << row;
}

// Splits the stored row back into cells; an empty stored row gives one empty cell.
QStringList TPrintRows::operator[](qsizetype row) const { return rows[row].split(CellSeparator); }

QList<QStringList> TPrintRows::toList() const
{
    QList<QStringList> list;
    for (qsizetype r = 0; r < rows.size(); ++r)
        list << (*this)[r];
    return list;
}

// --- The layout -----------------------------------------------------------------------------------

struct TPageLayouter::TState {
    explicit TState(const TPrintDocument& doc)
        : document(doc), body(DocumentFont(BodyPoints)), bold(DocumentFont(BodyPoints, true)),
          title(DocumentFont(TitlePoints, true)), seller(DocumentFont(SellerPoints, true)),
          small(DocumentFont(LetterheadPoints)), foot(DocumentFont(FootPoints)),
          cell(DocumentFont(doc.tablePoints)), cellBold(DocumentFont(doc.tablePoints, true))
    {
        // The page less its margins, in points. Width and height are then kept in pixels (K to the
        // point). The foot's band, 2.5 lines of 8 points or 200 pixels, comes off the height.
        const QRectF paint = PageLayoutOf(doc).paintRect(QPageLayout::Point);
        width = paint.width() * K;
        footHeight = FootPoints * 2.5 * K;
        height = paint.height() * K - footHeight;
        double total = 0;
        // Column widths are relative weights of at least 0.01 each, so a zero or negative width
        // still keeps a thin column. For example, weights 1 and 3 on a width of 1000 give columnX
        // 0, 250, 1000.
        for (const TPrintColumn& column : doc.columns)
            total += std::max(column.width, 0.01);
        double x = 0;
        for (const TPrintColumn& column : doc.columns) {
            columnX << x;
            x += width * std::max(column.width, 0.01) / total;
        }
        // columnX has one entry more than there are columns, so column c spans columnX[c] to
        // columnX[c+1].
        columnX << width;
        // A logo that does not load leaves a null image, which Head then skips.
        if (!doc.logo.isEmpty())
            logo.loadFromData(doc.logo);
        rowCount = int(doc.rows.size());
        // The first page always starts at part 0.
        pages << TPageStart{0};
    }

    const TPrintDocument& document;
    TFace body, bold, title, seller, small, foot, cell, cellBold;
    double width = 0, height = 0, footHeight = 0;
    QList<double> columnX;
    QImage logo;
    int rowCount = 0;

    // The parts: 0 the title block, 1..rows the rows, then the total row, the notes, the signature.
    int TotalPart() const { return rowCount + 1; }
    // For example, 5 rows and 2 notes give 10 parts: 0 is the title, 1 to 5 the rows, 6 the total,
    // 7 and 8 the notes, and 9 the signature.
    int PartCount() const { return rowCount + 3 + int(document.notes.size()); }
    bool IsTablePart(int part) const
    {
        // Table parts get the column header above them. The total row is a table part only when it
        // has cells, and nothing is a table part without columns.
        return !document.columns.isEmpty() && part >= 1 &&
               (part <= rowCount || (part == TotalPart() && !document.totalRow.isEmpty()));
    }

    // Where the layout stands.
    QList<TPageStart> pages;
    int next = 0;              // the next part to place
    double used = 0;           // on the current page
    bool pageHasParts = false;
    bool headerOnPage = false;

    // --- Each part measured (painter null) or painted at y, by one routine; returns its height.

    double Grid(QPainter* painter, const QList<QStringList>& lines, const TFace& face, double y, double padding) const
    {
        // The line with the most cells sets the number of equal columns across the full width.
        int columns = 0;
        for (const QStringList& line : lines)
            columns = std::max(columns, int(line.size()));
        if (columns == 0)
            return 0;
        const double columnWidth = width / columns;
        double top = y;
        for (const QStringList& line : lines) {
            double lineHeight = 0;
            for (int c = 0; c < line.size(); ++c) {
                // A line with fewer cells gives its last cell the rest of the line.
                const double cellWidth = (c == line.size() - 1 ? width - c * columnWidth : columnWidth) - 2 * padding;
                lineHeight = std::max(lineHeight, TextBlock(painter, line[c], face, c * columnWidth + padding, top + padding, cellWidth));
            }
            // Each line is as high as its tallest cell, plus padding above and below.
            top += lineHeight + 2 * padding;
        }
        return top - y;
    }

    double Head(QPainter* painter, double y) const
    {
        const TPrintDocument& doc = document;
        double top = y;
        if (!doc.letterhead.isEmpty()) {
            // The logo at the left, the seller's name and details centred in the room beside it.
            double logoWidth = 0, logoHeight = 0;
            if (!logo.isNull()) {
                // The logo is scaled to fit within 100 × 40 points, keeping its shape. For
                // example, a 300 × 60 image becomes 100 × 20 points.
                const QSizeF size = QSizeF(logo.size()).scaled(LogoWidthPoints * K, LogoHeightPoints * K, Qt::KeepAspectRatio);
                logoWidth = size.width();
                logoHeight = size.height();
                if (painter)
                    painter->drawImage(QRectF(0, top, logoWidth, logoHeight), logo);
            }
            // The text starts 4 points right of the logo, or spans the full width when there is no
            // logo.
            const double margin = logoWidth > 0 ? logoWidth + 4 * K : 0;
            const double textWidth = width - margin;
            double text = TextBlock(painter, doc.letterhead, seller, margin, top, textWidth, Qt::AlignHCenter);
            text += 2 * K;
            for (const QString& line : doc.letterheadLines)
                text += TextBlock(painter, line, small, margin, top + text, textWidth, Qt::AlignHCenter);
            // The letterhead is as tall as its text or the logo, whichever is taller. The rule
            // comes 3 points below it, with 6 points of space after the rule.
            top += std::max(text, logoHeight) + 3 * K;
            if (painter) {
                painter->setPen(QPen(Qt::black, RulePoints * K));
                painter->drawLine(QPointF(0, top), QPointF(width, top));
            }
            top += 6 * K;
        }
        if (!doc.title.isEmpty())
            top += TextBlock(painter, doc.title, title, 0, top, width, Qt::AlignHCenter) + 8 * K;
        top += Grid(painter, doc.info, body, top, InfoPaddingPoints * K);
        // A further 4 points of space end the block.
        return top - y + 4 * K;
    }

    double Row(QPainter* painter, const QStringList& texts, double y, bool strong, bool header) const
    {
        const TFace& face = strong ? cellBold : cell;
        const double padding = CellPaddingPoints * K;
        const int columns = int(document.columns.size());
        double height = 0;
        // Every cell is measured before anything is painted, so all boxes of the row share one
        // height. A row with fewer texts than columns gets blank cells.
        for (int c = 0; c < columns; ++c)
            height = std::max(height, TextBlock(nullptr, c < texts.size() ? texts[c] : QString(), face, 0, 0,
                                                columnX[c + 1] - columnX[c] - 2 * padding));
        height += 2 * padding;
        if (!painter)
            return height;
        painter->setPen(QPen(Qt::black, RulePoints * K));
        for (int c = 0; c < columns; ++c) {
            const QRectF box(columnX[c], y, columnX[c + 1] - columnX[c], height);
            if (header)
                painter->fillRect(box, QColor(0xe8, 0xe8, 0xe8));
            painter->drawRect(box);
            // Header titles are centred; other cells follow their column's right flag.
            const Qt::Alignment alignment =
                header ? Qt::AlignHCenter : (document.columns[c].right ? Qt::AlignRight : Qt::AlignLeft);
            TextBlock(painter, c < texts.size() ? texts[c] : QString(), face, box.left() + padding, y + padding,
                      box.width() - 2 * padding, alignment);
        }
        return height;
    }

    double Header(QPainter* painter, double y) const
    {
        QStringList titles;
        for (const TPrintColumn& column : document.columns)
            titles << column.title;
        return Row(painter, titles, y, true, true);
    }

    double Part(QPainter* painter, int part, double y) const
    {
        const TPrintDocument& doc = document;
        if (part == 0)
            return Head(painter, y);
        if (part <= rowCount)
            return doc.columns.isEmpty() ? 0 : Row(painter, doc.rows[part - 1], y, false, false);
        if (part == TotalPart())
            return doc.columns.isEmpty() || doc.totalRow.isEmpty() ? 0 : Row(painter, doc.totalRow, y, true, false);
        // Parts past the total row are the notes. The first note has 4 points of space before it
        // and later ones have 2.
        const int note = part - TotalPart() - 1;
        if (note < doc.notes.size()) {
            const double before = (note == 0 ? 4 : 2) * K;
            return before + TextBlock(painter, doc.notes[note], body, 0, y + before, width);
        }
        // The last part is the signature grid, 14 points down with 5-point padding; an empty
        // signature takes no height.
        if (doc.signature.isEmpty())
            return 0;
        const double before = 14 * K;
        return before + Grid(painter, doc.signature, body, y + before, 5 * K);
    }

    // The height part takes where it is placed next: with the table's header before it when it is
    // the first part of the table on its page.
    double Placed(int part, bool headerShown) const
    {
        const double own = Part(nullptr, part, 0);
        return own + (IsTablePart(part) && !headerShown ? Header(nullptr, 0) : 0);
    }

    void NewPage(int part)
    {
        pages << TPageStart{part};
        used = 0;
        pageHasParts = false;
        headerOnPage = false;
    }

    void Place(int part, double placed)
    {
        used += placed;
        pageHasParts = true;
        if (IsTablePart(part))
            headerOnPage = true;
    }

    bool Step(int budget)
    {
        const int parts = PartCount();
        // Places at most budget parts per call, and returns true once every part is placed.
        while (next < parts && budget-- > 0) {
            const int part = next;
            if (part == TotalPart()) {
                // The total row, the notes and the signatures stay together: a group that does
                // not fit where the table ends starts a new page (unless it fills one alone).
                double group = Placed(part, headerOnPage);
                // group adds every later part to the total row's height, which includes the header
                // if the page has none yet.
                for (int p = part + 1; p < parts; ++p)
                    group += Part(nullptr, p, 0);
                // The group's height on a fresh page, where the total row needs its header again.
                // For example, with a total row of 30, later parts of 200 and a header of 25, the
                // group is 230 below a shown header and 255 on a new page.
                const double groupOnNewPage = group - Placed(part, headerOnPage) + Placed(part, false);
                // A new page starts only when this page already holds parts, the group overflows
                // it, and the group fits on an empty page. Otherwise the group is placed part by
                // part.
                if (pageHasParts && used + group > height && groupOnNewPage <= height)
                    NewPage(part);
            }
            double placed = Placed(part, headerOnPage);
            // A part that does not fit starts a new page, unless the page is still empty or the
            // part takes no height. A part on an empty page is placed however tall it is.
            if (pageHasParts && placed > 0 && used + placed > height) {
                NewPage(part);
                // Measured again, because on the new page a table part carries the header.
                placed = Placed(part, false);
            }
            Place(part, placed);
            ++next;
        }
        return next >= parts;
    }

    void Paint(QPainter* painter, int page, int pageCount) const
    {
        // A page's parts run from its start to the next page's start. For the last page they run
        // to the next part still to be placed.
        const int first = pages[page].part;
        const int end = page + 1 < pages.size() ? pages[page + 1].part : next;
        double y = 0;
        bool header = false;
        for (int part = first; part < end; ++part) {
            // Repeats the column header before the first table part of each page, as Placed
            // counted it, so painted heights match measured ones.
            if (IsTablePart(part) && !header) {
                y += Header(painter, y);
                header = true;
            }
            y += Part(painter, part, y);
        }
        // The foot: the running text at the left, the page number at the right (centred alone).
        const QRectF foot(0, height, width, footHeight);
        painter->setPen(Qt::black);
        const double line = this->foot.metrics.height();
        // The foot's single line sits at the bottom of the band that lies below the body.
        const double top = foot.bottom() - line;
        const QString number = PageText(page + 1, pageCount);
        if (document.footText.isEmpty()) {
            TextBlock(painter, number, this->foot, 0, top, width, Qt::AlignHCenter);
        } else {
            // The running text takes the left three quarters, leaving the right side for the page
            // number.
            TextBlock(painter, document.footText, this->foot, 0, top, width * 0.75);
            TextBlock(painter, number, this->foot, 0, top, width, Qt::AlignRight);
        }
    }
};

TPageLayouter::TPageLayouter(const TPrintDocument& document) : d(new TState(document)) {}
TPageLayouter::~TPageLayouter() { delete d; }

bool TPageLayouter::Step(int parts) { return d->Step(parts); }
void TPageLayouter::Finish()
{
    // Runs steps of 1000 parts until every part is placed.
    while (!d->Step(1000)) {
    }
}
bool TPageLayouter::Done() const { return d->next >= d->PartCount(); }
int TPageLayouter::PartsDone() const { return d->next; }
int TPageLayouter::PartCount() const { return d->PartCount(); }

int TPageLayouter::PageCount() const
{
    // While the layout goes on, the page being filled is not complete yet.
    return int(d->pages.size()) - (Done() ? 0 : 1);
}

void TPageLayouter::PaintPage(QPainter* painter, double dpi, int page, int pages) const
{
    // Only complete pages are painted; a page still being filled, or a page out of range, paints
    // nothing.
    if (page < 0 || page >= PageCount())
        return;
    painter->save();
    // Scales layout pixels to the device, by a factor of 300/720 at 300 dpi.
    painter->scale(dpi / LayoutDpi, dpi / LayoutDpi);
    d->Paint(painter, page, pages);
    painter->restore();
}

// --- Pages, devices -----------------------------------------------------------------------------

QPageLayout PageLayoutOf(const TPrintDocument& document)
{
    return QPageLayout(QPageSize(QPageSize::A4), document.orientation,
                       QMarginsF(PageMarginMm, PageMarginMm, PageMarginMm, PageMarginMm), QPageLayout::Millimeter);
}

QString PageText(int page, int pages)
{
    // Shows the page number with the total when it is known; pages of 0 or less gives only the
    // number.
    return pages > 0 ? QStringLiteral("第%1页/共%2页").arg(page).arg(pages) : QStringLiteral("第%1页").arg(page);
}

double BodyWidthPoints(QPageLayout::Orientation orientation)
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const double width = orientation == QPageLayout::Landscape ? a4.height() : a4.width();
    // The usable width in points: A4's short side, or its long side in landscape, less two margins
    // converted at 72/25.4 points per millimetre.
    return width - 2 * PageMarginMm * 72.0 / 25.4;
}

QList<double> NaturalWidths(const TPrintDocument& document, int sampleRows, double maxWidth)
{
    // Measured on the layout's own device, as the table is laid out.
    const TFace plain(DocumentFont(document.tablePoints));
    const TFace bold(DocumentFont(document.tablePoints, true));
    // Padding in points, made of both cell paddings, both rules and 2 more: 2 × 2.5 + 2 × 0.75 + 2
    // = 8.5.
    const double padding = 2 * CellPaddingPoints + 2 * RulePoints + 2;
    QList<double> widths;
    const int rows = std::min(sampleRows, int(document.rows.size()));
    QList<QStringList> sample;
    for (int r = 0; r < rows; ++r)
        sample << document.rows[r];
    for (int c = 0; c < document.columns.size(); ++c) {
        double width = bold.metrics.horizontalAdvance(document.columns[c].title);
        if (c < document.totalRow.size())
            width = std::max(width, bold.metrics.horizontalAdvance(document.totalRow[c]));
        // Sampling stops once a column reaches the cap. maxWidth is in points, so it is compared
        // in layout pixels (times K).
        for (int r = 0; r < rows && width < maxWidth * K; ++r)
            if (c < sample[r].size())
                width = std::max(width, plain.metrics.horizontalAdvance(sample[r][c]));
        // Converts back to points with 2% to spare, adds the padding and caps the result. For
        // example, a title 400 pixels wide gives 40 × 1.02 + 8.5 = 49.3 points.
        widths << std::min(width / K * 1.02 + padding, maxWidth);
    }
    return widths;
}

bool PaintPages(const TPageLayouter& layout, QPainter& painter, QPagedPaintDevice* device,
                const std::function<bool(int page)>& progress)
{
    // At least one page is begun on the device.
    const int pages = std::max(1, layout.PageCount());
    // The device's vertical logical dpi serves both axes.
    const double dpi = device->logicalDpiY();
    for (int page = 0; page < pages; ++page) {
        // progress sees each page index before that page is painted; returning false stops,
        // leaving the pages painted so far.
        if (progress && !progress(page))
            return false;
        // The device opens on a first page, so newPage comes only before each later one.
        if (page > 0)
            device->newPage();
        layout.PaintPage(&painter, dpi, page, pages);
    }
    return true;
}

int Render(const TPageLayouter& layout, QPagedPaintDevice* device, const std::function<bool(int page)>& progress)
{
    QPainter painter;
    // Returns 0 when the painter cannot begin on the device, -1 when progress cancels, and
    // otherwise the number of pages.
    if (!painter.begin(device))
        return 0;
    const bool done = PaintPages(layout, painter, device, progress);
    painter.end();
    return done ? std::max(1, layout.PageCount()) : -1;
}

int Render(const TPrintDocument& document, QPagedPaintDevice* device)
{
    TPageLayouter layout(document);
    // The whole layout is done first, so the page total is known before painting.
    layout.Finish();
    return Render(layout, device);
}
}

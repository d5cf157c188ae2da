#include "files/PrintDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace print {
namespace {
constexpr double BodyPoints = 10;       // text size of the document
constexpr double TitlePoints = 18;
constexpr double LetterheadPoints = 9;
constexpr double FootPoints = 8;
constexpr double CellPaddingPoints = 2.5;
constexpr double RulePoints = 0.75;   // one pixel at 96 dots per inch: thinner rules are not drawn

QFont DocumentFont(double points)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    return font;
}

QTextCharFormat CharFormat(double points, bool bold = false)
{
    QTextCharFormat format;
    format.setFont(DocumentFont(points));
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setForeground(Qt::black);
    return format;
}

QTextBlockFormat BlockFormat(Qt::Alignment alignment, double spaceBefore = 0, double spaceAfter = 0)
{
    QTextBlockFormat format;
    format.setAlignment(alignment);
    format.setTopMargin(spaceBefore);
    format.setBottomMargin(spaceAfter);
    return format;
}

// The height of the foot line of a page: the page number and some room above it.
double FootHeight(double pointPixels) { return FootPoints * pointPixels * 2.5; }

// A table of lines of cells without rules (the lines under the title).
// Lengths of table formats (rules, padding, spacing, margins) are given in pixels of 96 dots per
// inch: the layout scales them to the device itself.
constexpr double TablePixelsPerPoint = 96.0 / 72.0;

void InsertInfo(QTextCursor& cursor, const QList<QStringList>& info)
{
    int columns = 0;
    for (const QStringList& line : info)
        columns = std::max(columns, int(line.size()));
    if (columns == 0)
        return;
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setCellSpacing(0);
    format.setCellPadding(1.5 * TablePixelsPerPoint);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setBottomMargin(4 * TablePixelsPerPoint);
    QTextTable* table = cursor.insertTable(int(info.size()), columns, format);
    for (int r = 0; r < info.size(); ++r) {
        const QStringList& line = info[r];
        // A line with fewer cells gives its last cell the rest of the line.
        if (line.size() < columns && !line.isEmpty())
            table->mergeCells(r, int(line.size()) - 1, 1, columns - int(line.size()) + 1);
        for (int c = 0; c < line.size(); ++c) {
            QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
            cell.setBlockFormat(BlockFormat(Qt::AlignLeft));
            cell.insertText(line[c], CharFormat(BodyPoints));
        }
    }
    cursor.movePosition(QTextCursor::End);
}

void InsertTable(QTextCursor& cursor, const TPrintDocument& document)
{
    const int columns = int(document.columns.size());
    if (columns == 0)
        return;
    const int rows = 1 + int(document.rows.size()) + (document.totalRow.isEmpty() ? 0 : 1);

    QTextTableFormat format;
    format.setBorder(RulePoints * TablePixelsPerPoint);
    format.setBorderBrush(Qt::black);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // Separate cell borders without spacing read as one rule; collapsed borders would cost a walk
    // over the whole table for every page painted.
    format.setBorderCollapse(false);
    format.setCellSpacing(0);
    format.setCellPadding(CellPaddingPoints * TablePixelsPerPoint);
    format.setHeaderRowCount(1);   // repeated at the top of every page the table runs over
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    double total = 0;
    for (const TPrintColumn& column : document.columns)
        total += std::max(column.width, 0.01);
    QList<QTextLength> widths;
    for (const TPrintColumn& column : document.columns)
        widths << QTextLength(QTextLength::PercentageLength, 100.0 * std::max(column.width, 0.01) / total);
    format.setColumnWidthConstraints(widths);
    format.setBottomMargin(4 * TablePixelsPerPoint);

    QTextTable* table = cursor.insertTable(rows, columns, format);
    QTextCharFormat headerShade;
    headerShade.setBackground(QColor(0xe8, 0xe8, 0xe8));
    auto fill = [&](int row, const QStringList& texts, bool bold, bool header) {
        for (int c = 0; c < columns; ++c) {
            QTextTableCell cell = table->cellAt(row, c);
            if (header)
                cell.setFormat(headerShade);
            QTextCursor at = cell.firstCursorPosition();
            const Qt::Alignment alignment =
                header ? Qt::AlignHCenter : (document.columns[c].right ? Qt::AlignRight : Qt::AlignLeft);
            at.setBlockFormat(BlockFormat(alignment));
            at.insertText(c < texts.size() ? texts[c] : QString(), CharFormat(document.tablePoints, bold));
        }
    };
    QStringList titles;
    for (const TPrintColumn& column : document.columns)
        titles << column.title;
    fill(0, titles, true, true);
    for (int r = 0; r < document.rows.size(); ++r)
        fill(r + 1, document.rows[r], false, false);
    if (!document.totalRow.isEmpty())
        fill(rows - 1, document.totalRow, true, false);
    cursor.movePosition(QTextCursor::End);
}
}

QPageLayout PageLayoutOf(const TPrintDocument& document)
{
    return QPageLayout(QPageSize(QPageSize::A4), document.orientation,
                       QMarginsF(PageMarginMm, PageMarginMm, PageMarginMm, PageMarginMm), QPageLayout::Millimeter);
}

QString PageText(int page, int pages) { return QStringLiteral("第%1页/共%2页").arg(page).arg(pages); }

double BodyWidthPoints(QPageLayout::Orientation orientation)
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const double width = orientation == QPageLayout::Landscape ? a4.height() : a4.width();
    return width - 2 * PageMarginMm * 72.0 / 25.4;
}

QList<double> NaturalWidths(const TPrintDocument& document, int sampleRows, double maxWidth)
{
    // Measured on an image of 720 dots per inch, ten dots a point: as fine as print, where a
    // coarse measure's rounding would leave a text a little short of its cell.
    constexpr double dotsPerPoint = 10;
    QImage measure(1, 1, QImage::Format_RGB32);
    measure.setDotsPerMeterX(qRound(72 * dotsPerPoint / 0.0254));
    measure.setDotsPerMeterY(qRound(72 * dotsPerPoint / 0.0254));
    const QFontMetricsF plain(DocumentFont(document.tablePoints), &measure);
    QFont boldFont = DocumentFont(document.tablePoints);
    boldFont.setBold(true);
    const QFontMetricsF bold(boldFont, &measure);
    const double padding = 2 * CellPaddingPoints + 2 * RulePoints + 2;
    QList<double> widths;
    for (int c = 0; c < document.columns.size(); ++c) {
        double width = bold.horizontalAdvance(document.columns[c].title);
        const int rows = std::min(sampleRows, int(document.rows.size()));
        for (int r = 0; r < rows && width < maxWidth * dotsPerPoint; ++r) {
            const QStringList& row = document.rows[r];
            if (c < row.size())
                width = std::max(width, plain.horizontalAdvance(row[c]));
        }
        widths << std::min(width / dotsPerPoint * 1.02 + padding, maxWidth);
    }
    return widths;
}

void Compose(const TPrintDocument& document, QPagedPaintDevice* device, QTextDocument* text)
{
    const double pt = device->logicalDpiY() / 72.0;   // device pixels per point
    text->clear();
    text->documentLayout()->setPaintDevice(device);
    text->setDocumentMargin(0);
    text->setDefaultFont(DocumentFont(BodyPoints));
    text->setPageSize(QSizeF(device->width(), device->height() - FootHeight(pt)));

    QTextCursor cursor(text);
    // One edit block: the document is laid out once, at its end, not after every cell.
    cursor.beginEditBlock();
    bool first = true;
    auto paragraph = [&](const QString& line, const QTextBlockFormat& block, const QTextCharFormat& chars) {
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.setBlockFormat(block);
        cursor.setCharFormat(chars);
        cursor.insertText(line, chars);
    };
    if (!document.letterhead.isEmpty())
        paragraph(document.letterhead, BlockFormat(Qt::AlignHCenter, 0, 4 * pt), CharFormat(LetterheadPoints));
    if (!document.title.isEmpty())
        paragraph(document.title, BlockFormat(Qt::AlignHCenter, 0, 8 * pt), CharFormat(TitlePoints, true));
    if (!first)
        cursor.insertBlock();
    InsertInfo(cursor, document.info);
    InsertTable(cursor, document);
    for (const QString& note : document.notes) {
        cursor.insertBlock(BlockFormat(Qt::AlignLeft, 2 * pt), CharFormat(BodyPoints));
        cursor.insertText(note, CharFormat(BodyPoints));
    }
    cursor.endEditBlock();
}

int Render(const TPrintDocument& document, QPagedPaintDevice* device)
{
    QTextDocument text;
    Compose(document, device, &text);
    const double pt = device->logicalDpiY() / 72.0;
    const double width = device->width();
    const double pageHeight = text.pageSize().height();
    const int pages = std::max(1, text.pageCount());

    QPainter painter;
    if (!painter.begin(device))
        return 0;
    const QFont foot = DocumentFont(FootPoints);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device->newPage();
        painter.save();
        const QRectF view(0, page * pageHeight, width, pageHeight);
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        text.documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(foot);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, pageHeight, width, FootHeight(pt)), Qt::AlignHCenter | Qt::AlignBottom,
                         PageText(page + 1, pages));
    }
    painter.end();
    return pages;
}
}

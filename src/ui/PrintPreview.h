#pragma once
// The print preview of a document (objectName PrintPreview): the pages as they will be printed,
// with 打印 (the system's print dialog, then the printer), 导出PDF (a PDF file chosen in the save
// dialog), the pages one by one, zoom and 关闭. A long document goes to the printer or the file
// behind a bar with 取消.
//
// The preview, the printer and the PDF file paint the same laid-out pages (TPageLayouter). A long
// document is laid out a slice at a time while the preview already shows its first page, with a
// progress bar and 取消 (which closes the preview); 打印 and 导出PDF wait for the whole layout.
#include "files/PrintDocument.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QHBoxLayout;
class QPrinter;
class QProgressBar;
class QScrollArea;
class QTimer;
class QToolButton;

namespace print {

class TPageView;

class TPrintPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintPreviewForm(const TPrintDocument& document, QWidget* parent = nullptr);
    ~TPrintPreviewForm() override;

    void PrintClick();   // 打印
    void PdfClick();     // 导出PDF

    // Replaces the document (an input of the preview changed it) and lays it out anew.
    void SetDocument(const TPrintDocument& document);
    const TPrintDocument& Document() const { return document; }
    // Puts widget into the tool bar, before 关闭 (the inputs of a document, such as a date).
    void AddToBar(QWidget* widget);

    QPrinter* Printer() const { return printer.get(); }
    // The pages laid out so far (all of them once LayoutDone).
    int PageCount() const;
    bool LayoutDone() const;
    // Lays out the rest at once.
    void FinishLayout();
    // The page shown, from 1.
    int CurrentPage() const { return current + 1; }
    void ShowPage(int page);

private:
    void StartLayout();
    void LayoutSlice();
    void UpdateBar();

    TPrintDocument document;
    std::unique_ptr<TPageLayouter> layout;
    std::unique_ptr<QPrinter> printer;
    TPageView* view;
    QScrollArea* scroll;
    QLabel* pageLabel;
    QProgressBar* progress;
    QToolButton* cancel;
    QToolButton* printButton;
    QToolButton* pdfButton;
    QHBoxLayout* bar;
    QTimer* slices;
    int current = 0;
};

// Shows the preview of document modally.
void ShowPrintPreview(QWidget* parent, const TPrintDocument& document);

// 导出PDF: the save dialog (filter "PDF 文件 (*.pdf)", the document's file name), ".pdf" added to a
// name without extension (asking before it replaces a file), then the file, written beside and put
// in place when complete. A file that cannot be written is told in the error box. Returns the path
// written, empty when cancelled or failed. layout, when given, is the document laid out already.
QString ExportPdf(QWidget* parent, const TPrintDocument& document, const TPageLayouter* layout = nullptr);

// Writes document (laid out as layout, when given) to path as PDF through a temporary file that
// replaces path only when complete. Returns the pages written, 0 with error set when the file
// could not be written, -1 (nothing written) when progress stopped it.
int WritePdf(const QString& path, const TPrintDocument& document, QString* error = nullptr,
             const TPageLayouter* layout = nullptr, const std::function<bool(int page)>& progress = {});

// From this many pages on, printing and 导出PDF show a bar (PageProgress) with 取消.
constexpr int PageProgressFrom = 20;

// A file name made of text: characters that cannot stand in a file name become "_".
QString SafeFileName(const QString& text, const QString& fallback);
}

#pragma once
// The print preview of a document (objectName PrintPreview): the pages as they will be printed,
// with 打印 (the system's print dialog, then the printer), 导出PDF (a PDF file chosen in the save
// dialog), zoom and 关闭.
#include "files/PrintDocument.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QToolButton;

namespace print {

class TPrintPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintPreviewForm(const TPrintDocument& document, QWidget* parent = nullptr);
    ~TPrintPreviewForm() override;

    void PrintClick();   // 打印
    void PdfClick();     // 导出PDF

    QPrintPreviewWidget* Preview() const { return preview; }
    QPrinter* Printer() const { return printer.get(); }
    int PageCount() const;

private:
    void ShowPage();

    TPrintDocument document;
    std::unique_ptr<QPrinter> printer;
    QPrintPreviewWidget* preview;
    QLabel* pageLabel;
};

// Shows the preview of document modally.
void ShowPrintPreview(QWidget* parent, const TPrintDocument& document);

// 导出PDF: the save dialog (filter "PDF 文件 (*.pdf)", the document's file name), ".pdf" added to a
// name without extension (asking before it replaces a file), then the file, written beside and put
// in place when complete. A file that cannot be written is told in the error box. Returns the path
// written, empty when cancelled or failed.
QString ExportPdf(QWidget* parent, const TPrintDocument& document);

// Writes document to path as PDF through a temporary file that replaces path only when complete.
// Returns the pages written, 0 with error set when the file could not be written.
int WritePdf(const QString& path, const TPrintDocument& document, QString* error = nullptr);

// A file name made of text: characters that cannot stand in a file name become "_".
QString SafeFileName(const QString& text, const QString& fallback);
}

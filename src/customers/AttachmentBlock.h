#pragma once
// The documents of a customer, an order or a visit, as one block that the customer's overview,
// the order editor and the visit editor each place (see AttachmentStore for the storage): the grid
// AttachmentGrid (文件名|大小|上传人|上传时间) and the buttons 添加 (several files; files dropped
// on the grid do the same), 打开 (a private temporary copy opened with the desktop's program),
// 另存为 and 删除 (asked first).
#include "customers/AttachmentStore.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
class TQueryModel;

class TAttachmentBlock : public QWidget {
    Q_OBJECT
public:
    // caption, when given, frames the block (in an editor among other inputs), whose grid then
    // is at most EditorGridHeight high; an editor grows by EditorHeight for it.
    explicit TAttachmentBlock(QWidget* parent = nullptr, const QString& caption = {});
    static constexpr int EditorGridHeight = 130;
    static constexpr int EditorHeight = 210;

    // Shows owner's documents and offers the buttons.
    void SetOwner(const attachments::TOwner& owner);
    // No record to keep documents with yet (a new order or visit): an empty grid, the buttons
    // off, and hint beside them.
    void SetUnavailable(const QString& hint);
    const attachments::TOwner& Owner() const { return owner; }
    // Reads the list again (raises DbError).
    void Reload();

    // The buttons' work.
    void AddClick();
    void OpenClick();
    void SaveClick();
    void DeleteClick();
    // Adds the files at paths: each refused file is named with its reason in one box, the others
    // are stored, each whole or not at all.
    void AddFiles(const QStringList& paths);

    QTableView* Grid() const { return grid; }
    // Tab comes to the block's grid and buttons right after previous (an editor's last input),
    // before what followed it (the editor's own buttons).
    void TabAfter(QWidget* previous);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The key of the current row, 0 when no row is current.
    qlonglong CurrentID() const;
    QString CurrentName() const;
    void EnableButtons();

    attachments::TOwner owner;
    bool available = false;
    TQueryModel* model;
    QTableView* grid;
    QPushButton* add;
    QPushButton* open;
    QPushButton* save;
    QPushButton* remove;
    QLabel* hint;
};

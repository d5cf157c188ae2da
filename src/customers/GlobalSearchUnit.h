#pragma once
#include "ui/HostedScreen.h"

class QLabel;
class QTableView;
class TQueryModel;

// Who is it: the customers and contacts within the user's data scope that a text finds, as a
// Chinese user types it (a name or part of it, its pinyin initials or full pinyin, traditional
// characters, the last digits of a telephone). The main window's search box (GlobalSearch) opens
// it; the grid ResultGrid shows 类别|名称|客户|电话|负责人, and a double-click (or Enter) on a row
// opens the customer's overview or the contact.
class TGlobalSearchForm : public THostedScreen {
    Q_OBJECT
public:
    explicit TGlobalSearchForm(QWidget* parent = nullptr);

    // Finds text and shows what it found (an empty text shows nothing).
    void Search(const QString& text);
    QString SearchedText() const { return searched; }
    QTableView* ResultGrid() const { return grid; }

protected:
    void FormShow() override;

private:
    void OpenRow();

    QString searched;
    QLabel* caption;
    QTableView* grid;
    TQueryModel* model;
};

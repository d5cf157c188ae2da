#pragma once
#include "ui/EditorDialog.h"

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The recipient picker (caption "选择收件人"): searches all contacts by customer or contact
// name, appends the results to its pick table with a check box each, and hands the ticked
// contacts' addresses back joined with ";".
class TgetReadMailForm : public TEditorDialog {
    Q_OBJECT
public:
    explicit TgetReadMailForm(QWidget* parent = nullptr);

    // Opens a fresh picker; true with *addresses set when "确定" was pressed.
    static bool Pick(QWidget* opener, QString* addresses);

    void SearchClick();   // 查找
    void ChooseClick();   // 确定
    void CloseClick();   // 关闭
    void SearchContacts(const QString& text);

    // The pick table: ck (check box), CusName, PersonName, eMail.
    QStandardItemModel* Table() const { return getds; }
    // The addresses of the ticked rows that have one, without repeats, joined with ";".
    QString ChosenAddresses() const;

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ToggleRow(int row);

    QLineEdit* txtFind;
    QPushButton* bsSkinButton3;
    QTableView* DBGridEh1;
    QStandardItemModel* getds;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
    QString result;
};

#pragma once
#include "customers/getCustomerUnit.h"
#include "sales/OrderChange.h"
#include "ui/EditorDialog.h"

#include <optional>

class QComboBox;
class TDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TAttachmentBlock;

// The order editor (caption "订单信息"): a header and up to ten product lines. In "add" mode it
// stores one order after another for the same customer; in "see" mode it shows the stored order
// RecordID (hb_OrderInfo.ID) read-only; in "edit" mode it changes that order (its number and
// customer stay; see order::StoreOrderChange) and closes once the change is stored.
class TOrderForm : public TEditorDialog, public ICustomerReceiver {
    Q_OBJECT
public:
    explicit TOrderForm(QWidget* parent = nullptr);

    // Grid geometry: row 0 holds the titles, column 0 the line numbers 1 to 10.
    static constexpr int LineCount = 10;
    static constexpr int ColumnCount = 10;
    enum Column { ColNo, ColProduct, ColColors, ColModel, ColPrice, ColQty, ColUnits, ColAmount, ColWarnDate, ColMemo };
    enum class EditorType { Plain, ProductList, Date };

    QString CusId;   // the chosen customer's ID as text

    void ReceiveCustomer(int pickPurpose, const QString& id, const QString& customer) override;

    void NumberRows();
    void ShowRecord();
    void ClearRecord();
    void SaveRecord();
    void SaveChange();   // "edit" mode's 保存
    void btnSaveClick();
    void btnCloseClick();
    void PickCustomerClick();

    // The grid's editor for a cell about to be edited, the reaction to a changed cell and to the
    // cell cursor leaving a cell.
    EditorType OrderInfoGetEditorType(int col) const;
    void OrderInfoCellsChanged(int row, int col);
    void OrderInfoCellChanging(int oldRow, int oldCol);

    QString CellText(int row, int col) const;
    void SetCellText(int row, int col, const QString& text);

    // What storing a new order came to.
    enum class StoreOutcome { Saved, NumberExists };
    // Stores a new order as one unit: header holds the values of HeaderColumns(), each line those
    // of LineColumns() (the order's number is taken from the header). What 保存 does after reading
    // the inputs; it needs no window, so any thread with a connection of its own can run it. Any
    // other failure (a customer deleted meanwhile among them) is raised as DbError, nothing stored.
    static StoreOutcome StoreNewOrder(const QVariantList& header, const QList<QVariantList>& lines);
    static const QStringList& HeaderColumns();
    static const QStringList& LineColumns();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CheckLines();
    // The filled lines' values in LineColumns() order (after CheckLines).
    QList<QVariantList> EnteredLines() const;
    // Lines may be typed: "add" and "edit" modes.
    bool LinesEditable() const;
    // Amount of one line from its price and quantity (nothing while either is empty), then the
    // total when withTotal; false after naming a price or quantity that is not a number.
    bool ComputeLine(int row, bool withTotal);
    bool ComputeTotal();
    // Every line's amount and the total, as 保存 needs them.
    bool RecomputeLines();
    void Complain(const QString& message, const QString& text);

    QLineEdit* OrderID;
    QComboBox* OrderType;
    QLineEdit* CusName;
    QToolButton* bsSkinSpeedButton1;
    QComboBox* PayType;
    QComboBox* OrderState;
    TDateEdit* TumoverDate;
    QLineEdit* htMoney;
    QLineEdit* yfMoney;
    QTableWidget* OrderInfo;
    QPushButton* btnSave;
    QPushButton* btnClose;
    bool filling = false;   // the program writes cells; no product lookup meanwhile
    QString lastComplaint;  // the fault named last, so that one commit does not name it twice
    TAttachmentBlock* Attachments;   // the stored order's documents
    std::optional<order::TStoredOrder> stored;   // the order as shown in "see" and "edit" modes
};

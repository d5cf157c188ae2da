#pragma once
#include "ui/EditorDialog.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDateEdit;
class TTimeEdit;

// The day schedule editor (caption "日程安排"): enters items one after another, or changes the item
// the list had selected.
class TDayWorkForm : public TEditorDialog {
    Q_OBJECT
public:
    explicit TDayWorkForm(QWidget* parent = nullptr);

    void SaveClick();   // 保存
    void CloseClick();   // 关闭

protected:
    void FormShow() override;

private:
    void ShowRecord();
    void SaveRecord() override;
    void EditRecord() override;
    void ClearRecord();
    static QStringList ItemColumns();
    QVariantList ItemValues() const;

    QComboBox* State;
    QLineEdit* Title;
    QPlainTextEdit* Memo1;
    TDateEdit* PlantDate;
    TTimeEdit* PlantTime;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
};

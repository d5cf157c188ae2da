#pragma once
// 公司信息 (CompanyForm): the selling company's own details, printed as the letterhead of its order
// confirmations and quotations. Every user may look at them; only the administrator changes them.
// The company's name is the root department's: saving a new name renames that department (and
// the copy its users carry) in the same transaction.
#include "data/CompanyDetails.h"
#include "ui/EditorDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TCompanyForm : public TEditorDialog {
    Q_OBJECT
public:
    explicit TCompanyForm(QWidget* parent = nullptr);

    void SaveClick();        // btnSave
    void ChooseLogoClick();  // LogoButton: a picture file, scaled and stored as PNG
    void ClearLogoClick();   // LogoClear
    void CloseClick();       // btnClose

    // The picture file at path as the logo's PNG bytes: scaled down to LogoBox at most; empty with
    // *problem set (one sentence) when it cannot be read or is still too large.
    static QByteArray LogoFromFile(const QString& path, QString* problem);
    static constexpr int LogoWidth = 600, LogoHeight = 200;

protected:
    void FormShow() override;

private:
    void LoadDetails();
    void ShowLogo();
    company::TCompanyInfo Typed() const;

    QLineEdit* CompanyName;
    QLineEdit* Address;
    QLineEdit* Phone;
    QLineEdit* Fax;
    QLineEdit* TaxNumber;
    QLineEdit* BankAccount;
    QLineEdit* Website;
    QLabel* Logo;
    QPushButton* LogoButton;
    QPushButton* LogoClear;
    QPushButton* btnSave;
    QPushButton* btnClose;
    QLabel* ReadOnlyNote;

    QByteArray logo;
    company::TCompanyRows rows;
    QStringList savedValues;
};

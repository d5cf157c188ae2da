#pragma once
#include "ui/HostedScreen.h"

#include <optional>

class QComboBox;
class QPushButton;
class QTableView;
class TQueryModel;

// Hands one user's customers, with their contacts, over to another user: all customers of the
// user in OldPerson to the user in NewPerson, or the customer selected in the grid to the user in
// NewPerson1.
class TChangeWorkForm : public THostedScreen {
    Q_OBJECT
public:
    explicit TChangeWorkForm(QWidget* parent = nullptr);

    void LoadCustomers();      // 查询
    void TransferAll();        // 全部移交
    void TransferSelected();   // 移交

protected:
    void FormShow() override;

private:
    struct User {
        qlonglong id;
        QString name;
    };
    // The user named in box: the item chosen or typed, within the box's own list. Shows
    // missingMessage (or the message on a name several users share) and gives nothing otherwise.
    std::optional<User> ChosenUser(const QComboBox* box, const QString& missingMessage) const;
    // Writes the new owner into the customers and the contacts that the two conditions (each with
    // the one value key) select, as one unit.
    bool HandOver(const User& to, const QString& customerWhere, const QString& contactWhere, const QVariant& key,
                  bool customerMustExist);

    QComboBox* OldPerson;
    QComboBox* NewPerson;
    QComboBox* NewPerson1;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
    QPushButton* bsSkinButton3;
    QTableView* bsSkinDBGrid1;
    TQueryModel* xxQuery;
};

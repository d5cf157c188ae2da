/*
 * The contact editor dialog, built on TEditorDialog: the constructor creates the inputs and lays
 * them out two to a grid row, and FormShow loads the stored row only in edit mode. The customer is
 * chosen through TgetCustomerForm, which hands its choice back through ReceiveCustomer; that call
 * sets CustomerID and the read-only customer name. StoredColumns and StoredValues go through the
 * same list, so values line up with columns. SaveRecord (add) and EditRecord (change) each write
 * inside one transaction that first holds the customer row. After an add the dialog stays open
 * with the text fields cleared, and after a change it closes.
 */
#include "customers/CusPersonUnit.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/dmUnit.h"
#include "customers/CustomerInfoUnit.h"
#include "ui/FormParts.h"
#include "ui/Dialogs.h"
#include "ui/DateInput.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

TCusPersonForm::TCusPersonForm(QWidget* parent) : TEditorDialog(parent)
{
    using namespace ui;
    setObjectName("CusPersonForm");
    HistoryTable = "hb_CustomerPerson";
    setWindowTitle("联系人信息");
    PersonName = Text(this, "PersonName");
    Birthday = new TDateInput(this, "Birthday");
    Birthday->SetYearsBack(BirthdayYearsBack);
    CusName = Text(this, "CusName");
    // The customer name can't be typed: it comes only from ReceiveCustomer or from a loaded
    // record, so it always goes with CustomerID.
    CusName->setReadOnly(true);
    bsSkinSpeedButton1 = new QToolButton(this);
    bsSkinSpeedButton1->setObjectName("bsSkinSpeedButton1");
    bsSkinSpeedButton1->setText("...");
    CusDept = Text(this, "CusDept");
    Sex = Choice(this, "Sex", {"男", "女"});
    JG = Text(this, "JG");
    JSR = Text(this, "JSR");
    XQ = Choice(this, "XQ", {"个人需求", "企业需求"});
    JSRGX = Text(this, "JSRGX");
    ZW = Text(this, "ZW");
    MovePhone = Text(this, "MovePhone");
    Phone = Text(this, "Phone");
    eMail = Text(this, "eMail");
    QQ = Text(this, "QQ");
    MSN = Text(this, "MSN");
    Address = Text(this, "Address");
    PersonLike = Text(this, "PersonLike");
    Likes = Choice(this, "Likes", {"是", "否", "很少学习"});
    LW = Text(this, "LW");
    StuentMemo = Text(this, "StuentMemo");
    LikeClass = Text(this, "LikeClass");
    TD = Choice(this, "TD", {"认同", "不认同", "未表态"});
    Memo1 = Memo(this, "Memo1");
    // Defaults for a new contact; in edit mode ShowRecord overwrites them with the stored texts.
    Sex->setCurrentText("男");
    XQ->setCurrentText("企业需求");
    Likes->setCurrentText("是");
    TD->setCurrentText("认同");
    bsSkinButton1 = Button(this, "bsSkinButton1", "保存");
    bsSkinButton2 = Button(this, "bsSkinButton2", "关闭");

    auto* grid = new QGridLayout;
    // Each grid row holds two fields, in columns 0 and 1. Only the second call of a pair uses r++,
    // so r moves on after both.
    int r = 0;
    Row(grid, r, 0, "联系人：", PersonName);
    Row(grid, r++, 1, "出生日期：", Birthday);
    // The customer name and its "..." picker span two columns on a row of their own.
    Row(grid, r++, 0, "客户名称：", PickerRow(this, CusName, bsSkinSpeedButton1), false, 2);
    Row(grid, r, 0, "部门：", CusDept);
    Row(grid, r++, 1, "性别：", Sex);
    Row(grid, r, 0, "籍贯：", JG);
    Row(grid, r++, 1, "介绍人：", JSR);
    Row(grid, r, 0, "需求：", XQ);
    Row(grid, r++, 1, "介绍人关系：", JSRGX);
    Row(grid, r, 0, "职位称呼：", ZW);
    Row(grid, r++, 1, "手机：", MovePhone);
    Row(grid, r, 0, "电话：", Phone);
    Row(grid, r++, 1, "邮箱：", eMail);
    Row(grid, r, 0, "QQ：", QQ);
    Row(grid, r++, 1, "MSN：", MSN);
    Row(grid, r, 0, "地址：", Address);
    Row(grid, r++, 1, "爱好：", PersonLike);
    Row(grid, r, 0, "爱学习：", Likes);
    Row(grid, r++, 1, "礼物：", LW);
    Row(grid, r, 0, "上过的课：", StuentMemo);
    Row(grid, r++, 1, "感兴趣的课：", LikeClass);
    Row(grid, r++, 0, "态度：", TD);
    Row(grid, r++, 0, "详细介绍：", Memo1, false, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* buttons = ui::ButtonRow({bsSkinButton1, bsSkinButton2});
    layout->addLayout(buttons);

    connect(bsSkinButton1, &QPushButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, ui::guarded([this] { PickCustomerClick(); }));
}

QStringList TCusPersonForm::StoredColumns()
{
    // The order here sets the order of StoredValues, which walks this same list.
    return {"PersonName", "Birthday",   "CusID",    "CusName", "CusDept",  "Sex",    "ZW",     "MovePhone",
            "Phone",      "eMail",      "QQ",       "MSN",     "Address",  "PersonLike", "Memo1", "UserID",
            "UserName",   "Date1",      "DeptID",   "DeptName", "JG",      "JSR",    "JSRGX",  "Likes",
            "TD",         "StudentMemo", "LikeClass", "XQ",     "LW"};
}

QWidget* TCusPersonForm::Input(const QString& column) const
{
    // The column named StudentMemo is shown by the StuentMemo input.
    const std::pair<const char*, QWidget*> inputs[] = {
        {"PersonName", PersonName}, {"CusName", CusName},   {"CusDept", CusDept},       {"Sex", Sex},
        {"ZW", ZW},                 {"MovePhone", MovePhone}, {"Phone", Phone},         {"eMail", eMail},
        {"QQ", QQ},                 {"MSN", MSN},           {"Address", Address},       {"PersonLike", PersonLike},
        {"Memo1", Memo1},           {"JG", JG},             {"JSR", JSR},               {"JSRGX", JSRGX},
        {"Likes", Likes},           {"TD", TD},             {"StudentMemo", StuentMemo}, {"LikeClass", LikeClass},
        {"XQ", XQ},                 {"LW", LW}};
    for (const auto& [name, input] : inputs)
        if (column == QLatin1String(name))
            return input;
    // A column with no input of its own (Birthday, CusID, the user, department and date columns)
    // gives nullptr. StoredValues handles those columns before it ever calls Input.
    return nullptr;
}

void TCusPersonForm::FormShow()
{
    // Add mode shows the defaults set in the constructor and loads nothing.
    if (EditMode == QStringLiteral("edit"))
        ShowRecord();
}

void TCusPersonForm::ShowRecord()
{
    // The loaded record is kept so that EditRecord can pass it to UpdateLoaded.
    Loaded = dm().LoadRow("hb_CustomerPerson", RecordID);
    const QSqlRecord& q = Loaded;
    Birthday->SetDate(ui::StoredDate(q.value("Birthday")));
    // A Null CusID becomes an empty CustomerID, so saving without choosing a customer stores Null
    // again.
    CustomerID = q.value("CusID").isNull() ? QString() : q.value("CusID").toString();
    for (const char* column : {"CusName", "CusDept", "Sex", "ZW", "MovePhone", "Phone", "eMail", "QQ", "MSN",
                               "Address", "PersonLike", "Memo1", "JG", "JSR", "JSRGX", "Likes", "TD", "StudentMemo",
                               "LikeClass", "XQ", "LW"})
        SetInputText(Input(column), q.value(column).toString());
    PersonName->setText(q.value("PersonName").toString());
}

// The pick purpose is ignored, because this dialog picks only one thing.
void TCusPersonForm::ReceiveCustomer(int, const QString& id, const QString& customer)
{
    CustomerID = id;
    CusName->setText(customer);
}

void TCusPersonForm::PickCustomerClick() { TgetCustomerForm::Pick(this, 0, this); }

void TCusPersonForm::SaveClick()
{
    // SaveByMode runs only when CheckRequired returns true, so both the contact and the customer
    // name must be filled.
    if (CheckRequired({{PersonName->text(), "联系人不能为空！"}, {CusName->text(), "客户名称不能为空！"}}))
        SaveByMode();
}

void TCusPersonForm::CloseClick() { reject(); }

QVariantList TCusPersonForm::StoredValues() const
{
    QVariantList values;
    for (const QString& column : StoredColumns()) {
        // Columns without an input are filled here. The birthday is Null when it is empty, CusID
        // is Null without a customer, and the user and department come from CurrentUser. Date1 is
        // today's date, so it is set again on every change as well as on add.
        if (column == QLatin1String("Birthday"))
            values << Birthday->StoredValue();
        else if (column == QLatin1String("CusID"))
            values << (CustomerID.isEmpty() ? QVariant() : QVariant(CustomerID.toLongLong()));
        else if (column == QLatin1String("UserID"))
            values << CurrentUser.UserID.toLongLong();
        else if (column == QLatin1String("UserName"))
            values << CurrentUser.UserName;
        else if (column == QLatin1String("Date1"))
            values << ui::DateText(Clock::today());
        else if (column == QLatin1String("DeptID"))
            values << CurrentUser.DeptID.toLongLong();
        else if (column == QLatin1String("DeptName"))
            values << CurrentUser.DeptName;
        else
            values << InputText(Input(column));
    }
    return values;
}

void TCusPersonForm::SaveRecord()
{
    // ui::Stored shows the success text or the failure text and returns whether the work finished.
    const bool saved = ui::Stored(
        [this] {
            TTransaction transaction;
            HoldCustomer();
            dm().InsertRow("hb_CustomerPerson", StoredColumns(), StoredValues());
            // Commit comes last, after the customer is held and the row is inserted.
            transaction.commit();
        },
        "记录保存成功！", "无法保存记录");
    if (saved)
        ClearRecord();
}

void TCusPersonForm::HoldCustomer()
{
    // A contact never belongs to a customer another user deleted meanwhile.
    if (!CustomerID.isEmpty())
        dm().HoldRows("hb_CustomerInfo", "ID", CustomerID.toLongLong(), "此客户已被其他用户删除，联系人没有保存！");
}

void TCusPersonForm::ClearRecord()
{
    // The customer, department, birthday and choice fields stay as they are, so several contacts
    // of one customer can be entered one after another.
    for (QLineEdit* e : {PersonName, ZW, MovePhone, Phone, eMail, QQ, MSN, Address, PersonLike, JG, JSR, JSRGX,
                         StuentMemo, LikeClass, LW})
        e->clear();
    Memo1->clear();
}

void TCusPersonForm::EditRecord()
{
    const bool saved = ui::Stored(
        [this] {
            TTransaction transaction;
            HoldCustomer();
            dm().UpdateLoaded("hb_CustomerPerson", StoredColumns(), StoredValues(), Loaded);
            transaction.commit();
        },
        "记录修改成功！", "无法修改记录");
    if (saved)
        accept();
}

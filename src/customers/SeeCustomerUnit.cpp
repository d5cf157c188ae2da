/*
 * Shows one customer read-only in a dialog with tabs: details, contacts, visits, orders, a
 * timeline and attachments. The constructor only builds the pages. FormShow then loads every tab
 * for RecordID, so the caller must set RecordID before the dialog opens, as the pool screen does.
 * Each load runs its own query keyed by the customer id and fits its grid's columns to the result.
 */
#include "customers/SeeCustomerUnit.h"

#include "customers/CustomerTimeline.h"
#include "customers/AttachmentBlock.h"

#include "data/CustomerFields.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "ui/FormParts.h"
#include "ui/QueryModel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The grid becomes the only widget of a new layout set on the page, so the page must not already
// have a layout.
QTableView* MakeGrid(QWidget* page, const QString& name, TQueryModel* model)
{
    auto* grid = new QTableView(page);
    grid->setObjectName(name);
    ui::SetupGrid(grid);
    grid->setModel(model);
    grid->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(grid);
    return grid;
}

// Pages are added in call order, so the order of the calls below sets the order of the tabs.
QWidget* MakePage(QTabWidget* tabs, const QString& name, const QString& caption)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(name);
    tabs->addTab(page, caption);
    return page;
}
}

TSeeCustomerForm::TSeeCustomerForm(QWidget* parent)
    : TEditorDialog(parent), bsSkinPageControl1(new QTabWidget(this)), PersonQuery(new TQueryModel(this)),
      VisitQuery(new TQueryModel(this)), OrderQuery(new TQueryModel(this))
{
    setObjectName("SeeCustomerForm");
    setWindowTitle("客户信息");
    resize(760, 620);
    bsSkinPageControl1->setObjectName("bsSkinPageControl1");

    QWidget* details = MakePage(bsSkinPageControl1, "bsSkinTabSheet1", "客户信息");
    auto* grid = new QGridLayout(details);
    // The fields are those marked for viewing, laid out on the details page's grid layout.
    in.Build(details, grid, TFieldUse::View);
    // The details only show the stored texts: the choice boxes have no lists and nothing is saved.
    in.SetReadOnly();
    bsSkinDBGrid1 = MakeGrid(MakePage(bsSkinPageControl1, "bsSkinTabSheet2", "联系人信息"), "bsSkinDBGrid1", PersonQuery);
    bsSkinDBGrid2 = MakeGrid(MakePage(bsSkinPageControl1, "bsSkinTabSheet3", "拜访记录"), "bsSkinDBGrid2", VisitQuery);
    bsSkinDBGrid3 = MakeGrid(MakePage(bsSkinPageControl1, "bsSkinTabSheet4", "订单情况"), "bsSkinDBGrid3", OrderQuery);
    // No member keeps the timeline; FormShow finds it again with findChild.
    new TTimelineTab(bsSkinPageControl1);   // the customer's story, newest first
    // The customer's documents (its orders' and visits' included).
    QWidget* attachmentPage = MakePage(bsSkinPageControl1, "AttachmentSheet", "附件");
    Attachments = new TAttachmentBlock(attachmentPage);
    (new QVBoxLayout(attachmentPage))->addWidget(Attachments);
    bsSkinPageControl1->setCurrentIndex(0);

    // A way out besides Esc.
    QPushButton* btnClose = ui::Button(this, "btnClose", "关闭");
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bsSkinPageControl1, 1);
    auto* buttons = ui::ButtonRow({btnClose});
    layout->addLayout(buttons);
}

void TSeeCustomerForm::FormShow()
{
    // CustomerID holds RecordID as text, and each query turns it back into a number.
    CustomerID = QString::number(RecordID);
    ShowRecord();
    LoadContacts();
    LoadVisits();
    LoadOrders();
    if (auto* timeline = findChild<TTimelineTab*>())
        timeline->Load(RecordID);
    Attachments->SetOwner({RecordID});
}

void TSeeCustomerForm::ShowRecord()
{
    QSqlQuery q = dm().Run(QStringLiteral("select * from %1 where ID=?").arg(CustomerFields().Table()), {CustomerID.toLongLong()});
    // An unknown id leaves the details blank, while the other tabs still load, with no rows.
    if (!q.next())
        return;
    // Each field is filled from the column of the same name in the select * result.
    for (const TField* field : in.Fields())
        in.Show(field->column, q.value(field->column));
}

void TSeeCustomerForm::LoadContacts()
{
    PersonQuery->SetTitles({"联系人", "出生日期", "性别", "所属部门", "手机", "电话", "邮箱"});
    // Contacts are listed newest first, with ID deciding among rows of the same date.
    PersonQuery->Open("select PersonName,Birthday,Sex,CusDept,MovePhone,Phone,eMail from hb_CustomerPerson"
                      " where CusID=? order by Date1 desc, ID desc",
                      {CustomerID.toLongLong()});
    ui::FitColumns(bsSkinDBGrid1);
}

void TSeeCustomerForm::LoadVisits()
{
    VisitQuery->SetTitles({"接待人", "拜访情况", "接触方式", "拜访日期", "沟通目标", "沟通内容易"});
    // The concatenation joins date and time with a space into one VisDate column. The sort names
    // the table's columns so it uses the stored date and time, not the joined alias.
    VisitQuery->Open("select VisPerson,VisState,VisType," + SqlDialect::Concat({"VisDate", "' '", "VisTime"}) +
                         " as VisDate,"
                     "GTMB as gtmb,GTNR as gtnr from hb_VisitInfo where CusID=? order by hb_VisitInfo.VisDate desc,"
                     " hb_VisitInfo.VisTime desc",
                     {CustomerID.toLongLong()});
    ui::FitColumns(bsSkinDBGrid2);
}

void TSeeCustomerForm::LoadOrders()
{
    OrderQuery->SetTitles({"订单来源", "支付方式", "促成日期", "合同总额"});
    // Orders are listed with the latest TumoverDate first.
    OrderQuery->Open("select OrderType,PayType,TumoverDate,htMoney from hb_OrderInfo where CusId=?"
                     " order by TumoverDate desc",
                     {CustomerID.toLongLong()});
    ui::FitColumns(bsSkinDBGrid3);
}

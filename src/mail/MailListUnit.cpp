/*
 * A read-only list of the hb_MailBody rows, ordered by day and then by ID, both descending, with
 * no count and a single close button. Each showing resets the filter to one that holds for every
 * row and reloads, so the whole log is read again every time.
 */
#include "mail/MailListUnit.h"

#include "ui/Dialogs.h"
#include "ui/FormParts.h"

#include <QLabel>

#include <QToolButton>

namespace {
TListConfig MailListConfig()
{
    TListConfig c;
    c.table = "hb_MailBody";
    // The time of sending beside its day.
    c.columns = {{"SendMail", "发件人邮箱"}, {"ReadMail", "收件人"},   {"MailTitle", "标题"}, {"MailBody", "内容"},
                 {"Date1", "发送日期"},      {"SendTime", "发送时间"}, {"SendFail", "备注"}};
    // Rows of the same day newest first as well.
    c.orderBy = {TOrderTerm::Desc("Date1"), TOrderTerm::Desc("ID")};
    // The format holds no text around the count, and the constructor hides the label in any case.
    c.countFormat = "%1";   // the screen shows no count
    return c;
}
}

TMailListForm::TMailListForm(QWidget* parent) : TListScreen(MailListConfig(), parent)
{
    setObjectName("MailListForm");
    CountLabel()->hide();
    QWidget* bar = ui::ToolBar(this);
    auto* close = ui::AddToolButton(bar, "bsSkinSpeedButton1", "关闭", QStyle::SP_DialogCloseButton);
    ui::EndToolBar(bar);
    SetBottomBar(bar);
    connect(close, &QToolButton::clicked, this, [this] { CloseClick(); });
}

void TMailListForm::FormShow() { LoadMails(); }

void TMailListForm::LoadMails()
{
    // "1=1" holds for every row; clearing the bound values keeps none from an earlier filter in
    // place.
    FilterText = "1=1";
    FilterParams.clear();
    RefreshList();
}

void TMailListForm::CloseClick() { close(); }

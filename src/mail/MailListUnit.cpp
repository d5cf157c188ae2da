#include "mail/MailListUnit.h"

#include "mail/sendMailUnit.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"

#include <QLabel>

#include <algorithm>
#include <QToolButton>

namespace {
TListConfig MailListConfig()
{
    TListConfig c;
    c.table = "hb_MailBody";
    c.columns = {{"SendMail", "发件人邮箱"}, {"ReadMail", "收件人"}, {"MailTitle", "标题"},
                 {"MailBody", "内容"},       {"Date1", "发送日期"},   {"SendFail", "备注"}};
    // Rows of the same day newest first as well.
    c.orderBy = {TOrderTerm::Desc("Date1"), TOrderTerm::Desc("ID")};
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
    // The time of sending beside its day, where the log keeps it.
    const bool timed = MailLogHasTime();
    const bool shown = std::any_of(config.columns.cbegin(), config.columns.cend(),
                                   [](const TGridColumn& c) { return c.field == QLatin1String("SendTime"); });
    if (timed && !shown) {
        for (qsizetype i = 0; i < config.columns.size(); ++i)
            if (config.columns[i].field == QLatin1String("Date1")) {
                config.columns.insert(i + 1, {"SendTime", "发送时间"});
                break;
            }
    } else if (!timed && shown) {
        config.columns.removeIf([](const TGridColumn& c) { return c.field == QLatin1String("SendTime"); });
    }
    FilterText = "1=1";
    FilterParams.clear();
    RefreshList();
}

void TMailListForm::CloseClick() { close(); }

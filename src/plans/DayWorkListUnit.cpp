/*
 * Lists the user's hb_DayWork items in five columns, newest ID first, and searches them by a part
 * of the subject or by one exact planned date. Each search path calls SetOwnRowsFilter before
 * appending its own " and ..." condition to FilterText, then refreshes the list.
 */
#include "plans/DayWorkListUnit.h"

#include "data/SqlDialect.h"
#include "plans/DayWorkUnit.h"
#include "ui/Dialogs.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
TListConfig DayWorkListConfig()
{
    TListConfig c;
    c.table = "hb_DayWork";
    c.columns = {{"Title", "主题"}, {"PlantDate", "安排日期"}, {"PlantTime", "安排时间"}, {"State", "紧急程度"}, {"Memo1", "内容"}};
    c.orderBy = {TOrderTerm::Desc("ID")};
    c.countFormat = "共有：%1条记录";
    return c;
}
}

TDayWorkListForm::TDayWorkListForm(QWidget* parent)
    : TPlanListScreen(DayWorkListConfig(), parent), TypeName(new QComboBox(this)), TypeText(new QLineEdit(this))
{
    setObjectName("DayWorkListForm");
    TypeName->setObjectName("TypeName");   // a drop-down list: choose only
    TypeName->addItems({"主题", "安排日期"});
    TypeName->setCurrentIndex(0);
    TypeText->setObjectName("TypeText");
    SetSearchPanel(TypeName, TypeText);
    // A date search shows the form it reads.
    connect(TypeName, &QComboBox::currentTextChanged, this, [this](const QString& type) {
        TypeText->setPlaceholderText(type == "安排日期" ? "2011-3-28" : QString());
    });
}

std::unique_ptr<TEditorDialog> TDayWorkListForm::NewEditor() { return std::make_unique<TDayWorkForm>(this); }

void TDayWorkListForm::SearchClick()
{
    const QString text = TypeText->text();
    // Subject search: the Contains condition is appended along with its own bound parameters.
    if (TypeName->currentText() == "主题") {
        SetOwnRowsFilter();
        const SqlDialect::Condition search = SqlDialect::Contains("hb_DayWork", {"Title"}, text);
        FilterText += " and " + search.sql;
        FilterParams << search.params;
    } else if (text.trimmed().isEmpty()) {
        SetOwnRowsFilter();
    } else {
        const std::optional<QDate> date = ui::ParseUserDate(text);
        // An unreadable date shows the format message and returns before the filter or list
        // changes, so the current rows stay shown.
        if (!date) {
            ui::ShowMessage("安排日期格式不正确，请按“2011-3-28”的格式输入！");
            return;
        }
        SetOwnRowsFilter();
        FilterText += " and PlantDate=?";
        // The date is bound in ui::DateText form, the same form TDayWorkForm::ItemValues stores in
        // PlantDate, so "2011-3-28" and "2011-03-28" both match the stored day.
        FilterParams << ui::DateText(*date);
    }
    RefreshList();
}

#pragma once
// A customer's story on one tab (时间线): its creation, contacts added, visits, orders, payments,
// mails sent to its contacts and schedule items naming it, newest first, within the user's data
// scope, read by one statement and bounded to the newest TimelineLimit events.
#include <QList>
#include <QString>
#include <QVariantList>
#include <QWidget>

struct TCurrentUser;
class QLabel;
class QStandardItemModel;
class QTabWidget;
class QTableView;

struct TTimelineEvent {
    QString time;      // yyyy-MM-dd or yyyy-MM-dd HH:mm:ss
    QString kind;      // 创建, 联系人, 拜访, 订单, 回款, 邮件, 日程
    QString content;
};

constexpr int TimelineLimit = 500;

// The one statement of the customer's events (time text, kind, two texts, amount, order of kinds)
// with its values. Raises DbError.
struct TTimelineStatement {
    QString sql;
    QVariantList params;
};
TTimelineStatement TimelineStatement(qlonglong customerId, const TCurrentUser& user, int limit = TimelineLimit);
// The customer's events that user may see, newest first, at most limit. Raises DbError.
QList<TTimelineEvent> CustomerTimeline(qlonglong customerId, const TCurrentUser& user, int limit = TimelineLimit);

// The tab: grid TimelineGrid (时间|类别|内容) and a note when the events were cut at the limit.
class TTimelineTab : public QWidget {
    Q_OBJECT
public:
    // Adds itself to tabs as 时间线.
    explicit TTimelineTab(QTabWidget* tabs);
    void Load(qlonglong customerId);

private:
    QTableView* TimelineGrid;
    QStandardItemModel* model;
    QLabel* note;
};

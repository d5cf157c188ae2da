#pragma once
#include "ui/HostedScreen.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

class QTableView;
class TQueryModel;
class TBackgroundCount;

// The desk: five read-only panels of reminders for the logged-in user, reloaded at every showing.
// Each panel loads on its own: one that fails shows the error box and stays empty, the others
// still load.
class TWarnForm : public THostedScreen {
    Q_OBJECT
public:
    explicit TWarnForm(QWidget* parent = nullptr);
    ~TWarnForm() override;

    void LoadDues();            // 最新回款: the ten latest payments the user collected
    void LoadDayWork();         // 日程提醒: the user's schedule of today, by time
    void LoadExpiringGoods();   // 产品到期提醒: the user's delivered products expiring within a week either side
    void LoadBirthdays();       // 客户生日提醒: the user's contacts whose birthday is from yesterday to a week ahead
    void LoadSaleTop();         // 本月销售精英排行榜(前10名): this month's top ten salespeople, company-wide
    void LoadNeglected();       // 久未跟进客户: the scope's customers without a visit for longer than their type's days

    // 日程提醒's selected item: its editor (打开, a double-click, Enter), or marked done (完成), which
    // the reminders then leave out; a done item stays listed, struck through.
    void OpenDayItem();
    void DoneDayItem();
    // 久未跟进客户's selected customer in the customer overview.
    void OpenNeglected();

protected:
    void FormShow() override;
    // A day schedule item entered while the desk is shown (新增日程) reloads 日程提醒.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TDeskPanel {
        class QGroupBox* box = nullptr;
        QString caption;   // the title without its row count
        QTableView* grid = nullptr;
        TQueryModel* query = nullptr;
        QStringList titles;
        int wideColumn = 0;   // the column that takes the width the others leave
        QString countSql;   // a paged panel's count
        QVariantList countParams;
        std::shared_ptr<TBackgroundCount> counting;   // the count of a paged panel still awaited
    };
    QWidget* AddPanel(TDeskPanel& panel, const QString& caption, const QString& gridName, const QString& queryName,
                      const QStringList& titles, int wideColumn);
    void Load(TDeskPanel& panel, const QString& sql, const QVariantList& params);
    // A panel that can hold thousands of rows: its grid reads them a page at a time (a column
    // after the titled ones, such as the row key, is hidden) and its title gets the count of
    // countSql when that arrives.
    void LoadPaged(TDeskPanel& panel, const QString& sql, const QVariantList& params, const QString& countSql,
                   const QVariantList& countParams);
    // Starts the panels' counts beside each other; those there within TBackgroundCount::ScreenWait
    // of started show at once, the others when they arrive.
    void CountPanels(const QList<TDeskPanel*>& panels, const QElapsedTimer& started);
    void ShowCount(TDeskPanel& panel, const TBackgroundCount& count);
    // True when the user has fewer than FewOrderRows orders (counted no further).
    static constexpr int FewOrderRows = 10000;
    bool FewOrders() const;

    TDeskPanel Money, sale, Day, BirthDay, Goods, Neglect;
    // The key of a paged panel's selected row (its column after the titled ones); 0 for none.
    static qlonglong SelectedKey(const TDeskPanel& panel);
    QElapsedTimer loading;   // while the desk loads all its panels
    QList<TDeskPanel*> uncounted;   // its paged panels, whose counts start when all are loaded
};

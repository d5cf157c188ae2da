#pragma once
#include <QList>
#include <QString>
#include <QWidget>

// A small painted bar chart: one bar per (label, value), left to right, with a value axis that
// always includes zero, so that negative values hang below the base line. Labels that do not fit
// under their bars are turned upright and thinned out; every bar tells its label and value as a
// tool tip.
class TBarChart : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QString label;
        double value = 0;
        bool operator==(const Bar&) const = default;
    };

    explicit TBarChart(QWidget* parent = nullptr);

    void SetBars(const QList<Bar>& bars);
    void Clear();
    const QList<Bar>& Bars() const { return bars; }

    // The caption drawn above the bars (what the values are).
    void SetTitle(const QString& title);
    QString Title() const { return title; }

    // The bar under a point of the widget, or -1.
    int BarAt(const QPoint& point) const;

    QSize minimumSizeHint() const override { return {220, 180}; }
    QSize sizeHint() const override { return {420, 320}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Layout {
        QRectF plot;          // where the bars are drawn
        double low = 0;       // value at the bottom of the plot
        double high = 1;      // value at the top
        double step = 1;      // distance between two value ticks
        double slot = 0;      // width of one bar's slot
        bool upright = false; // labels drawn bottom-up
        int labelEvery = 1;   // every how many bars a label is drawn
    };
    Layout Measure() const;
    QRectF BarRect(const Layout& layout, int index) const;

    QList<Bar> bars;
    QString title;
};

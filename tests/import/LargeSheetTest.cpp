// The largest sheet a workbook can hold (1,048,575 rows under the titles) is read, checked and
// previewed in bounded memory, with progress through both steps.
#include "ImportFixture.h"

#include "files/SheetReader.h"

#include <QElapsedTimer>
#include <QFile>

#include <xlsxwriter.h>

#include <iostream>

namespace {
class LargeSheetTest : public ImportTest {
protected:
    // The peak resident memory of the process in MB since the last ResetPeak().
    static qint64 PeakMb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
        return -1;
    }
    static qint64 CurrentMb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
        return -1;
    }
    // Linux resets the peak to the current size when 5 is written to clear_refs.
    static bool ResetPeak()
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
    }

    // A customer sheet as another program exports it: ten columns, every row filled, codes typed
    // in one row of three (the others are generated), every tenth name repeated.
    QString WriteWorkbook(const QString& name, int rows)
    {
        const QString path = Path(name);
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        const char* titles[] = {"客户编号", "客户名称", "客户简称", "主联系人", "客户类型", "电话", "手机", "邮箱", "地址", "客户描述"};
        for (int c = 0; c < 10; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c], nullptr);
        for (int r = 1; r <= rows; ++r) {
            const lxw_row_t row = lxw_row_t(r);
            const int n = r % 10 == 0 ? r - 1 : r;
            if (r % 3 == 0)
                worksheet_write_string(sheet, row, 0, QStringLiteral("K%1").arg(r).toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, row, 1, QStringLiteral("北京新客户科技有限公司%1").arg(n).toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, row, 2, QStringLiteral("新客户%1").arg(n).toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, row, 3, QStringLiteral("联系人%1").arg(r).toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, row, 4, "企业客户", nullptr);
            worksheet_write_string(sheet, row, 5, QStringLiteral("010-%1").arg(60000000 + r).toUtf8().constData(), nullptr);
            worksheet_write_number(sheet, row, 6, 13900000000.0 + r, nullptr);
            worksheet_write_string(sheet, row, 7, QStringLiteral("c%1@example.cn").arg(r).toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, row, 8, QStringLiteral("北京市海淀区中关村大街%1号").arg(r).toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, row, 9, QStringLiteral("从旧系统导出的客户%1").arg(r).toUtf8().constData(), nullptr);
        }
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return path;
    }
};

TEST_F(LargeSheetTest, TheLargestSheetPreviewsInBoundedMemoryWithProgress)
{
    constexpr int Rows = 1048575;
    const QString path = WriteWorkbook("max.xlsx", Rows);
    ASSERT_TRUE(ResetPeak());
    const qint64 before = CurrentMb();

    // Through the 导入 command: a bar while the file is read and another while its rows are checked,
    // then the preview with every row.
    QStringList barsSeen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* bar = qobject_cast<QProgressDialog*>(w); bar && bar->isVisible() && !barsSeen.contains(bar->objectName()))
                barsSeen << bar->objectName();
    });
    watch.start(20);
    QElapsedTimer clock;
    clock.start();
    TImportForm* preview = nullptr;
    qint64 peakAtPreview = 0;
    OnModal([&](QDialog* dialog) {
        auto* form = qobject_cast<TImportForm*>(dialog);
        ASSERT_NE(form, nullptr);
        preview = form;
        form->grab();
        peakAtPreview = PeakMb();
        EXPECT_EQ(form->Plan().sheet.rows.size(), Rows);
        EXPECT_EQ(form->Plan().Count(TRowState::New), Rows - Rows / 10);
        EXPECT_EQ(form->Plan().Count(TRowState::Duplicate), Rows / 10);
        form->reject();
    });
    ChooseFile(path);
    EXPECT_FALSE(ImportFromFile(nullptr, CustomerImport()));
    ASSERT_NE(preview, nullptr);
    std::cout << "read, checked and previewed in " << clock.elapsed() << " ms; " << before << " MB before, peak "
              << peakAtPreview << " MB\n";
    EXPECT_TRUE(barsSeen.contains("ReadProgress")) << barsSeen.join(',').toStdString();
    EXPECT_TRUE(barsSeen.contains("CheckProgress")) << barsSeen.join(',').toStdString();
    EXPECT_LT(peakAtPreview - before, 400);
}
}

namespace {
// A file of 25,000 rows: enough for the check's bar.
QStringList ManyRows()
{
    QStringList lines{"客户编号,客户名称,电话"};
    for (int i = 1; i <= 25000; ++i)
        lines << QStringLiteral("K%1,公司%2,010-%1").arg(i).arg(i % 1000 == 0 ? 1 : i);
    return lines;
}

TEST_F(LargeSheetTest, CancellingTheCheckLeavesTheStatesAsTheyWere)
{
    const QString path = WriteCsv("many.csv", ManyRows());

    // Cancelled while the file's rows are first checked: no preview, no message.
    bool seen = false;
    CancelProgress("CheckProgress", seen);
    ChooseFile(path);
    EXPECT_FALSE(ImportFromFile(nullptr, CustomerImport()));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Cancelled while a changed column is checked again: the column keeps its target and every
    // row its state.
    TImportForm form(CustomerImport(), ui::ReadSheetFile(path), path);
    ASSERT_FALSE(form.Cancelled());
    const QStringList before = States(&form);
    ASSERT_EQ(form.Plan().Count(TRowState::Duplicate), 25);   // 公司1 again every thousandth row
    const QList<int> mapping = form.Plan().mapping;
    seen = false;
    CancelProgress("CheckProgress", seen);
    form.ColumnTargetChange(1, -1);   // 客户名称 -> 不导入: every row would be an error
    EXPECT_TRUE(seen);
    EXPECT_EQ(form.Plan().mapping, mapping);
    EXPECT_EQ(Child<QComboBox>(&form, "ColumnTarget2")->currentText(), "客户名称");
    EXPECT_EQ(States(&form), before);
    EXPECT_EQ(form.Plan().Count(TRowState::Error), 0);

    // Not cancelled: the change takes effect.
    form.ColumnTargetChange(1, -1);
    EXPECT_EQ(form.Plan().Count(TRowState::Error), 25000);
}
}

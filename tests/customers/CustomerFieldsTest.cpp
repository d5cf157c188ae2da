// A field added to the customers' catalogue, with its column added to the database and nothing else
// changed: the list shows it, the editor stores and loads it (as text, number or date), the overview
// shows it, the customer detail list shows it and its export writes it, and an import fills it from a
// column with one of its titles.
#include "CustomersFixture.h"
#include "../lists/XlsBytes.h"

#include "app/ScreenCatalog.h"
#include "customers/CustomerInfoUnit.h"
#include "customers/CustomerListUnit.h"
#include "data/CustomerFields.h"
#include "files/SheetReader.h"
#include "files/Texts.h"
#include "lists/DetailList.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <optional>

namespace {
// Every use at once: list, editor, overview, detail list, export and import.
constexpr TFieldUses All = TFieldUse::List | TFieldUse::Editor | TFieldUse::View | TFieldUse::Detail |
                           TFieldUse::Export | TFieldUse::Import;

// Fixture for a field added at run time: a new column in hb_CustomerInfo plus an entry in
// CustomerFields(). It holds the screens and an output folder for exported files.
class CustomerFieldsTest : public CustomersTest {
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        // Exported and imported files are written into this temporary folder, so it must exist.
        ASSERT_TRUE(out.isValid());
    }
    void TearDown() override
    {
        // The forms and the added entry are released here, before the base class tears down.
        list.reset();
        detail.reset();
        added.reset();
        CustomersTest::TearDown();
    }

    // The column in the database, of the file's type or the server's.
    void AddColumn(const QString& column, const QString& fileType, const QString& serverType)
    {
        // OnServer picks the column type for the database in use; the column name and the type are
        // put straight into the SQL text.
        Sql(QStringLiteral("alter table hb_CustomerInfo add column %1 %2").arg(column, testdb::OnServer() ? serverType : fileType));
    }
    // The catalogue's entry of it, last, in place of the one a case before added.
    void AddEntry(TField field)
    {
        // The previous case's entry is destroyed before the new one is made from the catalogue and
        // the field.
        added.reset();
        added.emplace(CustomerFields(), std::move(field));
    }
    static TField Region(TFieldUses uses = All)
    {
        // Besides its caption, an import column titled "大区" or "Sales Region" maps to this field
        // (see 707).
        return {.column = "CusRegion", .caption = "销售大区", .uses = uses, .importTitles = {"大区", "Sales Region"}};
    }

    void ShowList()
    {
        list = std::make_unique<TCustomerListForm>();
        list->resize(1000, 600);
        list->show();
    }
    QTableView* ListGrid() { return Child<QTableView>(list.get(), "bsSkinDBGrid1"); }
    void Press(const char* button) { Click(Child<QToolButton>(list.get(), button)); }

    // The customer detail list as the main window makes it, its condition confirmed as offered
    // (today's rows).
    TDetailListForm* ShowDetailList()
    {
        // The screen is made by its catalogue name and owned by detail; qobject_cast gives null if
        // it is not a TDetailListForm.
        detail.reset(ScreenCatalog().CreateHosted("TLCustomerForm", nullptr));
        auto* shown = qobject_cast<TDetailListForm*>(detail.get());
        EXPECT_NE(shown, nullptr);
        // The condition dialog appears when the screen is shown, so the handler that confirms it
        // with bsSkinButton1 is queued first.
        OnModal([](QDialog* dialog) { Click(Child<QPushButton>(dialog, "bsSkinButton1")); });
        shown->resize(1100, 600);
        shown->show();
        // qWait(0) processes the events still pending so the grid is filled before it is read.
        QTest::qWait(0);
        return shown;
    }

    // The text of the label that names input.
    static QString LabelOf(QWidget* form, QWidget* input)
    {
        // Returns the first label whose buddy is input, or an empty string if none is.
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->buddy() == input)
                return label->text();
        return {};
    }

    std::optional<TAddedField> added;
    std::unique_ptr<TCustomerListForm> list;
    std::unique_ptr<QWidget> detail;
    QTemporaryDir out;
};

TEST_F(CustomerFieldsTest, TheEditorStoresAndLoadsItAndTheListAndTheOverviewShowIt)
{
    AddColumn("CusRegion", "TEXT", "text");
    AddEntry(Region());
    ShowList();
    OnModal([&](QDialog* dlg) {
        auto* input = Child<QLineEdit>(dlg, "CusRegion");
        // The label is the caption followed by a full-width colon.
        EXPECT_EQ(LabelOf(dlg, input), "销售大区：");
        SetText(dlg, "CusCode", "R1");
        SetText(dlg, "Customer", "华南客户");
        Type(input, "华南");
        Click(Child<QPushButton>(dlg, "btnSave"));
        Click(Child<QPushButton>(dlg, "btnClose"));
    });
    // bsSkinSpeedButton1 opens the add editor; the handler queued above fills and saves it.
    Press("bsSkinSpeedButton1");
    EXPECT_EQ(messages, QStringList{"记录保存成功！"});
    EXPECT_EQ(Value("select CusRegion from hb_CustomerInfo where CusCode='R1'").toString(), "华南");
    // An added field's column comes after every built-in column.
    EXPECT_EQ(Titles(ListGrid(), 1).last(), "销售大区") << "a new field comes last";
    EXPECT_EQ(Column(ListGrid(), "CusRegion"), QStringList{"华南"});

    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(TextOf(dlg, "CusRegion"), "华南") << "loaded again";
        SetText(dlg, "CusRegion", "华东");
        Click(Child<QPushButton>(dlg, "btnSave"));
    });
    // bsSkinSpeedButton2 opens the selected customer in the editor; the handler changes the region
    // and saves.
    Press("bsSkinSpeedButton2");
    EXPECT_EQ(Value("select CusRegion from hb_CustomerInfo where CusCode='R1'").toString(), "华东");
    EXPECT_EQ(Column(ListGrid(), "CusRegion"), QStringList{"华东"});

    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), "SeeCustomerForm");
        auto* input = Child<QLineEdit>(dlg, "CusRegion");
        EXPECT_EQ(input->text(), "华东");
        EXPECT_TRUE(input->isReadOnly());
        EXPECT_EQ(LabelOf(dlg, input), "销售大区：");
    });
    // A double-click opens the read-only overview, checked by the handler queued at 574.
    DoubleClickRow(ListGrid(), 0);
}

// A number or date field gets an input of its kind: what is not a number or a date is refused
// before anything is stored, an empty input stores null, and a stored value is shown again.
TEST_F(CustomerFieldsTest, NumberAndDateFieldsAreCheckedStoredAndShownAsTheirKind)
{
    struct Case {
        TField field;
        QString fileType, serverType;
        QString wrong, refusal;
        QString typed, stored, shown;
    };
    // Worked cases: "12,5" uses a comma and is refused, while " 12.50" is stored as 12.5.
    // "2026-13-45" has no such month or day and is refused, while "2026-3-1" is stored as
    // 2026-03-01.
    const Case cases[] = {
        {{.column = "CusScore", .caption = "信用评分", .type = TFieldType::Number, .uses = All}, "REAL", "numeric",
         "12,5", "信用评分不是有效的数字！", " 12.50", "12.5", "12.5"},
        {{.column = "CusSince", .caption = "合作日期", .type = TFieldType::Date, .uses = All}, "TEXT", "date",
         "2026-13-45", "合作日期不是有效的日期！", "2026-3-1", "2026-03-01", "2026-03-01"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.column.toStdString());
        AddColumn(c.field.column, c.fileType, c.serverType);
        AddEntry(c.field);
        const QString column = c.field.column;
        // Rows stay between cases, so each case uses its own codes: E0/F0, then E1/F1.
        const QString empty = QStringLiteral("E%1").arg(n), filled = QStringLiteral("F%1").arg(n++);
        // Queues a handler that fills the code, the name and the field and then saves, and then
        // opens an add editor for it to act on.
        auto add = [&](const QString& code, const QString& text) {
            OnModal([&](QDialog* dlg) {
                SetText(dlg, "CusCode", code);
                SetText(dlg, "Customer", "客户" + code);
                SetText(dlg, column, text);
                Click(Child<QPushButton>(dlg, "btnSave"));
            });
            TCustomerInfoForm dlg;
            dlg.EditMode = "add";
            dlg.Open();
        };
        messages.clear();
        // The refusal happens before any write, so no row with that code exists afterwards.
        add(filled, c.wrong);
        EXPECT_EQ(messages, QStringList{c.refusal});
        EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode=?", {filled}), 0);

        messages.clear();
        // An empty input stores null, not an empty string or zero.
        add(empty, "");
        add(filled, c.typed);
        EXPECT_EQ(messages, (QStringList{"记录保存成功！", "记录保存成功！"}));
        EXPECT_TRUE(Value(QStringLiteral("select %1 from hb_CustomerInfo where CusCode=?").arg(column), {empty}).isNull());
        // CellText gives the text form of the stored value, so the number and date cases compare
        // as plain text.
        EXPECT_EQ(ui::CellText(Value(QStringLiteral("select %1 from hb_CustomerInfo where CusCode=?").arg(column), {filled})),
                  c.stored);

        // Reopening the row in edit mode shows the stored value in the input.
        OnModal([&](QDialog* dlg) { EXPECT_EQ(TextOf(dlg, column), c.shown); });
        TCustomerInfoForm edit;
        edit.EditMode = "edit";
        edit.RecordID = Value("select ID from hb_CustomerInfo where CusCode=?", {filled}).toInt();
        edit.Open();
    }
}

// The detail list shows the fields of its catalogue's Detail and its export writes those of Export,
// to either kind of file.
TEST_F(CustomerFieldsTest, TheDetailListShowsItAndItsExportWritesIt)
{
    AddColumn("CusRegion", "TEXT", "text");
    const int id = AddCustomer("D1", "明细客户", me, "2026-03-15");
    Sql("update hb_CustomerInfo set CusRegion='西北' where ID=?", {id});
    struct Case {
        TFieldUses uses;
        bool shown, exported;
        QString file;
    };
    const Case cases[] = {
        {All, true, true, "all.xls"},
        {All, true, true, "all.xlsx"},
        {TFieldUse::Detail, true, false, "shown.xls"},
        {TFieldUse::Export, false, true, "exported.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // AddEntry replaces the earlier case's entry, so each pass sees only its own uses.
        AddEntry(Region(c.uses));
        TDetailListForm* shown = ShowDetailList();
        QTableView* grid = Child<QTableView>(shown, "DBGridEh1");
        // Only the visible columns are counted, so a Detail-less field hidden in the grid does not
        // count as shown.
        const QStringList titles = TCrmTest::Titles(grid);   // the visible ones
        EXPECT_EQ(titles.contains("销售大区"), c.shown);
        if (c.shown) {
            EXPECT_EQ(titles.last(), "销售大区");
            EXPECT_EQ(Column(grid, "CusRegion"), QStringList{"西北"});
        }

        const QString path = out.filePath(c.file);
        // The path is queued for the file dialog that bsSkinSpeedButton2 opens to export.
        ChooseFile(path);
        Click(Child<QToolButton>(shown, "bsSkinSpeedButton2"));
        QStringList fileTitles, fileRow;
        // An .xlsx file is read as a sheet with titles and rows. An .xls file is read as raw
        // cells, whose first row holds the titles.
        if (c.file.endsWith(".xlsx")) {
            const ui::TSheet sheet = ui::ReadSheetFile(path);
            ASSERT_TRUE(sheet.ok()) << sheet.error.toStdString();
            ASSERT_EQ(sheet.rows.size(), 1);
            fileTitles = sheet.titles;
            fileRow = sheet.rows.first().cells;
        } else {
            bool ok = false;
            const QList<QVariantList> cells = xls::Cells(xls::ReadFile(path), &ok);
            ASSERT_TRUE(ok);
            // Two rows: the titles and the one customer added today.
            ASSERT_EQ(cells.size(), 2);
            for (const QVariant& v : cells[0])
                fileTitles << v.toString();
            for (const QVariant& v : cells[1])
                fileRow << v.toString();
        }
        EXPECT_EQ(fileTitles.contains("销售大区"), c.exported);
        EXPECT_EQ(fileRow.contains("西北"), c.exported);
        if (c.exported) {
            EXPECT_EQ(fileTitles.last(), "销售大区");
            EXPECT_EQ(fileRow.last(), "西北");
        }
        // The export starts with the customer code whether or not the field is written.
        EXPECT_EQ(fileTitles.first(), "客户编号");
        EXPECT_EQ(fileRow.first(), "D1");
    }
}

// Its caption and its import titles each map a file's column to it.
TEST_F(CustomerFieldsTest, AnImportFillsItFromAColumnWithOneOfItsTitles)
{
    AddColumn("CusRegion", "TEXT", "text");
    AddEntry(Region());
    ShowList();
    int n = 0;
    // The caption and both import titles each map a file column to the field.
    for (const QString title : {"销售大区", "大区", "Sales Region"}) {
        SCOPED_TRACE(title.toStdString());
        const QString code = QStringLiteral("I%1").arg(++n);
        const QString path = out.filePath(code + ".csv");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file has a title line and one row, separated by CRLF; with code I1 the region is
        // 华北I1.
        file.write(QStringLiteral("客户编号,客户名称,%1\r\n%2,导入客户%2,华北%2\r\n").arg(title, code).toUtf8());
        file.close();
        ChooseFile(path);
        OnModal([](QDialog* dialog) {
            // The import dialog maps the file's third column to the field before btnImport is
            // pressed.
            EXPECT_EQ(Child<QComboBox>(dialog, "ColumnTarget3")->currentText(), "销售大区");
            Click(Child<QPushButton>(dialog, "btnImport"));
        });
        Press("ImportButton");
        EXPECT_EQ(Value("select CusRegion from hb_CustomerInfo where CusCode=?", {code}).toString(), "华北" + code);
    }
    // The list shows the region from each of the three imports.
    EXPECT_EQ(Column(ListGrid(), "CusRegion"), (QStringList{"华北I1", "华北I2", "华北I3"}));
}
}

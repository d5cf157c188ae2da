/*
 * Fills combo boxes from single-column queries through one helper that runs the query before
 * touching the box. Each public filler picks whether to clear the box, add a leading "----" or
 * empty item, select item 0, and swallow or raise a DbError.
 */
#include "ui/Fillers.h"

#include "data/DbError.h"
#include "data/SunUnit.h"

#include <QComboBox>

namespace {
// Fills box with the first column of every row of sql. When swallow is set an error ends the
// filling silently and leaves the box as it was (but for the selection); otherwise it is raised.
void fillCombo(QComboBox* box, const QString& sql, const QVariantList& params, bool clearFirst,
               const QString* firstItem, bool selectFirst, bool swallow)
{
    try {
        // The query runs before anything is cleared or added, so a failed query leaves the items
        // unchanged.
        const QStringList values = GetSqlColumn(sql, params);
        if (clearFirst)
            box->clear();
        if (firstItem)
            box->addItem(*firstItem);
        box->addItems(values);
    } catch (const DbError&) {
        if (!swallow)
            throw;
    }
    // Runs even after a swallowed error. With selectFirst, item 0 is selected, which is the
    // leading item if one was added; otherwise nothing is selected.
    box->setCurrentIndex(selectFirst && box->count() > 0 ? 0 : -1);
}

}

void FillDeptCombo(QComboBox* box)
{
    // Nothing is cleared, so repeated calls append duplicates; errors are swallowed.
    fillCombo(box, QStringLiteral("select DeptName from hb_SysDept order by xh"), {}, false, nullptr, true, true);
}

void FillRoleCombo(QComboBox* box)
{
    // The box is cleared only after the query succeeds, so a failure keeps the old items.
    fillCombo(box, QStringLiteral("select RoleName from hb_SysRole order by RoleName"), {}, true, nullptr, true, true);
}

void FillDatumCombo(QComboBox* box, const QString& code)
{
    // Emptied before the query, unlike the role filler.
    box->clear();
    const QString dashes = QStringLiteral("----");
    // With a swallowed error the box stays empty with nothing selected.
    fillCombo(box, QStringLiteral("select Datum from hb_SysCodeChild where CodeNum=? order by xh"), {code}, false,
              &dashes, false, true);
}

void FillAreaCombo(QComboBox* box, int parentId)
{
    box->clear();
    const QString dashes = QStringLiteral("----");
    // Errors are raised; on success "----" is selected.
    fillCombo(box, QStringLiteral("select AreaName from hb_SysArea where TopID=? order by xh"), {parentId}, false,
              &dashes, true, false);
}

void FillChildAreaCombo(QComboBox* box, const QString& parentName)
{
    box->clear();
    const QString dashes = QStringLiteral("----");
    // The parent is looked up by name; a name with no match yields just "----".
    fillCombo(box,
              QStringLiteral("select AreaName from hb_SysArea where TopID=(select ID from hb_SysArea where AreaName=?) "
                             "order by xh"),
              {parentName}, false, &dashes, true, false);
}

void FillProductGridCombo(QComboBox* box)
{
    box->clear();
    // No leading item and nothing selected.
    fillCombo(box, QStringLiteral("select ProductName from hb_ProductInfo order by ID"), {}, false, nullptr, false,
              false);
}

void FillUserCombo(QComboBox* box)
{
    box->clear();
    const QString empty;
    // A blank item is first, so "no user" can be chosen.
    fillCombo(box, QStringLiteral("select  UseName from hb_SysUser where state='在职' order by ID"), {}, false, &empty,
              false, false);
}

void FillDeptUserCombo(QComboBox* box, const QString& deptId)
{
    box->clear();
    const QString empty;
    bool numeric = false;
    // A whole number is bound as an integer, other text as the string itself: "12" binds 12, "A1"
    // binds "A1", and an empty string binds the empty string.
    const qlonglong id = deptId.toLongLong(&numeric);
    fillCombo(box, QStringLiteral("select  UseName from hb_SysUser where state='在职' and DeptID=? order by ID"),
              {numeric ? QVariant(id) : QVariant(deptId)}, false, &empty, false, false);
}


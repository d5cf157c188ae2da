/*
 * Answers the screens' questions about a table's fields: which fields a use shows, in what order,
 * under which titles, and which titles an import may match. TAddedField appends an entry for its
 * lifetime and bumps the revision on both ends.
 */
#include "data/FieldCatalog.h"

#include <algorithm>

QString TField::CaptionIn(TFieldUse use) const
{
    // The first variant for use that has a caption wins; a variant without one leaves the field's
    // own caption.
    for (const TFieldVariant& variant : variants)
        if (variant.uses.testFlag(use) && !variant.caption.isEmpty())
            return variant.caption;
    return caption;
}

QStringList TField::ImportTitles() const
{
    QStringList titles{caption};
    for (const TFieldVariant& variant : variants)
        if (!variant.caption.isEmpty())
            titles << variant.caption;
    titles << importTitles;
    // removeDuplicates keeps each title's first place, so the caption stays first.
    titles.removeDuplicates();
    return titles;
}

TFieldCatalog::TFieldCatalog(QString table, QList<TField> fields) : table(std::move(table)), fields(std::move(fields)) {}

const TField* TFieldCatalog::Find(const QString& column) const
{
    for (const TField& field : fields)
        if (field.column == column)
            return &field;
    return nullptr;
}

QList<const TField*> TFieldCatalog::FieldsIn(TFieldUse use) const
{
    QList<const TField*> shown;
    for (const TField& field : fields)
        if (field.In(use))
            shown << &field;
    for (const TField& field : fields) {
        // Only the first variant for use that names a before column moves the field. Moves are
        // made in catalogue order, so a later move can shift an earlier one.
        const auto variant = std::find_if(field.variants.cbegin(), field.variants.cend(), [use](const TFieldVariant& v) {
            return v.uses.testFlag(use) && !v.before.isEmpty();
        });
        if (variant == field.variants.cend() || !field.In(use))
            continue;
        const auto at = [&shown](const QString& column) {
            return std::find_if(shown.cbegin(), shown.cend(), [&column](const TField* f) { return f->column == column; }) -
                   shown.cbegin();
        };
        const qsizetype next = at(variant->before);
        if (next == shown.size())   // that column is not shown there: the field keeps its place
            continue;
        const qsizetype own = at(field.column);
        // QList::move removes before it inserts, so a forward move lands one short. In [A,B,C,D],
        // A before C gives own 0 and next 2, so move(0,1) makes [B,A,C,D]. D before B gives
        // move(3,1), which makes [A,D,B,C].
        shown.move(own, own < next ? next - 1 : next);
    }
    return shown;
}

QList<TFieldColumn> TFieldCatalog::ColumnsIn(TFieldUse use) const
{
    QList<TFieldColumn> columns;
    for (const TField* field : FieldsIn(use))
        columns << TFieldColumn{field->column, field->CaptionIn(use)};
    return columns;
}

TAddedField::TAddedField(const TFieldCatalog& added, TField field)
    : catalog(const_cast<TFieldCatalog&>(added)), column(field.column)
{
    catalog.fields << std::move(field);
    ++catalog.revision;
}

TAddedField::~TAddedField()
{
    catalog.fields.removeIf([this](const TField& field) { return field.column == column; });
    ++catalog.revision;
}

/*
 * Builders for the common widgets: the search panel, tool bars of uniformly sized icon buttons,
 * named inputs, and labelled rows in a two-pair grid. Tool bars are horizontal layouts that end
 * with a stretch added by EndToolBar, so buttons must be added before it. Icons pass through
 * SizedIcon so that every tool button draws at ToolIconSize.
 */
#include "ui/FormParts.h"

#include "ui/InputRules.h"

#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A multi-line input a few lines high that takes the room an editor gains when it grows.
class TMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Fixed hints that Memo pairs with an expanding size policy, so the memo starts small but
    // takes any extra room.
    QSize sizeHint() const override { return {240, 64}; }
    QSize minimumSizeHint() const override { return {80, 48}; }
};
}

namespace ui {
// The out-parameters are set before the panel is built. The choice box selects item 0, unlike
// Choice's empty selection, which stays empty when typeItems is empty.
QWidget* SearchPanel(QWidget* parent, const QStringList& typeItems, QComboBox** typeName, QLineEdit** typeText)
{
    *typeName = Choice(parent, QStringLiteral("TypeName"), typeItems);
    (*typeName)->setCurrentIndex(0);
    *typeText = Text(parent, QStringLiteral("TypeText"));
    return SearchPanel(parent, *typeName, *typeText);
}

QWidget* SearchPanel(QWidget* parent, QComboBox* typeName, QLineEdit* typeText)
{
    auto* panel = new QWidget(parent);
    panel->setFixedWidth(170);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel(QStringLiteral("条件："), panel));
    layout->addWidget(typeName);
    layout->addWidget(new QLabel(QStringLiteral("等于："), panel));
    layout->addWidget(typeText);
    // Keeps the controls packed at the top of the panel.
    layout->addStretch(1);
    return panel;
}

QWidget* ToolBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 2, 0, 2);
    return bar;
}

QToolButton* ToolButton(QWidget* parent, const QString& name, const QString& label, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(label);
    // Passed through SizedIcon so that small style icons are scaled up to the same size as the
    // rest.
    button->setIcon(SizedIcon(parent->style()->standardIcon(icon), ToolIconSize));
    button->setIconSize(QSize(ToolIconSize, ToolIconSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // A common minimum width keeps short captions in line.
    button->setMinimumWidth(56);
    return button;
}

QWidget* ToolBar(QWidget* parent, const QList<QToolButton*>& buttons)
{
    QWidget* bar = ToolBar(parent);
    for (QToolButton* button : buttons) {
        // The buttons are moved into the bar whatever their earlier parent was.
        button->setParent(bar);
        bar->layout()->addWidget(button);
    }
    // The trailing stretch keeps the buttons packed at the left.
    EndToolBar(bar);
    return bar;
}

QToolButton* AddToolButton(QWidget* bar, const QString& name, const QString& label, QStyle::StandardPixmap icon)
{
    QToolButton* button = ToolButton(bar, name, label, icon);
    // Must be called before EndToolBar, otherwise the button lands to the right of the stretch.
    bar->layout()->addWidget(button);
    return button;
}

// The bar must have come from ToolBar, whose layout is a QHBoxLayout.
void EndToolBar(QWidget* bar) { static_cast<QHBoxLayout*>(bar->layout())->addStretch(1); }

QIcon SizedIcon(const QIcon& icon, int size)
{
    // The largest pixmap the icon has, drawn into a square of the wanted size.
    QSize best;
    // The widest available size is taken; when the icon lists no sizes, it is asked for at the
    // target size.
    for (const QSize& available : icon.availableSizes())
        if (available.width() > best.width())
            best = available;
    const QPixmap source = icon.pixmap(best.isValid() ? best : QSize(size, size));
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    // A null source leaves a transparent square.
    if (!source.isNull()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(0, 0, size, size), source);
    }
    QIcon sized(pixmap);
    // The disabled look is taken from the original icon at the target size.
    sized.addPixmap(icon.pixmap(QSize(size, size), QIcon::Disabled), QIcon::Disabled);
    return sized;
}

QLineEdit* Number(QWidget* parent, const QString& name, const QString& caption)
{
    QLineEdit* edit = Text(parent, name);
    MarkNumber(edit, caption);
    return edit;
}

QWidget* PickerRow(QWidget* parent, QLineEdit* edit, QToolButton* button)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit->setParent(row);
    button->setParent(row);
    // Read-only, so only the picker fills it. Focus given to the row, for example through a
    // label's buddy, goes to the button.
    edit->setReadOnly(true);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    row->setFocusProxy(button);
    return row;
}

QLineEdit* Text(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QComboBox* Choice(QWidget* parent, const QString& name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // Typing is allowed, but with NoInsert the typed text is never added to the list.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentIndex(-1);
    return box;
}

QPlainTextEdit* Memo(QWidget* parent, const QString& name)
{
    auto* memo = new TMemo(parent);
    memo->setObjectName(name);
    // Tab moves to the next input instead of inserting a tab character.
    memo->setTabChangesFocus(true);
    memo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return memo;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Not auto-default, so pressing Enter in an input does not click it.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right edge.
    row->addStretch(1);
    for (QWidget* button : buttons)
        row->addWidget(button);
    return row;
}

QLabel* Caption(QWidget* parent, const QString& text, bool mandatory)
{
    auto* label = new QLabel(text, parent);
    if (mandatory)
        label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}

QLabel* Row(QGridLayout* grid, int row, int pair, const QString& caption, QWidget* input, bool mandatory, int span)
{
    QLabel* label = Caption(grid->parentWidget(), caption, mandatory);
    // A multi-line input's caption stands at its first line.
    const bool multiLine = qobject_cast<QPlainTextEdit*>(input) != nullptr;
    label->setAlignment(Qt::AlignRight | (multiLine ? Qt::AlignTop : Qt::AlignVCenter));
    if (multiLine)
        label->setContentsMargins(0, 4, 0, 0);
    label->setBuddy(input);
    // Pair 0 uses columns 0 and 1, pair 1 uses columns 2 and 3. Any span other than 1 makes the
    // input cover three columns, e.g. pair 0 with span 2 fills columns 1 through 3.
    grid->addWidget(label, row, pair * 2);
    grid->addWidget(input, row, pair * 2 + 1, 1, span == 1 ? 1 : 3);
    return label;
}
}

namespace ui {
QString VendorLine()
{
    return QStringLiteral("  Pemrox软件工作室  电话：020-8888-6666  网址：www.pemrox.example");
}

TCurrentUserNotice& TCurrentUserNotice::Instance()
{
    // A function-local static, created on the first call and shared by every caller.
    static TCurrentUserNotice notice;
    return notice;
}
}

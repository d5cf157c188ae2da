#pragma once
#include <initializer_list>
// Small builders shared by the screens: the search panel and the tool bars of the lists, and the
// labelled input rows of the editors. Every control gets its designer name.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStyle>

class QComboBox;
class QIcon;
class QTableView;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace ui {
// The left search panel: "条件：" over the choice box TypeName, "等于：" over the text box TypeText.
QWidget* SearchPanel(QWidget* parent, const QStringList& typeItems, QComboBox** typeName, QLineEdit** typeText);
// The same panel around a choice box and a text box made by the caller.
QWidget* SearchPanel(QWidget* parent, QComboBox* typeName, QLineEdit* typeText);

// A tool-bar button showing an icon over its caption. Every tool button has the same icon size
// (ToolIconSize) and width, so that captions line up whatever icon the style has.
constexpr int ToolIconSize = 24;
QToolButton* ToolButton(QWidget* parent, const QString& name, const QString& label, QStyle::StandardPixmap icon);
// A tool bar holding the buttons left to right.
QWidget* ToolBar(QWidget* parent, const QList<QToolButton*>& buttons);
// A tool bar along the bottom edge; buttons are added left to right with AddToolButton.
QWidget* ToolBar(QWidget* parent);
QToolButton* AddToolButton(QWidget* bar, const QString& name, const QString& label, QStyle::StandardPixmap icon);
void EndToolBar(QWidget* bar);
// icon drawn at exactly size x size pixels (scaled up where the style only has a smaller one).
QIcon SizedIcon(const QIcon& icon, int size);

// Editor inputs named after their columns.
QLineEdit* Text(QWidget* parent, const QString& name);
QComboBox* Choice(QWidget* parent, const QString& name, const QStringList& items = {});   // accepts typing
QPlainTextEdit* Memo(QWidget* parent, const QString& name);   // grows with the editor
// A text box for a number: checked before saving (ui::CheckInputs), named by caption (default:
// the label whose buddy it is).
QLineEdit* Number(QWidget* parent, const QString& name, const QString& caption = QString());
// A read-only text box that only a picker fills, with its "..." button at its right, as one row.
QWidget* PickerRow(QWidget* parent, QLineEdit* edit, QToolButton* button);
QPushButton* Button(QWidget* parent, const QString& name, const QString& caption);
// A dialog's row of buttons, kept to its right edge.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons);

// The caption of an input; a mandatory input's caption is red.
QLabel* Caption(QWidget* parent, const QString& text, bool mandatory = false);
// A label and its input at (row, pair) of a two-pair grid; span 2 uses the whole width.
// A mandatory input's caption is drawn in red.
QLabel* Row(QGridLayout* grid, int row, int pair, const QString& caption, QWidget* input, bool mandatory = false,
            int span = 1);

// The program's vendor, for the program's own screens (the status bar's panel); printed documents
// carry the selling company's own letterhead (公司信息).
QString VendorLine();

// Tells the windows that show the logged-in user (the main window's status bar) that his
// department or name changed.
class TCurrentUserNotice : public QObject {
    Q_OBJECT
public:
    static TCurrentUserNotice& Instance();
signals:
    void Changed();
};
}

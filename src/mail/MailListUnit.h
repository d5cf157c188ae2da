#pragma once
#include "ui/ListScreen.h"

// The log of sent mail of every user, newest first, read-only.
class TMailListForm : public TListScreen {
    Q_OBJECT
public:
    explicit TMailListForm(QWidget* parent = nullptr);

    void LoadMails();
    void CloseClick();   // 关闭

protected:
    void FormShow() override;
};

#include "ui/HostedScreen.h"

#include "ui/Dialogs.h"
#include "ui/InputRules.h"

THostedScreen::THostedScreen(QWidget* parent) : QWidget(parent) { ui::InstallInputRules(); }

void THostedScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ui::RunGuarded([this] { FormShow(); });
}

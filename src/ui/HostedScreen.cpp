/*
 * Restores the user's named splitters and starts remembering them on a screen's first showing,
 * then runs FormShow on every showing. Closed is emitted only when a close is still accepted after
 * the base handling.
 */
#include "ui/HostedScreen.h"

#include "ui/Dialogs.h"
#include "ui/GridView.h"
#include "ui/InputRules.h"

#include <QCloseEvent>
#include <QSplitter>

THostedScreen::THostedScreen(QWidget* parent) : QWidget(parent) { ui::InstallInputRules(); }

void THostedScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!splittersRestored) {
        // The first showing is after the login: the user's positions are known then.
        splittersRestored = true;
        for (QSplitter* splitter : findChildren<QSplitter*>())
            if (!splitter->objectName().isEmpty()) {
                ui::RestoreSplitter(splitter);
                ui::RememberSplitter(splitter);
            }
    }
    ui::RunGuarded([this] { FormShow(); });
}

void THostedScreen::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit Closed();
}

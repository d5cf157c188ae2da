/*
 * Looks a class name up in the hosted or editor factory map and calls the factory with the parent,
 * returning null when that name was never registered.
 */
#include "ui/ScreenCatalog.h"

#include "ui/EditorDialog.h"
#include "ui/HostedScreen.h"

THostedScreen* TScreenCatalog::CreateHosted(const QString& className, QWidget* parent) const
{
    const auto it = hosted.find(className);
    return it == hosted.end() ? nullptr : (*it)(parent);
}

TEditorDialog* TScreenCatalog::CreateEditor(const QString& className, QWidget* parent) const
{
    const auto it = editors.find(className);
    return it == editors.end() ? nullptr : (*it)(parent);
}

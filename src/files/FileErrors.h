#pragma once
#include <QString>

namespace ui {
// Why a file could not be written at path, as a sentence a user can act on: the disk is full, the
// disk is read-only, the folder may not be written, or (otherwise) a plea to choose another place.
// systemText is what the system or library said; it goes into the box as the detail.
QString WriteFailureSentence(const QString& path, const QString& systemText = {});
// The disk holding path has less room than a file being written needs (a few MB at most).
bool DiskNearlyFull(const QString& path);
}

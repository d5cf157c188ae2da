#pragma once
// Where the program's database lives.
//
// Run from a build folder (or any folder the executable was copied to), the database is
// Pemrox/PemroxCRM.mdb beside the executable, as it always was. Installed by the package, the
// executable sits in a bin/ folder with ../share/pemrox-crm/PemroxCRM.mdb (the delivered database)
// beside it; the share folder is read-only, so each user then works on a database of his own,
// $XDG_DATA_HOME/Pemrox/PemroxCRM.mdb (~/.local/share/Pemrox/ when XDG_DATA_HOME is not set;
// on Windows %APPDATA%\Pemrox\PemroxCRM.mdb), made from the delivered one at his first start. server.conf, backup/ and the list of temporary folders
// sit beside the database in either case.
#include <QString>

struct TDataPlace {
    bool installed = false;
    QString folder;      // the folder of PemroxCRM.mdb, server.conf and backup/
    QString delivered;   // installed: the delivered database in the share folder; empty otherwise
    QString DatabasePath() const;
};

// The data place of a program whose executable lies in programFolder.
TDataPlace DataPlaceFor(const QString& programFolder);
// The data place of the running program.
TDataPlace DataPlace();

// Installed, makes the user's database from the delivered one when it does not exist yet: the
// folder with mode 0700, the file with mode 0600, written under a temporary name and renamed into
// place, so that a start that is cut short leaves no half-copied database. An existing file is never
// touched, and a build-folder run makes nothing. Returns the reason when the file cannot be made,
// empty otherwise.
QString MakeUserDatabase(const TDataPlace& place);

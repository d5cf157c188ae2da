#pragma once
// What the server suites share: the skip of a test that needs the PostgreSQL server, and the
// outcome of a statement run on a user's own connection.
#include "TestSupport.h"

#include <QString>
#include <QStringList>

#define REQUIRE_SERVER()                                                     \
    if (!testdb::OnServer())                                                 \
    GTEST_SKIP() << "needs the PostgreSQL server (CRM_TEST_ENGINE=postgresql)"

// What a statement on a user's own connection did: its rows (first column), the rows it changed,
// or the server's refusal with its SQLSTATE.
struct TOutcome {
    bool ok = false;
    QStringList rows;
    int changed = 0;
    QString error;
    QString code;
};

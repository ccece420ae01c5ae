#pragma once

#include <QString>

// The database the build ships, for a test that reads the real catalogue: a
// writable copy made once per test process, in a folder that lasts as long
// as the process, and chosen as the file every DbOperator opens
// (DbOperator::setDatabasePath). Later calls choose the same copy again, so a
// test that switched to a fixture of its own can come back to it. Returns
// what went wrong, or an empty text; a failed copy fails every call alike.
//
//     const QString error = useShippedDatabase();
//     QVERIFY2(error.isEmpty(), qPrintable(error));
//
// The test needs add_dependencies(<test> tavro_data).
QString useShippedDatabase();

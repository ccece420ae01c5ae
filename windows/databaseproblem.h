#pragma once

#include <QString>

class QWidget;

// Tells the user that the chip database cannot be used (busy with another
// program, missing, damaged), naming the file and the reason. The box does not
// block: the window behind it stays usable, and nothing waits for it.
void showDatabaseProblem(QWidget *parent, const QString &reason);

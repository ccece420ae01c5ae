#pragma once

#include "cliexit.h"

#include <QStringList>

class QIODevice;

// Where tavro-cli reads and writes: standard input, output and error in the
// program, buffers in a test. The output carries what a command produces
// (tables, JSON, an exported file); messages and errors go to err.
struct CliIo
{
    QIODevice *in = nullptr;
    QIODevice *out = nullptr;
    QIODevice *err = nullptr;
};

// Runs tavro-cli: the arguments as the program got them (its name first).
// Returns the exit status (cliexit.h). Needs a QCoreApplication; the board
// commands wait in local event loops. The log of the link and the database
// goes to err with --verbose and nowhere otherwise.
[[nodiscard]] int runCli(const QStringList &arguments, const CliIo &io);

#pragma once

#include <QString>

// The folder of the program's compiled translations (translations/ of the
// application folder).
QString translationsFolder();

// Installs the translators of a language ("en" or "zh_CN") on the
// application object: the program's own texts (tavro_<language>.qm in folder)
// and the toolkit's standard texts (dialog buttons, the command line's own
// messages) when the system has them. English is the source language and
// installs nothing. False when the program's own file cannot be loaded; the
// texts then stay English.
bool installTranslators(const QString &language, const QString &folder);

#pragma once

#include <QString>

class SettingsModel;

// A setting named on the command line: its eid (decimal or 0x hex) or its
// name. Returns the eid, or 0 with a reason (unknown, or a name that several
// settings share — the reason then lists their ids).
[[nodiscard]] int findSetting(const SettingsModel &model, const QString &nameOrId, QString *error);
// Sets a setting as a user would (a list takes an option's text or its
// index) and checks the result as the page would. False with a reason that
// names what is allowed; the model may then hold the refused value.
[[nodiscard]] bool setSetting(SettingsModel &model, int eid, const QString &value, QString *error);

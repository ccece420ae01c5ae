#pragma once

#include "settingsfile.h"

#include <QStringList>

class SettingsModel;

// Puts a document's settings on a model that has just been loaded and
// started for the document's chip: selectors and link sources first, then
// every setting, as a user would set them; then checks that every setting
// holds the file's value (the rules did not change it) and that the page
// accepts every value. False with the reasons, one line each.
//
// Some enabled states depend on the order in which a page was edited (a link
// that switches a setting on with no link switching it off again). Where the
// file's enabled flags differ, a bounded number of steps searches for a path
// to them (the links that set the saved state, then lists moved away and
// back); what still differs then, and registers that differ from the saved
// ones, are warnings: the page opens, and the user is told. The whole file is
// one edit of the model, and applying it stays linear in its size.
[[nodiscard]] bool applySettings(SettingsModel &model, const SettingsDocument &doc, QStringList *problems,
    QStringList *warnings = nullptr);

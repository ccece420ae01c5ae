#pragma once

#include <QString>

// The label of an item control: the name, then the range "(min~max)",
// "(>min)" or "(<max)" for whichever bounds are given, then "(0x%04X)" with
// the item id when ids are shown.
QString rangeSuffix(const QString &min, const QString &max);
QString idSuffix(int eid);
QString itemLabel(const QString &name, const QString &min, const QString &max, int eid, bool showId);

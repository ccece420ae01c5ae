#pragma once

#include <QString>

// The program's own version text. It is stamped into the chip database at
// start, shown in the about box and the export header, and compared with the
// update server's and the update packages' versions.
inline constexpr const char *kSoftwareVersion = "V2.5";

// Compares two version texts part by part: an optional leading "V" or "v",
// then dot-separated decimal numbers; a missing part counts as 0 and a part
// that is not a number counts as 0. So "V2.10" > "V2.5", "V2.5" == "V2.5.0",
// and an empty text is lower than any version with a non-zero part.
// Returns -1, 0 or 1.
[[nodiscard]] int compareVersions(const QString &a, const QString &b);

// A version text as an update package's manifest must carry it: "V" then one
// to eight dot-separated decimal numbers of at most nine digits ("V2.6",
// "V3.0.1").
[[nodiscard]] bool isWellFormedVersion(const QString &version);

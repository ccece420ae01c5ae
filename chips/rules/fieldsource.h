#pragma once

#include "fieldrules.h"

#include <QStringList>

class DbOperator;

// The database side of the register field rules: what fieldrules.h works on,
// read through DbOperator. No widgets.

// One chip's registers, field rows, items and option list sizes. A chip
// without field rows (or a database without registerFieldTable) gives no
// rows, and nothing else is read.
[[nodiscard]] ChipFieldData readChipFields(DbOperator &db, int cid);

// The check a data update must pass before its database is used: one error
// text per field row that cannot be used, with the chip's name in front, and
// one per row of a chip the catalogue does not have. Empty: every row is fit.
[[nodiscard]] QStringList checkRegisterFields(DbOperator &db);

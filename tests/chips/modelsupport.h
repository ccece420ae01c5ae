#pragma once

// What the model tests read from the catalogue: a chip by part number, and a
// page of it with its defaults and initial links applied.

#include "dboperator.h"
#include "records.h"
#include "settingsmodel.h"

#include <memory>

inline ChipInfo findChip(const QString &name)
{
    DbOperator db;
    QVector<ChipInfo> chips;
    db.findChipsTable(chips, 0, name);
    return chips.value(0);
}

// Null when the chip cannot be loaded.
inline std::unique_ptr<SettingsModel> freshModel(const QString &chip)
{
    DbOperator db;
    auto model = std::make_unique<SettingsModel>();
    if (!model->load(db, findChip(chip), false))
        return nullptr;
    model->start();
    return model;
}

/*
 * Finds a setting from the text a user gave and sets one with a check. Both functions work on the
 * model passed in and keep no state of their own. findSetting() turns the text into an eid, which
 * setSetting() takes; that one lets the model run its rules before it judges the value. The error
 * pointer may be null in both.
 */
#include "settinglookup.h"

#include "hextext.h"
#include "settingsmodel.h"

#include <QCoreApplication>

namespace {

// The texts keep the settings file's translation context.
struct LookupText
{
    Q_DECLARE_TR_FUNCTIONS(SettingsFile)
};

} // namespace

int findSetting(const SettingsModel &model, const QString &nameOrId, QString *error)
{
    bool isNumber = false;
    const int eid = nameOrId.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
        ? nameOrId.mid(2).toInt(&isNumber, 16)
        : nameOrId.toInt(&isNumber, 10);
    // A number is taken only as an id: a miss ends here, so a setting whose name is 12 cannot be
    // found by that name.
    if (isNumber) {
        if (model.hasItem(eid))
            return eid;
        if (error)
            *error = LookupText::tr("%1 has no setting %2").arg(model.chip().name, nameOrId);
        return 0;
    }
    QList<int> matches;
    for (int candidate : model.eids())
        if (model.item(candidate)->info.name.compare(nameOrId, Qt::CaseInsensitive) == 0)
            matches << candidate;
    if (matches.size() == 1)
        return matches.first();
    if (error) {
        if (matches.isEmpty()) {
            *error = LookupText::tr("%1 has no setting named \"%2\"").arg(model.chip().name, nameOrId);
        } else {
            QStringList ids;
            for (int m : qAsConst(matches))
                ids << hexNumber(m, 4);
            *error = LookupText::tr("\"%1\" names %2 settings (%3); give the item id instead")
                         .arg(nameOrId)
                         .arg(matches.size())
                         .arg(ids.join(QStringLiteral(", ")));
        }
    }
    return 0;
}

bool setSetting(SettingsModel &model, int eid, const QString &value, QString *error)
{
    if (!model.hasItem(eid)) {
        if (error)
            *error = LookupText::tr("%1 has no setting %2").arg(model.chip().name, hexNumber(eid, 4));
        return false;
    }
    // The value goes in first, because setText() resolves option texts and runs the rules, and
    // problem() judges what came of it.
    model.setText(eid, value);
    const QString why = model.problem(eid);
    if (why.isEmpty())
        return true;
    if (error) {
        const SettingItem &item = *model.item(eid);
        QString allowed = model.allowed(eid);
        if (item.control.listMode)
            allowed = item.control.options.join(QStringLiteral(", "));
        *error
            = LookupText::tr("%1 (%2): %3; allowed: %4").arg(item.info.name, hexNumber(eid, 4), why, allowed);
    }
    return false;
}

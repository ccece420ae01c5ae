/*
 * Turns finished values (catalogue chips, a page with its registers, the results of boards and
 * ports) into tables for people and JSON for scripts. The text functions gather rows of cells and
 * leave the layout to textTable; the JSON functions build matching objects, with null where a
 * value is absent. pageJson and pageText assemble a whole page from the register, unrepresented
 * and absent functions, so those parts look the same wherever they appear. Nothing is kept between
 * calls and nothing is written to a device: each function returns its result, and the caller
 * decides where it goes.
 */
#include "clioutput.h"

#include "hextext.h"
#include "settingsmodel.h"

#include <QJsonValue>

namespace {

QString yesNo(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

// A number that is none of the three placements gives an empty text. The JSON passes it on as an
// empty string, not as null.
QString placementText(int page)
{
    switch (page) {
    case SettingsModel::kGridPlacement:
        return QStringLiteral("box");
    case SettingsModel::kCompactPlacement:
        return QStringLiteral("compact box");
    case SettingsModel::kTabPlacement:
        return QStringLiteral("tab");
    default:
        return QString();
    }
}

// Splits at line breaks and drops the empty piece behind a final one: "a\nb\n" gives "a" and "b".
// Only one piece goes, so blank lines before it stay. An empty description splits into a single
// empty piece and so gives an empty list.
QStringList descriptionLines(const QString &description)
{
    QStringList lines = description.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A default QJsonValue is null, so a script can tell "there is none" from a text. Null and empty
// strings are treated alike.
QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// The groups whose settings the page shows and converts: every box, and
// the tab pages on show in tab order.
QVector<GroupInfo> groupsOnShow(const SettingsModel &model)
{
    QVector<GroupInfo> out;
    for (const GroupInfo &g : model.groups())
        if (g.page == SettingsModel::kGridPlacement || g.page == SettingsModel::kCompactPlacement)
            out << g;
    // Tab pages are skipped in the loop above because their order and whether they show come from
    // shownTabs(), not from the group list. The result has the boxes first, then the tabs.
    for (int gid : model.shownTabs())
        out << model.group(gid);
    return out;
}

} // namespace

// Works in two passes, since a cell can only be padded once the widest cell of its column is known
// from all rows. No rows give an empty text.
QString textTable(const QVector<QStringList> &rows)
{
    QVector<int> widths;
    for (const QStringList &row : rows)
        for (int c = 0; c < row.size(); ++c) {
            // Rows may differ in length. As c grows by one at a time, adding one zero width is
            // enough to make widths[c] valid.
            if (widths.size() <= c)
                widths << 0;
            widths[c] = qMax(widths[c], int(row.at(c).size()));
        }
    QString out;
    for (const QStringList &row : rows) {
        QString line;
        // With a widest cell of 7 characters, each cell of that column is filled to 9. The last
        // cell of a row stays bare, so a long text there does not stretch the shorter rows.
        for (int c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row.at(c).leftJustified(widths.at(c) + 2) : row.at(c);
        // Needed although the last cell is not padded: when it is empty, the padding of the cell
        // before it would end the line.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        // The last row ends in a line break too, so a caller can append the next heading directly.
        out += line + QLatin1Char('\n');
    }
    return out;
}

QString chipKind(int type)
{
    switch (type) {
    case 1:
        return QStringLiteral("trx");
    case 2:
        return QStringLiteral("tx");
    case 3:
        return QStringLiteral("rx");
    default:
        return QString();
    }
}

// The array sits inside an object, so other members can be added beside it without changing the
// shape scripts read.
QJsonObject chipsJson(const QVector<ChipInfo> &chips)
{
    QJsonArray list;
    for (const ChipInfo &chip : chips)
        list.append(QJsonObject {
            { QStringLiteral("cid"), chip.cid },
            { QStringLiteral("name"), chip.name },
            { QStringLiteral("type"), chipKind(chip.type) },
            { QStringLiteral("function"), chip.function },
            { QStringLiteral("band"), chip.band },
            { QStringLiteral("modulation"), chip.modulation },
            { QStringLiteral("dataRate"), chip.dataRate },
            { QStringLiteral("package"), chip.package },
        });
    return QJsonObject { { QStringLiteral("chips"), list } };
}

QString chipsText(const QVector<ChipInfo> &chips)
{
    QVector<QStringList> rows { { QStringLiteral("CHIP"), QStringLiteral("CID"), QStringLiteral("TYPE"),
        QStringLiteral("FUNCTION"), QStringLiteral("BAND"), QStringLiteral("MODULATION"),
        QStringLiteral("DATA RATE"), QStringLiteral("PACKAGE") } };
    for (const ChipInfo &chip : chips)
        rows << QStringList { chip.name, QString::number(chip.cid), chipKind(chip.type), chip.function,
            chip.band, chip.modulation, chip.dataRate, chip.package };
    return textTable(rows);
}

// QMap iterates by ascending key, so the registers come out in address order. Without a model each
// name is null. Addresses and values are plain numbers here, while the text table shows them in
// hex.
QJsonArray registersJson(const QMap<int, int> &registers, const SettingsModel *model)
{
    QJsonArray list;
    for (auto it = registers.cbegin(); it != registers.cend(); ++it)
        list.append(QJsonObject {
            { QStringLiteral("address"), it.key() },
            { QStringLiteral("value"), it.value() },
            { QStringLiteral("name"), orNull(model ? model->registerName(it.key()) : QString()) },
        });
    return list;
}

// Without a model the name cell is empty but still present, so each row keeps three cells.
QString registersText(const QMap<int, int> &registers, const SettingsModel *model)
{
    QVector<QStringList> rows { { QStringLiteral("ADDRESS"), QStringLiteral("VALUE"),
        QStringLiteral("NAME") } };
    for (auto it = registers.cbegin(); it != registers.cend(); ++it)
        rows << QStringList { hexNumber(it.key(), 2), hexNumber(it.value(), 2),
            model ? model->registerName(it.key()) : QString() };
    return textTable(rows);
}

QJsonArray unrepresentedJson(const QVector<UnrepresentedRegister> &registers)
{
    QJsonArray list;
    for (const UnrepresentedRegister &r : registers)
        list.append(QJsonObject {
            { QStringLiteral("address"), r.address },
            { QStringLiteral("value"), r.value },
            { QStringLiteral("name"), orNull(r.name) },
            { QStringLiteral("reason"), r.reason },
        });
    return list;
}

QString unrepresentedText(const QVector<UnrepresentedRegister> &registers)
{
    QVector<QStringList> rows { { QStringLiteral("ADDRESS"), QStringLiteral("VALUE"), QStringLiteral("NAME"),
        QStringLiteral("REASON") } };
    for (const UnrepresentedRegister &r : registers)
        rows << QStringList { hexNumber(r.address, 2), hexNumber(r.value, 2), r.name, r.reason };
    return textTable(rows);
}

// A negative value marks a register that no setting gives. Zero is a real value: 0 is written as
// 0, -1 as null.
QJsonArray absentJson(const QVector<AbsentRegister> &registers)
{
    QJsonArray list;
    for (const AbsentRegister &r : registers)
        list.append(QJsonObject {
            { QStringLiteral("address"), r.address },
            { QStringLiteral("name"), orNull(r.name) },
            { QStringLiteral("default"), r.value >= 0 ? QJsonValue(r.value) : QJsonValue() },
        });
    return list;
}

QString absentText(const QVector<AbsentRegister> &registers)
{
    QVector<QStringList> rows { { QStringLiteral("ADDRESS"), QStringLiteral("NAME"),
        QStringLiteral("DEFAULT") } };
    for (const AbsentRegister &r : registers)
        rows << QStringList { hexNumber(r.address, 2), r.name,
            r.value >= 0 ? hexNumber(r.value, 2) : QStringLiteral("-") };
    return textTable(rows);
}

QStringList absentLines(const QVector<AbsentRegister> &registers, const QString &source)
{
    if (registers.isEmpty())
        return {};
    QStringList kept;
    // The name brings its own leading blank, so a register without one leaves no gap before the
    // bracket. Passing the three texts in one arg() call keeps a percent sign in a name from being
    // taken as a placeholder.
    for (const AbsentRegister &r : registers)
        kept << QStringLiteral("%1%2 (%3)")
                    .arg(hexNumber(r.address, 2), r.name.isEmpty() ? QString() : QStringLiteral(" ") + r.name,
                        r.value >= 0 ? hexNumber(r.value, 2) : QStringLiteral("no setting gives it"));
    return { QStringLiteral("%1 holds no value for %2 registers of the chip; they keep the page's values: %3")
                 .arg(source)
                 .arg(registers.size())
                 .arg(kept.join(QStringLiteral(", "))) };
}

// page.model must be set, as it is dereferenced at once. The registers and description are taken
// from page.data as given and not converted again, so the caller must fill it from the same state
// of the model.
QJsonObject pageJson(const PageReport &page)
{
    const SettingsModel &model = *page.model;
    // Fetched once, before the loop, as the set is the same for each setting.
    const QSet<int> taking = model.takingPartGroups();
    QJsonArray settings;
    for (int eid : model.eids()) {
        const SettingItem &item = *model.item(eid);
        // Every setting of the model is listed, also those on pages not on show. "takesPart" joins
        // the two conditions applySetOption checks before an edit: the setting is enabled and its
        // group takes part. Where it is false, --set refuses the setting. "index" is null for a
        // text setting, which has no list to point into.
        QJsonObject s {
            { QStringLiteral("eid"), eid },
            { QStringLiteral("group"), item.gid() },
            { QStringLiteral("name"), item.info.name },
            { QStringLiteral("label"), item.label },
            { QStringLiteral("text"), item.text() },
            { QStringLiteral("index"),
                item.control.listMode ? QJsonValue(item.control.index) : QJsonValue() },
            { QStringLiteral("unit"), item.unit },
            { QStringLiteral("kind"),
                item.control.listMode ? QStringLiteral("list") : QStringLiteral("text") },
            { QStringLiteral("allowed"), model.allowed(eid) },
            { QStringLiteral("min"), orNull(item.min) },
            { QStringLiteral("max"), orNull(item.max) },
            { QStringLiteral("enabled"), item.enabled },
            { QStringLiteral("takesPart"), item.enabled && taking.contains(item.gid()) },
            { QStringLiteral("problem"), orNull(model.problem(eid)) },
        };
        // A text setting has no "options" member at all, rather than a null one; "kind" tells
        // which to expect.
        if (item.control.listMode)
            s.insert(QStringLiteral("options"), QJsonArray::fromStringList(item.control.options));
        settings.append(s);
    }
    QJsonArray groups;
    for (const GroupInfo &g : groupsOnShow(model))
        groups.append(QJsonObject {
            { QStringLiteral("gid"), g.gid },
            { QStringLiteral("placement"), placementText(g.page) },
            { QStringLiteral("title"), g.title },
            { QStringLiteral("tab"), orNull(g.page == SettingsModel::kTabPlacement ? g.tabName : QString()) },
        });
    QJsonObject out {
        { QStringLiteral("chip"),
            QJsonObject { { QStringLiteral("cid"), model.chip().cid },
                { QStringLiteral("name"), model.chip().name } } },
        { QStringLiteral("settings"), settings },
        { QStringLiteral("groups"), groups },
        { QStringLiteral("registers"), registersJson(page.data.registers, &model) },
        { QStringLiteral("description"),
            QJsonArray::fromStringList(descriptionLines(page.data.description)) },
    };
    // Without an import both members are left out. An import that lost nothing has them as empty
    // arrays, so the two cases stay distinct.
    if (page.imported) {
        out.insert(QStringLiteral("unrepresented"), unrepresentedJson(page.unrepresented));
        out.insert(QStringLiteral("absent"), absentJson(page.absent));
    }
    return out;
}

// Gives the sections in a fixed order: settings, groups, registers, description and, after an
// import, what it could not carry over. Like pageJson it needs page.model set.
QString pageText(const PageReport &page)
{
    const SettingsModel &model = *page.model;
    QString out = QStringLiteral("%1 (cid %2)\n\nSettings\n").arg(model.chip().name).arg(model.chip().cid);
    QVector<QStringList> rows { { QStringLiteral("EID"), QStringLiteral("GROUP"), QStringLiteral("NAME"),
        QStringLiteral("LABEL"), QStringLiteral("TEXT"), QStringLiteral("INDEX"), QStringLiteral("UNIT"),
        QStringLiteral("ENABLED"), QStringLiteral("ALLOWED") } };
    for (int eid : model.eids()) {
        const SettingItem &item = *model.item(eid);
        // The ALLOWED column serves both kinds: a list setting shows its choices, as in "A | B", a
        // text setting what model.allowed() says. INDEX is "-" for a text setting. The unit is
        // trimmed here, while the JSON keeps it as the model has it.
        rows << QStringList { hexNumber(eid, 4), QString::number(item.gid()), item.info.name, item.label,
            item.text(), item.control.listMode ? QString::number(item.control.index) : QStringLiteral("-"),
            item.unit.trimmed(), yesNo(item.enabled),
            item.control.listMode ? item.control.options.join(QStringLiteral(" | ")) : model.allowed(eid) };
    }
    out += textTable(rows);

    out += QStringLiteral("\nGroups on show\n");
    QVector<QStringList> groups { { QStringLiteral("GID"), QStringLiteral("PLACEMENT"),
        QStringLiteral("TITLE"), QStringLiteral("TAB") } };
    for (const GroupInfo &g : groupsOnShow(model))
        groups << QStringList { QString::number(g.gid), placementText(g.page), g.title,
            g.page == SettingsModel::kTabPlacement ? g.tabName : QString() };
    out += textTable(groups);

    out += QStringLiteral("\nRegisters\n") + registersText(page.data.registers, &model);
    // The description goes in unchanged. The heading that may follow starts with a line break,
    // which ends a description that lacks its own.
    out += QStringLiteral("\nDescription\n") + page.data.description;
    if (page.imported) {
        out += QStringLiteral("\nNot represented\n");
        // An empty list would still print its header row, so "none" takes the place of the table.
        // The absent registers below are handled the same way.
        out += page.unrepresented.isEmpty() ? QStringLiteral("none\n")
                                            : unrepresentedText(page.unrepresented);
        out += QStringLiteral("\nAbsent from the import (the page's values kept)\n");
        out += page.absent.isEmpty() ? QStringLiteral("none\n") : absentText(page.absent);
    }
    return out;
}

// These words also go into the JSON of boardJson and portsJson, so rewording one changes what
// scripts compare. The switch has no default, which lets a compiler warn when a new result is not
// handled; the return after it covers a value outside the enumeration.
QString identificationText(PortTrial::Result result)
{
    switch (result) {
    case PortTrial::Result::Found:
        return QStringLiteral("found");
    case PortTrial::Result::CannotOpen:
        return QStringLiteral("cannot open");
    case PortTrial::Result::NoAnswer:
        return QStringLiteral("no answer");
    case PortTrial::Result::WrongAnswer:
        return QStringLiteral("wrong answer");
    case PortTrial::Result::BrokenAnswer:
        return QStringLiteral("broken answer");
    }
    return QString();
}

// There is no header row; textTable treats the first board like the others. requested is the same
// number for each board: 12 registers done out of 16 reads "written 12/16".
QString boardLines(const QVector<BoardResult> &boards, int requested, bool verify)
{
    QVector<QStringList> rows;
    for (const BoardResult &b : boards) {
        const QString verdict = b.ok() ? QStringLiteral("ok") : QStringLiteral("FAILED: ") + b.failure();
        // verify is tested first: when no read-back was asked for, the outcome's verified flag
        // says nothing about the board.
        const QString checked = !verify ? QStringLiteral("not read back")
            : b.outcome.verified        ? QStringLiteral("verified")
                                        : QStringLiteral("not verified");
        // The verdict comes last because a failure text can be long, and the last cell does not
        // widen the line of other boards. A negative board id means none is known and shows as
        // "board -".
        rows << QStringList { b.port,
            b.boardId >= 0 ? QStringLiteral("board %1").arg(b.boardId) : QStringLiteral("board -"),
            QStringLiteral("written %1/%2").arg(b.outcome.done).arg(requested), checked,
            QStringLiteral("%1 ms").arg(b.elapsedMs), verdict };
    }
    return textTable(rows);
}

QJsonObject boardJson(const BoardResult &board, int requested, bool verify)
{
    QJsonArray mismatches;
    for (const RegisterMismatch &m : board.outcome.mismatches)
        mismatches.append(QJsonObject { { QStringLiteral("address"), m.address },
            { QStringLiteral("written"), m.written }, { QStringLiteral("read"), m.read } });
    // QJsonArray cannot be built from a list of int directly, so the rejected and the missing
    // registers are both copied through this.
    const auto numbers = [](const QList<int> &list) {
        QJsonArray out;
        for (int n : list)
            out.append(n);
        return out;
    };
    // "verify" says whether a read-back was asked for, "verified" how it ended, so a false
    // "verified" has to be read together with "verify". "error" is null when failure() gives no
    // text. The time is stored as a double, which holds whole milliseconds exactly up to 2^53.
    return QJsonObject {
        { QStringLiteral("port"), board.port },
        { QStringLiteral("identification"), identificationText(board.identification) },
        { QStringLiteral("boardId"), board.boardId >= 0 ? QJsonValue(board.boardId) : QJsonValue() },
        { QStringLiteral("ok"), board.ok() },
        { QStringLiteral("requested"), requested },
        { QStringLiteral("written"), board.outcome.done },
        { QStringLiteral("verify"), verify },
        { QStringLiteral("verified"), board.outcome.verified },
        { QStringLiteral("elapsedMs"), double(board.elapsedMs) },
        { QStringLiteral("error"), orNull(board.failure()) },
        { QStringLiteral("rejected"), numbers(board.outcome.rejected) },
        { QStringLiteral("mismatches"), mismatches },
        { QStringLiteral("missing"), numbers(board.outcome.missing) },
    };
}

QString portLines(const QVector<BoardResult> &ports)
{
    QVector<QStringList> rows;
    for (const BoardResult &p : ports) {
        // Starts from the plain result. A board that was identified replaces it with its id; a
        // wrong answer that still carried an id keeps the text and adds it, as in "wrong answer
        // (identification 3)".
        QString what = identificationText(p.identification);
        if (p.identified())
            what = QStringLiteral("board %1").arg(p.boardId);
        else if (p.identification == PortTrial::Result::WrongAnswer && p.boardId >= 0)
            what += QStringLiteral(" (identification %1)").arg(p.boardId);
        rows << QStringList { p.port, what };
    }
    return textTable(rows);
}

// "boardId" is filled whenever an id is known, which can include a wrong answer. A script has to
// look at "result" to learn whether a board was found.
QJsonObject portsJson(const QVector<BoardResult> &ports)
{
    QJsonArray list;
    for (const BoardResult &p : ports)
        list.append(QJsonObject {
            { QStringLiteral("port"), p.port },
            { QStringLiteral("result"), identificationText(p.identification) },
            { QStringLiteral("boardId"), p.boardId >= 0 ? QJsonValue(p.boardId) : QJsonValue() },
        });
    return QJsonObject { { QStringLiteral("ports"), list } };
}

/*
 * Finds content in a chip database that a page could not use: validator patterns, looping item
 * links, register addresses and oversized tables. Most checks work on records already read and
 * return user-readable texts, where an empty list means no fault; checkChipSize instead queries
 * row counts and uses its return value for a failed query. checkChipDatabase joins the texts into
 * one message, so they name the chip, list or row concerned.
 */
#include "contentcheck.h"

#include "dboperator.h"

#include "hextext.h"

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace {

// The texts of this file, for the translators.
struct ContentCheck
{
    Q_DECLARE_TR_FUNCTIONS(ContentCheck)
};

// Deepest nesting of groups, not counting brackets inside character classes
// or escaped ones.
int nestingDepth(const QString &pattern)
{
    // For example, "(a(b)c)" gives 2, while "[(]\((x)" gives 1: the first bracket is in a class,
    // the second is escaped.
    int depth = 0;
    int deepest = 0;
    bool inClass = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Tested before the class state, so that an escaped "]" inside a class does not end it.
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (inClass) {
            if (c == QLatin1Char(']'))
                inClass = false;
            continue;
        }
        // A closing bracket never takes depth below 0. Otherwise a stray ")" would hide later
        // nesting: ")((" counts as 2, not 1.
        if (c == QLatin1Char('['))
            inClass = true;
        else if (c == QLatin1Char('('))
            deepest = qMax(deepest, ++depth);
        else if (c == QLatin1Char(')'))
            depth = qMax(0, depth - 1);
    }
    return deepest;
}

} // namespace

bool isSafePattern(const QString &pattern, QString *why)
{
    auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    // Length and nesting are tested before isValid() below, which compiles the pattern. Exactly
    // 512 characters still pass.
    if (pattern.size() > kMaxPatternLength)
        return refuse(ContentCheck::tr("longer than %1 characters").arg(kMaxPatternLength));
    if (nestingDepth(pattern) > kMaxPatternNesting)
        return refuse(ContentCheck::tr("groups nested deeper than %1").arg(kMaxPatternNesting));
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    if (!re.isValid())
        return refuse(re.errorString());
    return true;
}

QStringList findUnsafePatterns(const QVector<OptionInfo> &options)
{
    QStringList out;
    QSet<int> seen;
    for (const OptionInfo &o : options) {
        // Only the first row of a pattern list is its pattern.
        if (!isPatternOid(o.oid) || seen.contains(o.oid))
            continue;
        // Marked before the check, so later rows of this list are skipped whether its first row
        // passes or not. The result therefore depends on the order of the rows in options.
        seen.insert(o.oid);
        QString why;
        if (!isSafePattern(o.pattern, &why))
            out << ContentCheck::tr("the validator pattern of option list %1 is refused: %2")
                       .arg(o.oid)
                       .arg(why);
    }
    return out;
}

QStringList findLinkLoops(const QVector<ItemsLinkInfo> &links, const QVector<ChipInfo> &chips)
{
    QMap<int, QString> names;
    for (const ChipInfo &c : chips)
        names.insert(c.cid, c.name);

    // Per chip: source -> targets it changes.
    QMap<int, QMap<int, QVector<int>>> graphs;
    for (const ItemsLinkInfo &l : links) {
        // A link that sets neither a list nor a default value adds no edge, so a ring containing
        // such a link is not a loop.
        const bool changesTarget = isListOid(l.oid) || !l.defValue.isEmpty();
        if (changesTarget && !graphs[l.cid][l.activeEid].contains(l.eid))
            graphs[l.cid][l.activeEid].append(l.eid);
    }

    QStringList out;
    for (auto chip = graphs.cbegin(); chip != graphs.cend(); ++chip) {
        const QMap<int, QVector<int>> &graph = chip.value();
        // Depth-first search with colours, on a stack of its own: a damaged
        // database may chain any number of links. A grey node met again
        // closes a loop.
        QHash<int, int> colour; // absent white, 1 grey, 2 black
        QSet<QString> reported;
        for (auto root = graph.cbegin(); root != graph.cend(); ++root) {
            if (colour.contains(root.key()))
                continue;
            QVector<QPair<int, int>> stack { { root.key(), 0 } }; // node, next edge
            colour[root.key()] = 1;
            while (!stack.isEmpty()) {
                const int node = stack.last().first;
                // A target without links of its own is not a key of the graph. The const lookup
                // then gives an empty list, which this reference keeps alive, and the node is
                // finished at once.
                const QVector<int> &edges = graph[node];
                if (stack.last().second >= edges.size()) {
                    colour[node] = 2;
                    stack.removeLast();
                    continue;
                }
                // The edge index moves on before the push below, so the search resumes at the
                // following edge when it returns to this node.
                const int next = edges.at(stack.last().second++);
                if (colour.value(next) == 1) {
                    QStringList loop;
                    bool inLoop = false;
                    // The stack holds the path from the root, and the part from next onwards is
                    // the loop. With links 1 to 2, 2 to 3 and 3 to 2, the stack is 1, 2, 3 and
                    // next is 2, so the text runs 2, 3, 2 without the 1. A link from an item to
                    // itself gives a loop of one.
                    for (const auto &frame : qAsConst(stack)) {
                        inLoop = inLoop || frame.first == next;
                        if (inLoop)
                            loop << hexNumber(frame.first, 4);
                    }
                    loop << hexNumber(next, 4);
                    const QString text
                        = QStringLiteral("%1: %2").arg(names.value(chip.key(), QString::number(chip.key())),
                            loop.join(QStringLiteral(" -> ")));
                    if (!reported.contains(text)) {
                        reported.insert(text);
                        out << text;
                    }
                } else if (!colour.contains(next)) {
                    // Black nodes are not entered again, so each node is pushed once and the
                    // search ends. A second loop through a finished node may go unlisted, but an
                    // empty result still means there is none.
                    colour[next] = 1;
                    stack.append({ next, 0 });
                }
            }
        }
    }
    return out;
}

QStringList checkChipRegisters(const QVector<RegisterInfo> &registers)
{
    QStringList errors;
    // The rows must belong to a single chip, since different chips may use the same address.
    QHash<int, int> firstRow; // address -> id of the row that named it first
    for (const RegisterInfo &reg : registers) {
        if (!isChipRegisterAddress(reg.rid)) {
            errors.append(
                ContentCheck::tr("registerTable row %1: the register address %2 lies outside 0x0000..%3")
                    .arg(reg.id)
                    .arg(reg.rid)
                    .arg(hexNumber(kMaxChipRegisterAddress, 4)));
            continue;
        }
        // Later repeats refer to the first row: if rows 5, 8 and 9 share an address, 8 and 9 both
        // name row 5.
        const auto first = firstRow.constFind(reg.rid);
        if (first != firstRow.cend()) {
            errors.append(ContentCheck::tr("registerTable row %1: register %2 is listed by row %3 already")
                              .arg(reg.id)
                              .arg(hexNumber(reg.rid, 4))
                              .arg(first.value()));
            continue;
        }
        firstRow.insert(reg.rid, reg.id);
    }
    return errors;
}

QString chipTableFault(const QString &chipName, const char *table, qint64 rows)
{
    for (const ChipTableLimit &limit : kChipTableLimits) {
        // A count equal to the limit passes, and a table without a limit gives an empty text.
        if (qstrcmp(limit.table, table) != 0 || rows <= limit.maxRows)
            continue;
        // This text leaves out the chip, so checkChipDatabase can merge the copies that come from
        // different chips.
        if (qstrcmp(table, "optionTable") == 0)
            return ContentCheck::tr("%1 holds %2 rows; a chip database may have at most %3")
                .arg(QLatin1String(table))
                .arg(rows)
                .arg(limit.maxRows);
        return ContentCheck::tr("%1 holds %2 rows of %3; a chip may have at most %4")
            .arg(QLatin1String(table))
            .arg(rows)
            .arg(chipName)
            .arg(limit.maxRows);
    }
    return QString();
}

bool checkChipSize(DbOperator &db, const ChipInfo &chip, QStringList &tooLarge)
{
    for (const ChipTableLimit &limit : kChipTableLimits) {
        qint64 rows = 0;
        // countRows accepts a fixed list of table names, so a table added to kChipTableLimits must
        // be added there too, or this check fails. A permitted table that the file lacks counts as
        // 0 rows.
        if (!db.countRows(QLatin1String(limit.table), chip.cid, rows))
            return false;
        const QString fault = chipTableFault(chip.name, limit.table, rows);
        if (!fault.isEmpty())
            tooLarge << fault;
    }
    return true;
}

#pragma once

// Seeded random edits of a chip page, made as a user would (pick an option,
// type a text its field accepts), with a fingerprint of everything the page
// shows and converts to after each edit. The fingerprints of a recorded run
// are kept in data/; replaying the same seeds must give the same ones, so a
// change below the pages that alters any setting, label, enabled state, tab,
// panel title, register or description line shows up here.

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace replay {

// What the driver needs to know of one setting to edit it.
struct Field
{
    int eid = 0;
    bool list = false;
    int options = 0; // list entries
    QString pattern; // text fields: the validator pattern, empty for none
    bool enabled = true;
};

// A page the driver edits, with or without widgets.
struct Page
{
    std::function<QVector<Field>()> fields;
    std::function<void(int eid, int index)> choose;
    std::function<void(int eid, const QString &text)> type;
    // What the settings hold and convert to, as text: every setting's
    // control state, label and enabled flag, the tab pages on show, the
    // registers and the description. Pages without widgets give this alone.
    std::function<QString()> settings;
    // What only the window shows besides (box titles, the arrow); may be null.
    std::function<QString()> screen;
};

inline bool accepts(const QString &pattern, const QString &text)
{
    if (pattern.isEmpty())
        return true;
    const QRegularExpression re(QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z"));
    return re.match(text).hasMatch();
}

// A text for a field: numbers of many sizes and shapes, hexadecimal words,
// and for fields without a pattern now and then something that is no number.
inline QString randomText(QRandomGenerator &rng, const QString &pattern)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        QString text;
        switch (rng.bounded(7)) {
        case 0:
            text = QString::number(rng.bounded(10));
            break;
        case 1:
            text = QString::number(rng.bounded(1000));
            break;
        case 2:
            text = QString::number(rng.bounded(2000000) - 1000);
            break;
        case 3: {
            // Drawn one after the other: the order of the operands of "+" is
            // the compiler's choice, and the recorded runs drew the
            // fraction first.
            const quint32 fraction = rng.bounded(10000);
            const quint32 whole = rng.bounded(1200);
            text = QString::number(whole) + QLatin1Char('.') + QString::number(fraction);
            break;
        }
        case 4:
            text = QString::number(rng.generate() >> rng.bounded(32), 16).toUpper();
            break;
        case 5:
            text = QStringLiteral("-") + QString::number(rng.bounded(200));
            break;
        default:
            text = pattern.isEmpty() ? QStringList { QString(), QStringLiteral("x"), QStringLiteral("1e3"),
                QStringLiteral("0.0000001") }
                                           .at(rng.bounded(4))
                                     : QString::number(rng.bounded(100000) / 10.0);
            break;
        }
        if (accepts(pattern, text))
            return text;
    }
    return QString();
}

inline QString hash(const QString &state)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(state.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
}

// "settings/screen", or "settings" alone for a page without widgets. With
// TAVRO_REPLAY_DUMP set, the states themselves are appended to that file.
inline QString fingerprint(const Page &page)
{
    const QString dump = qEnvironmentVariable("TAVRO_REPLAY_DUMP");
    if (!dump.isEmpty()) {
        QFile file(dump);
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write((page.settings() + QStringLiteral("\n----\n")
                + (page.screen ? page.screen() : QString()) + QStringLiteral("\n====\n"))
                           .toUtf8());
    }
    const QString settings = hash(page.settings());
    return page.screen ? settings + QLatin1Char('/') + hash(page.screen()) : settings;
}

// Two fingerprints agree where both have a part: a page without widgets is
// compared on its settings alone.
inline bool sameFingerprint(const QString &a, const QString &b)
{
    return a.section(QLatin1Char('/'), 0, 0) == b.section(QLatin1Char('/'), 0, 0)
        && (!a.contains(QLatin1Char('/')) || !b.contains(QLatin1Char('/')) || a == b);
}

// Runs `edits` edits with the given seed; returns one fingerprint per edit,
// the first for the page as it opened.
inline QStringList run(Page &page, quint32 seed, int edits)
{
    QRandomGenerator rng(seed);
    QStringList prints { fingerprint(page) };
    for (int n = 0; n < edits; ++n) {
        const QVector<Field> fields = page.fields();
        QVector<Field> editable;
        for (const Field &f : fields)
            if (f.enabled)
                editable.append(f);
        if (editable.isEmpty())
            break;
        const Field &f = editable.at(rng.bounded(editable.size()));
        if (f.list) {
            if (f.options > 0)
                page.choose(f.eid, rng.bounded(f.options));
        } else {
            page.type(f.eid, randomText(rng, f.pattern));
        }
        prints.append(fingerprint(page));
    }
    return prints;
}

// One recorded sequence: chip, seed and the fingerprints.
struct Recorded
{
    QString chip;
    quint32 seed = 0;
    QStringList prints;
};

inline QVector<Recorded> readRecorded(const QString &path)
{
    QVector<Recorded> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    while (!file.atEnd()) {
        const QStringList parts = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char(' '));
        if (parts.size() < 3 || parts.first().startsWith(QLatin1Char('#')))
            continue;
        out.append({ parts.at(0), parts.at(1).toUInt(), parts.mid(2) });
    }
    return out;
}

// A replay's rows: the recorded sequences of each chip in runs of `perRow`,
// so that a failure names its row and one row runs alone
// (test_pagereplay 'widgetsReplay:KQ3530A from 10').
struct Row
{
    QString chip;
    int first = 0; // the index of the row's first sequence among its chip's
    int count = 0;
};

inline QVector<Row> rowsOf(const QVector<Recorded> &recorded, int perRow)
{
    QStringList chips;
    QHash<QString, int> sequences;
    for (const Recorded &r : recorded) {
        if (!sequences.contains(r.chip))
            chips.append(r.chip);
        ++sequences[r.chip];
    }
    QVector<Row> rows;
    for (const QString &chip : chips) {
        for (int first = 0; first < sequences.value(chip); first += perRow)
            rows.append({ chip, first, qMin(perRow, sequences.value(chip) - first) });
    }
    return rows;
}

// The sequences of one row, as far as TAVRO_REPLAY_SEQUENCES (the first n of
// each chip) and TAVRO_REPLAY_ONLY ("<chip> <seed>") let them run.
inline QVector<Recorded> sequencesOf(
    const QVector<Recorded> &recorded, const QString &chip, int first, int count)
{
    const int limit = qEnvironmentVariableIsSet("TAVRO_REPLAY_SEQUENCES")
        ? qEnvironmentVariableIntValue("TAVRO_REPLAY_SEQUENCES")
        : recorded.size();
    const QString only = qEnvironmentVariable("TAVRO_REPLAY_ONLY");
    QVector<Recorded> out;
    int index = 0;
    for (const Recorded &r : recorded) {
        if (r.chip != chip)
            continue;
        const int at = index++;
        if (at < first || at >= first + count || at >= limit)
            continue;
        if (!only.isEmpty() && only != r.chip + QLatin1Char(' ') + QString::number(r.seed))
            continue;
        out.append(r);
    }
    return out;
}

} // namespace replay

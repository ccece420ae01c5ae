#pragma once

#include "boardjob.h"
#include "mapimport.h"
#include "records.h"
#include "registerdata.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

class SettingsModel;

// What tavro-cli prints, as plain functions of values: the human-readable
// tables and the JSON of --json, whose shape cli/README.md documents and
// scripts rely on (names in English, never translated; members are only
// ever added).

// Columns padded to their widest cell, two blanks apart; the first row is
// the header. Trailing blanks are cut.
[[nodiscard]] QString textTable(const QVector<QStringList> &rows);

// The chip kind of chipsTable: "trx", "tx", "rx"; empty for another number.
[[nodiscard]] QString chipKind(int type);

// chips
[[nodiscard]] QJsonObject chipsJson(const QVector<ChipInfo> &chips);
[[nodiscard]] QString chipsText(const QVector<ChipInfo> &chips);

// A page: every setting, the groups on show, the registers it converts to
// and their description, and what an import could not represent.
struct PageReport
{
    const SettingsModel *model = nullptr;
    RegisterData data; // the page's conversion
    QVector<UnrepresentedRegister> unrepresented;
    QVector<AbsentRegister> absent; // the chip's registers the map did not hold
    bool imported = false; // the page came from a register map
};
[[nodiscard]] QJsonObject pageJson(const PageReport &page);
[[nodiscard]] QString pageText(const PageReport &page);

// Registers with their names (from the page's chip when there is one).
[[nodiscard]] QJsonArray registersJson(const QMap<int, int> &registers, const SettingsModel *model);
[[nodiscard]] QString registersText(const QMap<int, int> &registers, const SettingsModel *model);
[[nodiscard]] QJsonArray unrepresentedJson(const QVector<UnrepresentedRegister> &registers);
[[nodiscard]] QString unrepresentedText(const QVector<UnrepresentedRegister> &registers);
// "default": what the page gives the register; null when no setting does.
[[nodiscard]] QJsonArray absentJson(const QVector<AbsentRegister> &registers);
[[nodiscard]] QString absentText(const QVector<AbsentRegister> &registers);
// The line for standard error: what `source` (a file, the board's answer)
// left out of the chip's registers and the values they keep; none when it
// left out none.
[[nodiscard]] QStringList absentLines(const QVector<AbsentRegister> &registers, const QString &source);

// Boards: one line each (port, board id, registers written, verified, time,
// verdict), and their JSON.
[[nodiscard]] QString boardLines(const QVector<BoardResult> &boards, int requested, bool verify);
[[nodiscard]] QJsonObject boardJson(const BoardResult &board, int requested, bool verify);
// ports: the board found on each port, or why none.
[[nodiscard]] QString portLines(const QVector<BoardResult> &ports);
[[nodiscard]] QJsonObject portsJson(const QVector<BoardResult> &ports);
// "found", "cannot open", "no answer", "wrong answer", "broken answer".
[[nodiscard]] QString identificationText(PortTrial::Result result);

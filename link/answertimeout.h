#pragma once

#include <QString>

class QVariant;

// How long the window gives the board to answer one attempt of an exchange
// ("Set", the register table's reads and writes, reading a page from the
// board). A slow adapter, or a board behind a slow bridge, needs more than a
// board on a local port; the site says so in [link] answerTimeoutMs.
struct AnswerTimeout
{
    static constexpr int kDefaultMs = 1000;
    // Also the bounds of tavro-cli's --timeout-ms: below 10 ms no board
    // answers, above ten minutes a value is a typing error.
    static constexpr int kMinMs = 10;
    static constexpr int kMaxMs = 600000;

    int ms = kDefaultMs;
    // The setting was there but not usable; text is what the file holds.
    bool refused = false;
    QString text;
};

// The answer time a setting's value gives: a missing value the default; a
// whole number from kMinMs to kMaxMs itself; anything else (an empty value
// too) the default, refused.
[[nodiscard]] AnswerTimeout answerTimeoutFrom(const QVariant &value);

// Reads [link] answerTimeoutMs from the site settings file at every call, so
// an edited file counts from the next exchange. A refused value is logged
// the first time this reader meets it, not at every exchange.
class AnswerTimeoutSetting
{
public:
    [[nodiscard]] int read();

private:
    bool reported = false;
    QString reportedText;
};

/*
 * Turns the bytes of an exported register file into an address-to-value map, or into a message
 * saying why that failed. readExportedFile reads the file, chooses parseSbinImage or
 * parseRfConfigHeader by the suffix and puts the file name in front of a parser's message. The
 * header route is a small hand-written parser: HeaderParser pulls tokens from Lexer one at a time,
 * recognises the definition and has parseCNumber convert the numbers. Its list-reading helpers
 * return false with the text left in the error member, and failure() turns that text into the
 * result.
 */
#include "exportread.h"

#include "hextext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

// The texts of this file, for the translators.
struct ExportedFile
{
    // Gives the struct a static tr() whose translation context is the struct's name, so renaming
    // it detaches the existing translations of these texts.
    Q_DECLARE_TR_FUNCTIONS(ExportedFile)
};

// Builds a fresh result, so ok stays false and the map empty: registers collected before the error
// never reach the caller.
ExportedRegisters failure(const QString &why)
{
    ExportedRegisters result;
    result.error = why;
    return result;
}

QString tooLarge()
{
    return ExportedFile::tr("the file is larger than an exported register file can be (%1 bytes)")
        .arg(kMaxExportedFileBytes);
}

// What a line holds where something else was expected: its text in quotes,
// or, for a byte that shows as nothing or as garbage (a NUL, a control byte,
// a byte outside ASCII), the byte's value.
QString foundText(const QByteArray &text)
{
    // Works for signed and unsigned char alike: a byte from 0x80 up is either negative and fails
    // the first test, or above 0x7E and fails the second.
    const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
    if (text.size() == 1 && !printable(text.at(0)))
        return ExportedFile::tr("the byte %1").arg(hexNumber(quint8(text.at(0)), 2));
    QString shown;
    // The cast to quint8 keeps bytes from 0x80 up from becoming negative numbers. Among tokens of
    // several bytes only a literal can hold such a byte.
    for (char c : text)
        shown += printable(c) ? QString(QLatin1Char(c)) : QStringLiteral("\\x") + hexDigits(quint8(c), 2);
    return ExportedFile::tr("\"%1\"").arg(shown);
}

// A quoted literal arrives as one Punctuation token with its quotes, so the character literal '{'
// has three bytes and is('{') does not take it for a brace. End has an empty text.
struct Token
{
    enum Kind { End, Identifier, Number, Punctuation };
    Kind kind = End;
    QByteArray text;
    int line = 1;

    bool is(char c) const { return kind == Punctuation && text.size() == 1 && text.at(0) == c; }
};

// Spelled out as ASCII ranges, so the locale has no say; a letter outside ASCII becomes
// Punctuation, byte by byte.
bool isIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isIdentifierChar(char c)
{
    return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A line ends at LF, CR or CR LF: headers come from every kind of editor,
// old Mac ones included, and a mix is read line by line as it stands.
bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The bytes of the line end at pos: 2 for CR LF, 1 for a lone CR or LF, 0
// for anything else.
int lineEndLength(const QByteArray &data, int pos)
{
    if (pos >= data.size() || !isLineEnd(data.at(pos)))
        return 0;
    return data.at(pos) == '\r' && pos + 1 < data.size() && data.at(pos + 1) == '\n' ? 2 : 1;
}

// Counts the line ends in [from, to), CR LF as one: "a\r\nb\rc" gives 2. Other bytes are stepped
// over one at a time, which is what the max with 1 is for.
int countLineEnds(const QByteArray &data, int from, int to)
{
    int lines = 0;
    while (from < to) {
        const int length = lineEndLength(data, from);
        lines += length > 0 ? 1 : 0;
        from += std::max(length, 1);
    }
    return lines;
}

// The C tokens of a header, one at a time: comments, preprocessor lines and
// string literals are passed over, line breaks counted. Every step moves on
// by at least one byte, so a file of n bytes gives at most n tokens.
class Lexer
{
public:
    explicit Lexer(const QByteArray &bytes)
        : data(bytes)
    {
    }

    // The next token; End at the end of the file. False with error set for
    // a comment that never ends.
    bool next(Token &token, QString &error)
    {
        // A token that was put back comes before any new text. It keeps the line it was first read
        // on.
        if (!pending.isEmpty()) {
            token = pending.takeLast();
            return true;
        }
        if (!skipSpace(error))
            return false;
        token = Token {};
        // Taken after skipSpace, so it is the line the token starts on. No token contains a line
        // end, which is why the code below never has to change the counter.
        token.line = line;
        // The token is still the default End here, and asking again at the end of the data gives
        // End again.
        if (pos >= data.size())
            return true;
        const char c = data.at(pos);
        const int start = pos;
        if (isIdentifierStart(c)) {
            while (pos < data.size() && isIdentifierChar(data.at(pos)))
                ++pos;
            token.kind = Token::Identifier;
        } else if (isDigit(c)) {
            // A preprocessing number: digits, letters (0x, suffixes), dots.
            while (pos < data.size() && (isIdentifierChar(data.at(pos)) || data.at(pos) == '.'))
                ++pos;
            token.kind = Token::Number;
        } else if (c == '"' || c == '\'') {
            skipLiteral(c);
            token.kind = Token::Punctuation;
        } else {
            // Whatever is left, a NUL or a stray byte included, becomes a token of one byte; the
            // parser decides whether it matters where it stands.
            ++pos;
            token.kind = Token::Punctuation;
        }
        token.text = data.mid(start, pos - start);
        // From here to the next line end a '#' is ordinary punctuation, not the start of a
        // directive.
        atLineStart = false;
        return true;
    }

    void putBack(const Token &token) { pending.append(token); }

private:
    bool skipSpace(QString &error)
    {
        while (pos < data.size()) {
            const char c = data.at(pos);
            // The only place that sets atLineStart again. The comment and directive skippers stop
            // before the line end that closes them, so that it is counted here once.
            if (const int length = lineEndLength(data, pos)) {
                ++line;
                pos += length;
                atLineStart = true;
            } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
                ++pos;
            } else if (c == '/' && pos + 1 < data.size() && data.at(pos + 1) == '*') {
                if (!skipBlockComment(error))
                    return false;
            } else if (c == '/' && pos + 1 < data.size() && data.at(pos + 1) == '/') {
                skipToLineEnd();
            } else if (c == '#' && atLineStart) {
                if (!skipDirective(error))
                    return false;
            } else {
                return true;
            }
        }
        return true;
    }

    bool skipBlockComment(QString &error)
    {
        const int startLine = line;
        const int end = data.indexOf("*/", pos + 2);
        // pos stays on the comment when this fails, so the next call fails with the same message.
        // declaratorFollows relies on it: its false does not tell an error from a mismatch, and
        // parse() meets the error again on its next read.
        if (end < 0) {
            error = ExportedFile::tr("line %1: a comment that never ends").arg(startLine);
            return false;
        }
        // Must run before pos moves, since it counts the line ends between the old pos and the
        // closing mark.
        line += countLineEnds(data, pos, end);
        pos = end + 2;
        return true;
    }

    // A preprocessor line, with its continuations and the comments in it.
    bool skipDirective(QString &error)
    {
        while (pos < data.size()) {
            const char c = data.at(pos);
            if (isLineEnd(c))
                return true;
            // A backslash right before a line end continues the directive. The line is counted
            // here because skipSpace will not see this line end.
            if (c == '\\' && lineEndLength(data, pos + 1) > 0) {
                pos += 1 + lineEndLength(data, pos + 1);
                ++line;
            } else if (c == '/' && pos + 1 < data.size() && data.at(pos + 1) == '*') {
                // A comment inside a directive may span lines; the directive then goes on behind
                // it, on the line where the comment closed.
                if (!skipBlockComment(error))
                    return false;
            } else if (c == '/' && pos + 1 < data.size() && data.at(pos + 1) == '/') {
                skipToLineEnd();
            } else {
                ++pos;
            }
        }
        return true;
    }

    // A string or character literal ends at its closing quote, or at the
    // line's end when it has none.
    void skipLiteral(char quote)
    {
        ++pos;
        while (pos < data.size() && !isLineEnd(data.at(pos))) {
            const char c = data.at(pos++);
            // Steps over the escaped byte, so \" does not close the literal. A backslash before a
            // line end skips nothing, and the loop stops there.
            if (c == '\\' && pos < data.size() && !isLineEnd(data.at(pos)))
                ++pos;
            else if (c == quote)
                return;
        }
    }

    // To the line end, which is left for skipSpace to count.
    void skipToLineEnd()
    {
        while (pos < data.size() && !isLineEnd(data.at(pos)))
            ++pos;
    }

    // A reference, not a copy: the bytes must outlive the lexer.
    const QByteArray &data;
    int pos = 0;
    int line = 1;
    bool atLineStart = true;
    // Used as a stack. takeIf reads through next() before it puts a token back, so it holds one
    // token at most.
    QVector<Token> pending;
};

// A C integer constant as written: value, or why it is none.
struct CNumber
{
    bool valid = false; // a number at all
    bool huge = false; // a number beyond every bound below
    qint64 value = 0;
};

// Strips the suffix, picks the base from the prefix and checks each digit against it. "0x1Fu"
// gives 31, "010" gives 8 and a lone "0" stays decimal, while "0x", "08" and "1.5" come back with
// valid false.
CNumber parseCNumber(QByteArray text)
{
    CNumber n;
    while (!text.isEmpty()
        && (text.endsWith('u') || text.endsWith('U') || text.endsWith('l') || text.endsWith('L')))
        text.chop(1);
    int base = 10;
    QByteArray digits = text;
    if (text.startsWith("0x") || text.startsWith("0X")) {
        base = 16;
        digits = text.mid(2);
    } else if (text.size() > 1 && text.startsWith('0')) {
        base = 8;
        digits = text.mid(1);
    }
    if (digits.isEmpty())
        return n;
    for (char c : qAsConst(digits)) {
        // For base 10 the bound is the character after '9', for base 8 it is '8' itself.
        const bool ok = base == 16 ? (isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
                                   : (c >= '0' && c < char('0' + base));
        if (!ok)
            return n;
    }
    n.valid = true;
    // More digits than any bound needs: no need to convert them. Zeros in
    // front do not count: C reads 0x0000000000001 as 1.
    int first = 0;
    // Stops before the last digit, so a number of nothing but zeros keeps one to convert.
    while (first < digits.size() - 1 && digits.at(first) == '0')
        ++first;
    if (digits.size() - first > 12) {
        n.huge = true;
        return n;
    }
    // At most 12 digits remain, below 2^48 even in hexadecimal, so the conversion cannot overflow
    // and needs no check.
    n.value = digits.mid(first).toLongLong(nullptr, base);
    return n;
}

// Good for one parse: the lexer position and the collected registers live in the object and are
// not reset.
class HeaderParser
{
public:
    explicit HeaderParser(const QByteArray &bytes)
        : lexer(bytes)
    {
    }

    // Scans the whole file and not just up to the first list, so that a second definition or an
    // unterminated comment further down is refused too. Text outside the definition is split into
    // tokens but otherwise ignored.
    ExportedRegisters parse()
    {
        int definitionLine = 0;
        Token token;
        for (;;) {
            if (!lexer.next(token, error))
                return failure(error);
            if (token.kind == Token::End)
                break;
            // Compares whole identifiers, so my_rf_config and rf_config2 do not match, and the
            // name inside a comment, directive or string never gets here as an identifier.
            if (token.kind != Token::Identifier || token.text != "rf_config")
                continue;
            const int line = token.line;
            // An ordinary mismatch and a lexer error both end up here; after an error the next
            // read fails again and reports it.
            if (!declaratorFollows())
                continue;
            if (definitionLine > 0)
                return failure(
                    ExportedFile::tr("line %1: a second definition of rf_config (the first is on line %2)")
                        .arg(line)
                        .arg(definitionLine));
            definitionLine = line;
            if (!readList(line))
                return failure(error);
        }
        if (definitionLine == 0)
            return failure(ExportedFile::tr(
                "the file is not an rf_config header: it defines no rf_config[][2] array with its pairs"));
        // readList accepts "{}" as well formed, so the empty list is refused here.
        if (registers.isEmpty())
            return failure(
                ExportedFile::tr("line %1: rf_config holds no address/value pairs").arg(definitionLine));
        ExportedRegisters result;
        result.ok = true;
        result.registers = registers;
        return result;
    }

private:
    // After rf_config: "[" [n] "]" "[" 2 "]" "=". Anything else is a use or
    // a declaration of the name, not its definition; the token that did not
    // fit is read again.
    bool declaratorFollows()
    {
        // Takes the next token only if it fits. Tokens that fitted earlier are not given back,
        // which loses nothing: they are brackets, a number or "=", and only the name rf_config can
        // start a definition.
        const auto takeIf = [this](auto &&fits) {
            Token t;
            if (!lexer.next(t, error))
                return false;
            if (fits(t))
                return true;
            lexer.putBack(t);
            return false;
        };
        const auto punct = [](char c) { return [c](const Token &t) { return t.is(c); }; };
        if (!takeIf(punct('[')))
            return false;
        (void)takeIf([](const Token &t) { return t.kind == Token::Number; });
        if (!takeIf(punct(']')) || !takeIf(punct('[')))
            return false;
        // Compares the value and not the spelling, so [0x2] and [2u] pass as well.
        if (!takeIf([](const Token &t) {
                const CNumber n = parseCNumber(t.text);
                return t.kind == Token::Number && n.valid && !n.huge && n.value == 2;
            }))
            return false;
        return takeIf(punct(']')) && takeIf(punct('='));
    }

    bool fail(const QString &why)
    {
        error = why;
        return false;
    }

    // The next token where the list cannot be over yet, so End is an error here. openLine is the
    // line of rf_config, for the message.
    bool take(Token &token, int openLine)
    {
        if (!lexer.next(token, error))
            return false;
        if (token.kind == Token::End)
            return fail(ExportedFile::tr("the file ends inside rf_config (begun on line %1)").arg(openLine));
        return true;
    }

    bool expect(char c, int openLine, const QString &what)
    {
        Token t;
        if (!take(t, openLine))
            return false;
        if (t.is(c))
            return true;
        // what and the found text go into one arg call, which fills both places at once; a "%1" in
        // the file's text is therefore not taken for a placeholder.
        return fail(
            ExportedFile::tr("line %1: expected %2, found %3").arg(t.line).arg(what, foundText(t.text)));
    }

    // A number, optionally negative; its text as written goes to `written`.
    bool number(int openLine, qint64 &value, QString &written, int &line, const QString &what)
    {
        Token t;
        if (!take(t, openLine))
            return false;
        bool negative = false;
        if (t.is('-')) {
            negative = true;
            if (!take(t, openLine))
                return false;
        }
        // The line of the digits, which may differ from that of a minus sign before them.
        line = t.line;
        const CNumber n = parseCNumber(t.text);
        if (t.kind != Token::Number || !n.valid)
            return fail(
                ExportedFile::tr("line %1: expected %2, found %3").arg(t.line).arg(what, foundText(t.text)));
        // Keeps the file's own spelling for the range messages, because value may be replaced by
        // -1 below: "-5" is reported as -5, and "-0" passes as 0.
        written = (negative ? QStringLiteral("-") : QString()) + QString::fromLatin1(t.text);
        // A negative or huge number is outside every range.
        value = n.huge || (negative && n.value != 0) ? -1 : n.value;
        return true;
    }

    // Reads from the opening brace to the closing one and fills registers. Each round handles one
    // pair and the separator after it; on false, error is set and parse() drops what was
    // collected.
    bool readList(int openLine)
    {
        if (!expect('{', openLine, ExportedFile::tr("\"{\" after rf_config[][2] =")))
            return false;
        QHash<int, int> lineOf; // address -> line of its pair
        for (;;) {
            Token t;
            if (!take(t, openLine))
                return false;
            // Reached with "}" for an empty list and after a trailing comma.
            if (t.is('}'))
                return true;
            if (!t.is('{'))
                return fail(ExportedFile::tr("line %1: expected \"{\" of an address/value pair, found %2")
                                .arg(t.line)
                                .arg(foundText(t.text)));
            qint64 address = 0;
            qint64 value = 0;
            QString addressText;
            QString valueText;
            int line = 0;
            int valueLine = 0;
            if (!number(openLine, address, addressText, line, ExportedFile::tr("a register address"))
                || !expect(',', openLine, ExportedFile::tr("\",\" between address and value"))
                || !number(openLine, value, valueText, valueLine, ExportedFile::tr("a register value")))
                return false;
            Token close;
            if (!take(close, openLine))
                return false;
            // Allows one comma after the value, as in {0x10, 0x20,}; the token behind it must then
            // be the brace.
            if (close.is(',') && !take(close, openLine))
                return false;
            if (!close.is('}'))
                return fail(ExportedFile::tr("line %1: expected \"}\" after the value, found %2")
                                .arg(close.line)
                                .arg(foundText(close.text)));
            // The ranges are checked before the casts to int below, so no address or value is cut
            // down to one that looks valid. The -1 from number() fails here.
            if (address < 0 || address > kMaxExportedAddress)
                return fail(ExportedFile::tr("line %1: the address %2 is outside 0x0000..%3")
                                .arg(line)
                                .arg(addressText, hexNumber(kMaxExportedAddress, 4)));
            if (value < 0 || value > kMaxExportedValue)
                return fail(ExportedFile::tr("line %1: the value %2 of address %3 is outside 0x00..%4")
                                .arg(valueLine)
                                .arg(valueText, hexNumber(address, 2), hexNumber(kMaxExportedValue, 2)));
            // QMap::insert would silently replace the earlier value, so a repeated address has to
            // be caught first, even when both values agree.
            if (lineOf.contains(int(address)))
                return fail(
                    ExportedFile::tr("line %1: the address %2 appears a second time (first on line %3)")
                        .arg(line)
                        .arg(hexNumber(address, 2))
                        .arg(lineOf.value(int(address))));
            lineOf.insert(int(address), line);
            registers.insert(int(address), int(value));

            if (!take(t, openLine))
                return false;
            if (t.is('}'))
                return true;
            if (!t.is(','))
                return fail(ExportedFile::tr("line %1: expected \",\" or \"}\" after a pair, found %2")
                                .arg(t.line)
                                .arg(foundText(t.text)));
        }
    }

    Lexer lexer;
    QString error;
    QMap<int, int> registers;
};

} // namespace

ExportedRegisters parseRfConfigHeader(const QByteArray &bytes)
{
    // Checked here as well as in readExportedFile, because callers may pass bytes that did not
    // come through it.
    if (bytes.size() > kMaxExportedFileBytes)
        return failure(tooLarge());
    return HeaderParser(bytes).parse();
}

ExportedRegisters parseSbinImage(const QByteArray &bytes, const QVector<int> &addresses)
{
    if (bytes.size() > kMaxExportedFileBytes)
        return failure(tooLarge());
    // The image holds no addresses, so position alone decides which register a value belongs to.
    // Addresses {5, 3, 3} become {3, 5}, and the bytes 10 00 20 00 then give 3 the value 0x10 and
    // 5 the value 0x20.
    QVector<int> order = addresses;
    std::sort(order.begin(), order.end());
    // std::unique drops only neighbouring duplicates and so needs the sort before it.
    order.erase(std::unique(order.begin(), order.end()), order.end());
    if (order.isEmpty())
        return failure(ExportedFile::tr("the chip has no registers to read a .sbin image for"));
    if (bytes.size() % 2 != 0)
        return failure(ExportedFile::tr("a .sbin image holds two bytes per register; this one has an odd "
                                        "length of %1 bytes")
                           .arg(bytes.size()));
    // An odd length is already ruled out, so the halving is exact. An empty image fails here too,
    // since order is not empty.
    if (bytes.size() / 2 != order.size())
        return failure(ExportedFile::tr("the image holds %1 registers; the chip has %2")
                           .arg(bytes.size() / 2)
                           .arg(order.size()));
    ExportedRegisters result;
    for (int i = 0; i < order.size(); ++i) {
        // Through quint8, since a plain char may be signed and 0xFF would turn into -1.
        const int high = quint8(bytes.at(2 * i + 1));
        // The message shows both bytes as one number, the second as the high one: 34 12 is
        // reported as 0x1234, at the offset of the pair's first byte.
        if (high != 0)
            return failure(
                ExportedFile::tr("byte %1 (register %2): the value %3 is outside 0x00..0xFF")
                    .arg(2 * i)
                    .arg(hexNumber(order.at(i), 2), hexNumber(high * 256 + quint8(bytes.at(2 * i)), 4)));
        result.registers.insert(order.at(i), quint8(bytes.at(2 * i)));
    }
    // Set only after the last pair has passed.
    result.ok = true;
    return result;
}

bool isSbinFileName(const QString &path)
{
    // Looks at the text after the last dot, in either case: "a.b.SBIN" is an image.
    return QFileInfo(path).suffix().compare(QLatin1String("sbin"), Qt::CaseInsensitive) == 0;
}

ExportedRegisters readExportedFile(const QString &path, const QVector<int> &addresses)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(ExportedFile::tr("%1 cannot be read: %2").arg(path, file.errorString()));
    // A device or a file that grows: never more than the limit and one byte.
    const QByteArray bytes = file.read(kMaxExportedFileBytes + 1);
    // The one byte read beyond the limit shows that the file is too large, without asking for its
    // size.
    if (bytes.size() > kMaxExportedFileBytes)
        return failure(ExportedFile::tr("%1: %2").arg(QFileInfo(path).fileName(), tooLarge()));
    ExportedRegisters result
        = isSbinFileName(path) ? parseSbinImage(bytes, addresses) : parseRfConfigHeader(bytes);
    if (!result.ok)
        result.error = ExportedFile::tr("%1: %2").arg(QFileInfo(path).fileName(), result.error);
    return result;
}

// Reading exported register files back: headers as the window writes them
// and as users edit them, .sbin images against a chip's addresses, and the
// files that must be refused with a reason naming the line.
#include "exportformat.h"
#include "exportread.h"
#include "registerdata.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

using RegMap = QMap<int, int>;

namespace {

QByteArray headerAround(const QByteArray &list)
{
    return "#ifndef __RFCONFIG__\n#define __RFCONFIG__\n\nconst unsigned char rf_config[][2] = \n" + list
        + "; \n\n#endif \n";
}

// A header of exactly `size` bytes: blanks fill it up after the list.
QByteArray headerOfSize(int size)
{
    // `size` must be at least the length of this text: nothing is cut off, so a smaller size would
    // give a header longer than asked for.
    const QByteArray text = headerAround("{{1, 2}}");
    return text + QByteArray(size - text.size(), ' ');
}

// A short write counts as a failure too. The QFile closes when the function returns, so the bytes
// are out of its buffer before a reader opens the path.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// QtTest runs the private slots in order. A slot ending in _data fills a table, and the slot of
// the same name then runs once per row; a failed check leaves just that row. An expected error is
// a fragment to be found in the message, so a row may leave out the line number or the end of the
// text.
class TestExportRead : public QObject
{
    Q_OBJECT

private slots:
    void writtenHeaderReadsBack_data()
    {
        QTest::addColumn<RegMap>("registers");
        // Address and value are both zero, so a reader that took 0 for "nothing there" would fail
        // here.
        QTest::newRow("one") << RegMap { { 0, 0 } };
        // 0xFFFF and 0xFF are the largest address and value accepted; 0x100 is the first address
        // that needs more than two hex digits.
        QTest::newRow("bounds") << RegMap { { 0x00, 0x55 }, { 0x1A, 0x3F }, { 0x100, 0xFF },
            { 0xFFFF, 0x01 } };
    }

    // What the window writes, with a description block that itself mentions
    // rf_config and braces, reads back to the same registers.
    void writtenHeaderReadsBack()
    {
        QFETCH(RegMap, registers);
        RegisterData data;
        // The second line looks like a whole definition. Neither row has address 1, so taking {1,
        // 2} from the description would change the map, or make the real table a second
        // definition.
        data.description = descriptionLine(QStringLiteral("Chip"), QStringLiteral("KQ3530A"), QString())
            + descriptionLine(
                QStringLiteral("Note rf_config[][2] = {{1, 2}}"), QStringLiteral("x"), QString());
        data.registers = registers;
        const QByteArray bytes = rfConfigHeaderBytes(QStringLiteral("rfconfig.h"), QStringLiteral("V2.5"),
            QDateTime(QDate(2026, 1, 2), QTime(3, 4)), data);
        const ExportedRegisters read = parseRfConfigHeader(bytes);
        // Checked before the map, so a failure prints the reader's own reason instead of a bare
        // difference.
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.registers, registers);
    }

    void editedHeaders_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<RegMap>("registers");

        QTest::newRow("one line") << QByteArray("const unsigned char rf_config[][2]={{0x00,0x55}};")
                                  << RegMap { { 0, 0x55 } };
        // The map sorts by address, so the order of the pairs in the text leaves no trace in the
        // result.
        QTest::newRow("any order, no trailing comma")
            << headerAround("{\n {0x1A, 0x3F},\n {0x00, 0x55}\n}") << RegMap { { 0, 0x55 }, { 0x1A, 0x3F } };
        // A comment may stand between a number and its comma, and a pair inside a comment does not
        // count: address 3 must be missing from the result.
        QTest::newRow("comments everywhere") << headerAround("{ /* first */ {0x01 /* reg */, // value next\n"
                                                             " 0x02}, // done\n /* {0x03, 0x04}, */ }")
                                             << RegMap { { 1, 2 } };
        // 012u is octal, so 8 + 2 = 10; 0X0a0 is 160 and 0xffUL is 255. The suffixes do not change
        // the value.
        QTest::newRow("C number forms") << headerAround("{{10, 012u}, {0X0a0, 0xffUL}, {0, 0}}")
                                        << RegMap { { 0, 0 }, { 10, 10 }, { 0xA0, 0xFF } };
        // Zeros in front say nothing of a number's size, as in C.
        QTest::newRow("zeros in front of the digits")
            << headerAround("{{0x00000000000001, 00000000000000000017}, {0000000000000002, 0}}")
            << RegMap { { 1, 15 }, { 2, 0 } };
        // A minus sign alone is no reason to refuse: the bounds apply to the value, and -0 is 0.
        // The rows with -1 below are refused.
        QTest::newRow("minus zero") << headerAround("{{-0, -0x0}}") << RegMap { { 0, 0 } };
        // The limit itself is still accepted; "one byte over the largest file" below covers the
        // other side.
        QTest::newRow("the largest file") << headerOfSize(int(kMaxExportedFileBytes)) << RegMap { { 1, 2 } };
        // A trailing comma is allowed inside a pair as well as after the last one, and the first
        // dimension may hold a number.
        QTest::newRow("comma inside a pair, spaces in the declarator") << QByteArray(
            "static const uint8_t rf_config [ 2 ] [ 2 ] =\r\n{\r\n\t{ 0x05 , 0x06 , } ,\r\n{7,8},};")
                                                                       << RegMap { { 5, 6 }, { 7, 8 } };
        // Each decoy has its own pair, 9, 8 or 7, so a wrong result shows which one was read. The
        // extern line has no "=" and so is no definition, and the sizeof uses after the table do
        // not count as a second one.
        QTest::newRow("declared before, named in directives and strings") << QByteArray(
            "#define RF_TABLE rf_config[][2] = {{9, 9}}\n"
            "#if 0 /* rf_config[][2] = {{8, 8}} \\\n still the comment */\n#endif\n"
            "extern const unsigned char rf_config[][2];\n"
            "const char *name = \"rf_config[][2] = {{7, 7}}\";\n"
            "const unsigned char rf_config[][2] = {{1, 1}};\n"
            "int n = sizeof(rf_config) / sizeof(rf_config[0]);\n") << RegMap { { 1, 1 } };

        // Line ends of every editor: a line comment or a directive ends at
        // a lone CR as at LF, and a directive continues over CR LF.
        QTest::newRow("CR line ends") << QByteArray("#ifndef RF\r#define RF\r// rf_config[][2] = {{9, 9}};\r"
                                                    "const unsigned char rf_config[][2] = {\r"
                                                    "  {0x01, 0x02}, // first\r  {0x03, 0x04}\r};\r#endif\r")
                                      << RegMap { { 1, 2 }, { 3, 4 } };
        // CR LF after the backslash must pass as one line end. If the directive stopped at the LF,
        // the {9, 9} table would be outside it and count as a definition.
        QTest::newRow("CR LF, a directive continued")
            << QByteArray("#define TABLE \\\r\n rf_config[][2] = {{9, 9}}\r\n"
                          "const unsigned char rf_config[][2] = {{1, 1}};\r\n")
            << RegMap { { 1, 1 } };
        // The directive A continues over a lone CR, which hides {9, 9}. The comment after B ends
        // at a lone CR; if it ran on to the LF, it would swallow the declarator.
        QTest::newRow("mixed line ends") << QByteArray(
            "// a\r\n#define A \\\r  rf_config[][2] = {{9, 9}}\n"
            "#define B 1 // b\rconst unsigned char rf_config[][2] =\n\r"
            "{{1, 2}}; // c\n") << RegMap { { 1, 2 } };
    }

    void editedHeaders()
    {
        // QFETCH finds a column by its name and type, so both must match the addColumn calls of
        // the _data slot.
        QFETCH(QByteArray, text);
        QFETCH(RegMap, registers);
        const ExportedRegisters read = parseRfConfigHeader(text);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.registers, registers);
    }

    void refusedHeaders_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");

        // Expected where the text has no two-column rf_config with an "=" after it, so there is no
        // list whose line could be named.
        const QString notHeader = QStringLiteral("the file is not an rf_config header");
        QTest::newRow("empty") << QByteArray() << notHeader;
        QTest::newRow("other text") << QByteArray("hello {0x01, 0x02}\n") << notHeader;
        QTest::newRow("declaration only")
            << QByteArray("extern const unsigned char rf_config[][2];") << notHeader;
        // A table with another second dimension is not taken for a definition at all, so the
        // general reason comes instead of one about the third number.
        QTest::newRow("three columns") << QByteArray("char rf_config[][3] = {{1, 2, 3}};") << notHeader;
        QTest::newRow("address twice")
            << headerAround("{\n{0x01, 0x02},\n{1, 0x03},\n}")
            << QStringLiteral("line 7: the address 0x01 appears a second time (first "
                              "on line 6)");
        QTest::newRow("address too large")
            << headerAround("{\n{0x10000, 0x02},\n}")
            << QStringLiteral("line 6: the address 0x10000 is outside 0x0000..0xFFFF");
        QTest::newRow("value not a byte")
            << headerAround("{\n{0x12,\n 0x1234},\n}")
            << QStringLiteral("line 7: the value 0x1234 of address 0x12 is outside "
                              "0x00..0xFF");
        QTest::newRow("negative address") << headerAround(
            "{{-1, 1}}") << QStringLiteral("line 5: the address -1 is outside 0x0000..0xFFFF");
        QTest::newRow("value one past a byte")
            << headerAround("{{0x12, 0x100}}")
            << QStringLiteral("line 5: the value 0x100 of address 0x12 is outside 0x00..0xFF");
        // -1 must not wrap around to 0xFF, which would be a valid byte.
        QTest::newRow("negative value")
            << headerAround("{{1, -1}}") << QStringLiteral("the value -1 of address 0x01 is outside");
        // This number needs 73 bits, more than a 64-bit integer holds. It has to be refused rather
        // than cut down to something in range, and the message quotes it as written.
        QTest::newRow("huge address") << headerAround("{{0x123456789ABCDEF0123, 1}}")
                                      << QStringLiteral("the address 0x123456789ABCDEF0123 is outside");
        QTest::newRow("no comma") << headerAround(
            "{{1 2}}") << QStringLiteral("line 5: expected \",\" between address and value, found \"2\"");
        // A comma after the value is fine when the pair closes behind it, but not when another
        // number follows.
        QTest::newRow("three numbers")
            << headerAround("{{1, 2, 3}}") << QStringLiteral("expected \"}\" after the value, found \"3\"");
        // The whole word is quoted; reading 0x1 and stopping at the G would give a different
        // message.
        QTest::newRow("not a number")
            << headerAround("{{0x1G, 1}}") << QStringLiteral("expected a register address, found \"0x1G\"");
        // An octal number has no digit 8 or 9.
        QTest::newRow("octal with an 8") << headerAround(
            "{{018, 1}}") << QStringLiteral("line 5: expected a register address, found \"018\"");
        QTest::newRow("octal with a 9")
            << headerAround("{{1, 09}}") << QStringLiteral("line 5: expected a register value, found \"09\"");
        QTest::newRow("a name for a number")
            << headerAround("{{REG_A, 1}}") << QStringLiteral("expected a register address, found \"REG_A\"");
        // The outer brace opens the list, so 0x01 stands where the brace of the first pair is due.
        QTest::newRow("pairs not in braces")
            << headerAround("{0x01, 0x02}") << QStringLiteral("expected \"{\" of an address/value pair");
        QTest::newRow("no list") << QByteArray("const unsigned char rf_config[][2] = table;")
                                 << QStringLiteral("expected \"{\" after rf_config[][2] =, found \"table\"");
        // The line is that of the definition, 4, not that of the empty braces, 5.
        QTest::newRow("empty list") << headerAround("{ }")
                                    << QStringLiteral("line 4: rf_config holds no address/value pairs");
        QTest::newRow("file ends inside")
            << QByteArray("\nconst unsigned char rf_config[][2] = {{1, 2},")
            << QStringLiteral("the file ends inside rf_config (begun on line 2)");
        // The comment swallows the closing braces, yet the reason is the comment and the line
        // where it opens, not an unfinished table.
        QTest::newRow("comment never ends")
            << QByteArray("const unsigned char rf_config[][2] = {\n/* {1, 2}}; ")
            << QStringLiteral("line 2: a comment that never ends");
        QTest::newRow("two definitions")
            << QByteArray("char rf_config[][2] = {{1, 2}};\nchar rf_config[][2] = "
                          "{{3, 4}};")
            << QStringLiteral("line 2: a second definition of rf_config (the first "
                              "is on line 1)");

        // Line numbers count a lone CR, a lone LF and CR LF as one line end
        // each: LF CR is two.
        QTest::newRow("address twice, CR")
            << headerAround("{\n{0x01, 0x02},\n{1, 0x03},\n}").replace('\n', '\r')
            << QStringLiteral("line 7: the address 0x01 appears a second time "
                              "(first on line 6)");
        QTest::newRow("address twice, CR LF")
            << headerAround("{\n{0x01, 0x02},\n{1, 0x03},\n}").replace("\n", "\r\n")
            << QStringLiteral("line 7: the address 0x01 appears a second time (first on line 6)");
        QTest::newRow("address twice, mixed line ends")
            << QByteArray("// a\r\n#define X \\\r\n  1\r/* b\r\n c\n */\n\r"
                          "const unsigned char rf_config[][2] = {\r{1, 2},\r\n{1, 3}}")
            << QStringLiteral("line 10: the address 0x01 appears a second time (first on line 9)");
        QTest::newRow("comment never ends, CR")
            << QByteArray("const unsigned char rf_config[][2] = {\r/* {1, 2}}; ")
            << QStringLiteral("line 2: a comment that never ends");
        QTest::newRow("file ends inside, CR")
            << QByteArray("\r\rconst unsigned char rf_config[][2] = {{1, 2},")
            << QStringLiteral("the file ends inside rf_config (begun on line 3)");
        // The quote is never closed, so the literal takes the comma along and stops at the CR.
        // Without that stop it would run on into the rest of the list.
        QTest::newRow("a literal ends at a lone CR")
            << QByteArray("const unsigned char rf_config[][2] = {\r{'a,\r1}}")
            << QStringLiteral("line 2: expected a register address, found \"'a,\"");

        // A byte that shows as nothing or as garbage is named by its value.
        QTest::newRow("a NUL inside a pair")
            << headerAround(QByteArray("{\n{0x01,") + '\0' + " 0x02},\n}")
            << QStringLiteral("line 6: expected a register value, found the byte 0x00");
        // The control byte ends the number: 1 is accepted as the address, and the complaint is
        // about what follows it.
        QTest::newRow("a control byte after the address")
            << headerAround("{{1\x01, 2}}")
            << QStringLiteral("line 5: expected \",\" between address and value, found the byte 0x01");
        QTest::newRow("escape after the value") << headerAround(
            "{{1, 2\x1B}}") << QStringLiteral("line 5: expected \"}\" after the value, found the byte 0x1B");
        // Delete lies below 0x80 but shows as nothing, so it is named by its value; the tilde just
        // before it, 0x7E, is quoted.
        QTest::newRow("delete for a pair")
            << headerAround("{\x7F}")
            << QStringLiteral("line 5: expected \"{\" of an address/value pair, "
                              "found the byte 0x7F");
        QTest::newRow("backspace after a pair")
            << headerAround("{{1, 2}\x08}")
            << QStringLiteral("line 5: expected \",\" or \"}\" after a pair, found the byte 0x08");
        // The two bytes are one character in UTF-8, but the message names the first byte alone.
        QTest::newRow("a byte outside ASCII") << headerAround(
            "{{\xC3\xA9, 2}}") << QStringLiteral("line 5: expected a register address, found the byte 0xC3");
        // The blank and the tilde are the first and the last byte shown as
        // they are.
        QTest::newRow("a tilde for a pair") << headerAround("{~}")
                                            << QStringLiteral("line 5: expected \"{\" of an address/value "
                                                              "pair, found \"~\"");
        // The literal is quoted with its own quotation marks, hence the doubled ones in the
        // message.
        QTest::newRow("a blank inside a literal") << headerAround(
            "{{\"a b\", 2}}") << QStringLiteral("line 5: expected a register address, found \"\"a b\"\"");
        // Inside a literal, such a byte appears as an escape within the quoted text. The NUL is
        // added as a char because a C string would end at it.
        QTest::newRow("a NUL inside a literal")
            << headerAround(QByteArray("{{\"a") + '\0' + "\", 2}}")
            << QStringLiteral("line 5: expected a register address, found \"\"a\\x00\"\"");

        // The text starts with a valid table, so its size is the one reason to refuse it.
        QByteArray big = headerAround("{{1, 2}}");
        big.append(QByteArray(int(kMaxExportedFileBytes), ' '));
        QTest::newRow("oversized") << big << QStringLiteral("larger than an exported register file can be");
        QTest::newRow("one byte over the largest file") << headerOfSize(
            int(kMaxExportedFileBytes) + 1) << QStringLiteral("larger than an exported register file");
    }

    void refusedHeaders()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const ExportedRegisters read = parseRfConfigHeader(text);
        QVERIFY(!read.ok);
        // Pairs read before the error must not leak out: in "address twice" the pair {1, 2} was
        // fine, but the result has to be empty all the same.
        QVERIFY(read.registers.isEmpty());
        QVERIFY2(read.error.contains(error), qPrintable(read.error));
    }

    void sbin_data()
    {
        // An empty error marks a row that must be accepted. An image holds two bytes per register,
        // low byte first, and no addresses, so these come from the chip's list.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVector<int>>("addresses");
        QTest::addColumn<RegMap>("registers");
        QTest::addColumn<QString>("error");

        // The list is sorted and freed of duplicates, giving 0x00 and 0x1A. The image splits into
        // 0x0055 and 0x003F, which go to them in that order.
        QTest::newRow("chip order, duplicates once")
            << QByteArray::fromHex("55003f00") << QVector<int> { 0x1A, 0x00, 0x1A }
            << RegMap { { 0, 0x55 }, { 0x1A, 0x3F } } << QString();
        QTest::newRow("odd length") << QByteArray::fromHex("550000") << QVector<int> { 0, 1 } << RegMap()
                                    << QStringLiteral("odd length of 3 bytes");
        QTest::newRow("too few") << QByteArray::fromHex("5500") << QVector<int> { 0, 1 } << RegMap()
                                 << QStringLiteral("the image holds 1 registers; the chip has 2");
        QTest::newRow("too many") << QByteArray::fromHex("550055005500") << QVector<int> { 0, 1 } << RegMap()
                                  << QStringLiteral("the image holds 3 registers; the chip has 2");
        // The bytes 3f 01 give 0x013F. The position in the message is an offset counted from 0, so
        // the second register begins at byte 2.
        QTest::newRow("not a byte") << QByteArray::fromHex("55003f01") << QVector<int> { 0, 0x1A } << RegMap()
                                    << QStringLiteral("byte 2 (register 0x1A): the value 0x013F is outside");
        // Zero registers match zero addresses, yet an empty image is refused, as an empty table in
        // a header is.
        QTest::newRow("no addresses")
            << QByteArray() << QVector<int>() << RegMap() << QStringLiteral("no registers");
        // The length does not fit the single address either, so this row also requires the size to
        // be checked before the count.
        QTest::newRow("oversized") << QByteArray(int(kMaxExportedFileBytes) + 2, '\0') << QVector<int> { 0 }
                                   << RegMap() << QStringLiteral("larger than");
        // One address for every two bytes, so that an image of exactly the largest size has a
        // matching count.
        QVector<int> most;
        RegMap zeros;
        for (int address = 0; address < kMaxExportedFileBytes / 2; ++address) {
            most << address;
            zeros.insert(address, 0);
        }
        QTest::newRow("the largest image")
            << QByteArray(int(kMaxExportedFileBytes), '\0') << most << zeros << QString();
    }

    void sbin()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVector<int>, addresses);
        QFETCH(RegMap, registers);
        QFETCH(QString, error);
        const ExportedRegisters read = parseSbinImage(bytes, addresses);
        QCOMPARE(read.ok, error.isEmpty());
        // Refused rows expect an empty map, so this also checks that a failed read hands out no
        // registers.
        QCOMPARE(read.registers, registers);
        QVERIFY2(read.error.contains(error), qPrintable(read.error));
    }

    // The written image reads back through the chip's addresses.
    void writtenSbinReadsBack()
    {
        RegisterData data;
        // The last value is zero and must still take its two bytes; leaving it out would make the
        // image one register short.
        data.registers = { { 0x00, 0x55 }, { 0x1A, 0x3F }, { 0x30, 0x00 } };
        const ExportedRegisters read = parseSbinImage(sbinBytes(data), data.registers.keys().toVector());
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.registers, data.registers);
    }

    // Files: the kind by suffix, errors naming the file, the size bounded
    // before anything is parsed.
    void files()
    {
        QTemporaryDir dir;
        // The capitals check that the suffix is matched without regard to case.
        const QString sbin = dir.filePath(QStringLiteral("board.SBIN"));
        const QString header = dir.filePath(QStringLiteral("board.h"));
        const QString big = dir.filePath(QStringLiteral("big.h"));
        QVERIFY(writeFile(sbin, QByteArray::fromHex("5500")));
        QVERIFY(writeFile(header, "char rf_config[][2] = {{3, 4}};"));
        // Blanks alone are no header either, so the size message expected below shows that the
        // size is judged before the content.
        QVERIFY(writeFile(big, QByteArray(int(kMaxExportedFileBytes) + 1, ' ')));
        const QString largest = dir.filePath(QStringLiteral("largest.h"));
        QVERIFY(writeFile(largest, headerOfSize(int(kMaxExportedFileBytes))));

        ExportedRegisters read = readExportedFile(sbin, { 7 });
        QVERIFY2(read.ok, qPrintable(read.error));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(read.registers, (RegMap { { 7, 0x55 } }));
        // A header brings its own addresses: the 7 passed here has no effect, and the register
        // read is 3.
        read = readExportedFile(header, { 7 });
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.registers, (RegMap { { 3, 4 } }));

        read = readExportedFile(largest, {});
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.registers, (RegMap { { 1, 2 } }));
        read = readExportedFile(big, {});
        QVERIFY(!read.ok);
        QVERIFY2(read.error.startsWith(QStringLiteral("big.h: the file is larger")), qPrintable(read.error));
        read = readExportedFile(dir.filePath(QStringLiteral("missing.h")), {});
        QVERIFY(!read.ok);
        QVERIFY2(read.error.contains(QStringLiteral("missing.h cannot be read")), qPrintable(read.error));
        // One register in the image against two addresses. The error of the image reader comes
        // back with the file name in front, without its directory.
        read = readExportedFile(sbin, { 7, 8 });
        QVERIFY2(read.error.startsWith(QStringLiteral("board.SBIN: the image holds 1 registers")),
            qPrintable(read.error));
    }
};

// Runs on a QCoreApplication, so these tests need no display. The moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestExportRead)
#include "test_exportread.moc"

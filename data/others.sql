-- Catalogue chips without a page class of their own: the plain page shows
-- their settings and converts them by their field rows (registerFieldTable).
-- Each chip's item defaults convert to exactly its reset image.

-- KQ2110T: OOK/FSK transmitter, chip id 20. 26 MHz crystal: the carrier
-- word is f x 2^16 / 26 MHz, the rate word rate x 2^24 / 26 MHz, the
-- deviation word dev x 2^16 / 26 MHz.
INSERT INTO "optionTable" VALUES
 (30, 1, 'OOK', ''),
 (30, 2, 'FSK', '');
INSERT INTO "optionTable" VALUES
 (31, 1, '-10 dBm', ''),
 (31, 2, '0 dBm', ''),
 (31, 3, '+10 dBm', ''),
 (31, 4, '+13 dBm', '');
INSERT INTO "optionTable" VALUES
 (61470, 1, 'Frequency 240-960 MHz', '(2[4-9][0-9]|[3-8][0-9][0-9]|9[0-5][0-9])(\.[0-9]{1,4})?|960(\.0{1,4})?'),
 (61471, 1, 'Frequency 300-480 MHz', '([34][0-7][0-9]|3[89][0-9])(\.[0-9]{1,4})?|480(\.0{1,4})?'),
 (61472, 1, 'Rate 0.5-100 kbps', '0\.[5-9][0-9]?|([1-9]|[1-9][0-9])(\.[0-9]{1,2})?|100(\.0{1,2})?'),
 (61473, 1, 'Rate 0.5-40 kbps', '0\.[5-9][0-9]?|([1-9]|[1-3][0-9])(\.[0-9]{1,2})?|40(\.0{1,2})?'),
 (61474, 1, 'Threshold -110 to -80 dBm', '-(8[0-9]|9[0-9]|10[0-9]|110)');

INSERT INTO "groupTable" VALUES
 (20, 1, 1, 'Transmitter', '', '');
INSERT INTO "itemsTable" VALUES
 (20, 1, 0x100, 61470, 0, 0, 1, 'Frequency', '240', '960', '433.92', 'MHz', 'carrier word f x 2^16 / 26 MHz'),
 (20, 1, 0x101, 30, 0, 1, 1, 'Modulation', '', '', 'OOK', '', 'FSK switches the deviation on'),
 (20, 1, 0x102, 61472, 0, 2, 1, 'Data rate', '0.5', '100', '4.8', 'kbps', 'rate word rate x 2^24 / 26 MHz'),
 (20, 1, 0x103, 31, 0, 3, 1, 'Tx power', '', '', '+10 dBm', '', 'PA level code'),
 (20, 1, 0x104, 61463, 1, 0, 1, 'Deviation', '1', '100', '14', 'kHz', 'FSK only; deviation word dev x 2^16 / 26 MHz');
-- OOK has no deviation: the item is off and FDEV keeps its reset value.
INSERT INTO "itemsLinkTable" VALUES
 (20, 1, 0x101, 0, 0x104, 0, 0, '', '1', '100', '', 'kHz', 'OOK: no deviation'),
 (20, 2, 0x101, 1, 0x104, 0, 1, '', '1', '100', '', 'kHz', 'FSK: the deviation applies');
INSERT INTO "registerTable" VALUES
 (20, 1, 0x00, 0x01, 'CTRL'),
 (20, 2, 0x01, 0x10, 'FREQ_H'),
 (20, 3, 0x02, 0xB0, 'FREQ_M'),
 (20, 4, 0x03, 0x71, 'FREQ_L'),
 (20, 5, 0x04, 0x0C, 'DR_H'),
 (20, 6, 0x05, 0x19, 'DR_L'),
 (20, 7, 0x06, 0x23, 'FDEV'),
 (20, 8, 0x07, 0x0C, 'PA_LEVEL'),
 (20, 9, 0x08, 0x00, 'STATUS');
-- CTRL: bit 0 crystal on (kept), bit 4 modulation (0 OOK, 1 FSK).
INSERT INTO "registerFieldTable" VALUES
 (20, 1, 0x100, 0x01, 0, 8, 16, 1, '', 65536.0 / 26, 0, 0, 'carrier word bits 23..16'),
 (20, 2, 0x100, 0x02, 0, 8, 8,  1, '', 65536.0 / 26, 0, 0, 'carrier word bits 15..8'),
 (20, 3, 0x100, 0x03, 0, 8, 0,  1, '', 65536.0 / 26, 0, 0, 'carrier word bits 7..0'),
 (20, 4, 0x101, 0x00, 4, 1, 0,  0, '', 0, 0, 0, 'modulation: the option index'),
 (20, 5, 0x102, 0x04, 0, 8, 8,  1, '', 16777216.0 / 26000, 0, 0, 'rate word in kbps x 2^24 / 26 MHz, high byte'),
 (20, 6, 0x102, 0x05, 0, 8, 0,  1, '', 16777216.0 / 26000, 0, 0, 'rate word, low byte'),
 (20, 7, 0x103, 0x07, 0, 5, 0,  0, '1,4,12,18', 0, 0, 0, 'PA level code'),
 (20, 8, 0x104, 0x06, 0, 8, 0,  1, '', 65536.0 / 26000, 0, 0, 'deviation in kHz x 2^16 / 26 MHz');

-- KQ2210R: OOK receiver, chip id 21. The synthesizer takes whole
-- 15.625 kHz channels (f x 64, the fraction dropped); the rate is kept in
-- 0.1 kbps steps over ten bits; the squelch threshold in 2 dB steps from
-- -110 dBm.
INSERT INTO "groupTable" VALUES
 (21, 1, 1, 'Receiver', '', '');
INSERT INTO "itemsTable" VALUES
 (21, 1, 0x100, 61471, 0, 0, 1, 'Frequency', '300', '480', '433.92', 'MHz', 'channel f x 64, rounded down'),
 (21, 1, 0x101, 61473, 0, 1, 1, 'Data rate', '0.5', '40', '2.4', 'kbps', 'rate x 10'),
 (21, 1, 0x102, 1, 0, 2, 1, 'Squelch', '', '', 'On', '', 'mutes the data output below the threshold'),
 (21, 1, 0x103, 61474, 1, 0, 1, 'Squelch threshold', '-110', '-80', '-100', 'dBm', '(threshold + 110) / 2');
INSERT INTO "itemsLinkTable" VALUES
 (21, 1, 0x102, 0, 0x103, 0, 0, '', '-110', '-80', '', 'dBm', 'squelch off: no threshold'),
 (21, 2, 0x102, 1, 0x103, 0, 1, '', '-110', '-80', '', 'dBm', 'squelch on');
INSERT INTO "registerTable" VALUES
 (21, 1, 0x00, 0x04, 'CTRL'),
 (21, 2, 0x01, 0x6C, 'FREQ_H'),
 (21, 3, 0x02, 0x7A, 'FREQ_L'),
 (21, 4, 0x03, 0x00, 'DR_H'),
 (21, 5, 0x04, 0x18, 'DR_L'),
 (21, 6, 0x05, 0x05, 'SQ_CFG'),
 (21, 7, 0x06, 0x00, 'STATUS');
-- CTRL bit 2 squelch on; DR_H bits 1..0 carry rate bits 9..8.
INSERT INTO "registerFieldTable" VALUES
 (21, 1, 0x100, 0x01, 0, 8, 8, 1, '', 64, 0, 1, 'channel bits 15..8'),
 (21, 2, 0x100, 0x02, 0, 8, 0, 1, '', 64, 0, 1, 'channel bits 7..0'),
 (21, 3, 0x101, 0x03, 0, 2, 8, 1, '', 10, 0, 0, 'rate bits 9..8'),
 (21, 4, 0x101, 0x04, 0, 8, 0, 1, '', 10, 0, 0, 'rate bits 7..0'),
 (21, 5, 0x102, 0x00, 2, 1, 0, 0, '', 0, 0, 0, 'squelch: the option index'),
 (21, 6, 0x103, 0x05, 0, 4, 0, 1, '', 0.5, 55, 0, 'threshold: dBm / 2 + 55');

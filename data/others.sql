-- Catalogue chips without a page class of their own: the plain page shows
-- their settings; their registers are documented and editable in the
-- register table.

-- KQ2110T: OOK/FSK transmitter, chip id 20.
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
 (61473, 1, 'Rate 0.5-40 kbps', '0\.[5-9][0-9]?|([1-9]|[1-3][0-9])(\.[0-9]{1,2})?|40(\.0{1,2})?');

INSERT INTO "groupTable" VALUES
 (20, 1, 1, 'Transmitter', '', '');
INSERT INTO "itemsTable" VALUES
 (20, 1, 0x100, 61470, 0, 0, 1, 'Frequency', '240', '960', '433.92', 'MHz', 'reg 0x01, 0x02, 0x03'),
 (20, 1, 0x101, 30, 0, 1, 1, 'Modulation', '', '', 'OOK', '', 'reg 0x00[4]'),
 (20, 1, 0x102, 61472, 0, 2, 1, 'Data rate', '0.5', '100', '4.8', 'kbps', 'reg 0x04'),
 (20, 1, 0x103, 31, 0, 3, 1, 'Tx power', '', '', '+10 dBm', '', 'reg 0x05');
INSERT INTO "registerTable" VALUES
 (20, 1, 0x00, 0x01, 'CTRL'),
 (20, 2, 0x01, 0x10, 'FREQ_H'),
 (20, 3, 0x02, 0xB0, 'FREQ_M'),
 (20, 4, 0x03, 0x71, 'FREQ_L'),
 (20, 5, 0x04, 0x30, 'DATA_RATE'),
 (20, 6, 0x05, 0x0C, 'PA_LEVEL'),
 (20, 7, 0x06, 0x00, 'STATUS');

-- KQ2210R: OOK receiver, chip id 21.
INSERT INTO "groupTable" VALUES
 (21, 1, 1, 'Receiver', '', '');
INSERT INTO "itemsTable" VALUES
 (21, 1, 0x100, 61471, 0, 0, 1, 'Frequency', '300', '480', '433.92', 'MHz', 'reg 0x01, 0x02'),
 (21, 1, 0x101, 61473, 0, 1, 1, 'Data rate', '0.5', '40', '2.4', 'kbps', 'reg 0x03'),
 (21, 1, 0x102, 1, 0, 2, 1, 'Squelch', '', '', 'On', '', 'reg 0x00[2]');
INSERT INTO "registerTable" VALUES
 (21, 1, 0x00, 0x04, 'CTRL'),
 (21, 2, 0x01, 0x6C, 'FREQ_H'),
 (21, 3, 0x02, 0x7A, 'FREQ_L'),
 (21, 4, 0x03, 0x18, 'DATA_RATE'),
 (21, 5, 0x04, 0x00, 'STATUS');

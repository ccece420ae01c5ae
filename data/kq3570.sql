-- KQ3570: 410-510 MHz FSK transceiver with a packet engine, chip id 1.
--
-- No hand-written register rules: registerFieldTable at the end says which
-- bits each setting writes and how its value encodes; the page converts by
-- those rows. The reference is a 26 MHz crystal: the carrier word is
-- f x 2^16 / 26 MHz, the rate divider 26 MHz / rate, the deviation word
-- dev x 2^16 / 26 MHz. The defaults of the items convert to exactly the
-- reset image below.

-- Packet type: format in PKT_CFG bits 1..0 (raw, fixed, variable), address
-- filter bit 2, whitening bit 3 (the field values are in the field rows).
INSERT INTO "optionTable" VALUES
 (20, 1, 'Raw', ''),
 (20, 2, 'Fixed length', ''),
 (20, 3, 'Variable length', ''),
 (20, 4, 'Variable + address', ''),
 (20, 5, 'Whitened', '');
INSERT INTO "optionTable" VALUES
 (21, 1, '1.2 kbps', ''),
 (21, 2, '9.6 kbps', ''),
 (21, 3, '38.4 kbps', ''),
 (21, 4, '100 kbps', '');
INSERT INTO "optionTable" VALUES
 (22, 1, '0 dBm', ''),
 (22, 2, '+10 dBm', ''),
 (22, 3, '+13 dBm', ''),
 (22, 4, '+17 dBm', '');
-- Whitening sequence, PKT_CFG bits 5..4.
INSERT INTO "optionTable" VALUES
 (23, 1, 'PN9 (CCITT)', ''),
 (23, 2, 'PN9 (IBM)', ''),
 (23, 3, 'PN7', '');
INSERT INTO "optionTable" VALUES
 (61460, 1, 'Frequency 410-510 MHz', '(4[1-9][0-9]|50[0-9])(\.[0-9]{1,4})?|510(\.0{1,4})?'),
 (61461, 1, 'Byte 0-255', '[0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5]'),
 (61462, 1, 'Hex 1-4 digits', '[0-9A-Fa-f]{1,4}');

INSERT INTO "groupTable" VALUES
 (1, 1, 1, 'RF Settings', '', ''),
 (1, 2, 2, '', '', 'packet format; untitled: the box has no margin for a title. The panel below names the chosen layout'),
 (1, 3, 3, 'Preamble', 'Preamble', ''),
 (1, 4, 3, 'Sync Word', 'Sync Word', ''),
 (1, 5, 3, 'Length', 'Length', ''),
 (1, 6, 3, 'Address', 'Address', ''),
 (1, 7, 3, 'Whitening', 'Whitening', '');

-- Items: cid, gid, eid, oid, row, column, enabled, name, min, max, default,
-- unit, remark. The registers an item writes are its field rows.
INSERT INTO "itemsTable" VALUES
 (1, 1, 0x100, 61460, 0, 0, 1, 'Frequency', '410', '510', '433.92', 'MHz', 'carrier word f x 2^16 / 26 MHz'),
 (1, 1, 0x101, 21, 0, 1, 1, 'Data rate', '', '', '9.6 kbps', '', 'rate divider 26 MHz / rate'),
 (1, 1, 0x102, 22, 0, 2, 1, 'Tx power', '', '', '+10 dBm', '', 'PA level code'),
 (1, 1, 0x103, 61463, 0, 3, 1, 'Deviation', '1', '100', '14', 'kHz', 'deviation word dev x 2^16 / 26 MHz'),
 (1, 2, 0x200, 20, 0, 0, 1, 'Packet type', '', '', 'Fixed length', '', 'format, address filter and whitening'),
 (1, 3, 0x300, 61461, 0, 0, 1, 'Preamble', '0', '255', '4', ' Bytes', ''),
 (1, 4, 0x400, 61462, 0, 0, 1, 'Sync word', '0', 'FFFF', 'D391', 'hex', 'sent high byte first'),
 (1, 5, 0x500, 61461, 0, 0, 1, 'Length', '0', '255', '32', ' Bytes', 'fixed: payload length; variable: longest payload'),
 (1, 6, 0x600, 61461, 0, 0, 1, 'Node address', '0', '255', '0', '', 'received packets for other addresses are dropped'),
 (1, 7, 0x700, 23, 0, 0, 1, 'Whitening', '', '', 'PN9 (CCITT)', '', 'sequence the payload is whitened with');

-- Tab pages per packet type, in the order they are shown.
INSERT INTO "tabLinkTable" VALUES
 (1, 1,  0x200, 0, 3, 'raw'),
 (1, 2,  0x200, 1, 3, 'fixed'),
 (1, 3,  0x200, 1, 4, 'fixed'),
 (1, 4,  0x200, 1, 5, 'fixed'),
 (1, 5,  0x200, 2, 3, 'variable'),
 (1, 6,  0x200, 2, 4, 'variable'),
 (1, 7,  0x200, 2, 5, 'variable'),
 (1, 8,  0x200, 3, 3, 'variable + address'),
 (1, 9,  0x200, 3, 4, 'variable + address'),
 (1, 10, 0x200, 3, 5, 'variable + address'),
 (1, 11, 0x200, 3, 6, 'variable + address'),
 (1, 12, 0x200, 4, 3, 'whitened'),
 (1, 13, 0x200, 4, 4, 'whitened'),
 (1, 14, 0x200, 4, 5, 'whitened'),
 (1, 15, 0x200, 4, 7, 'whitened');

INSERT INTO "itemsLinkTable" VALUES
 (1, 1, 0x200, 1, 0x500, 61461, 1, 'Length', '1', '255', '', ' Bytes', 'fixed: the payload length'),
 (1, 2, 0x200, 2, 0x500, 61461, 1, 'Max length', '1', '255', '', ' Bytes', 'variable: the longest payload'),
 (1, 3, 0x200, 3, 0x500, 61461, 1, 'Max length', '1', '255', '', ' Bytes', 'variable + address: the longest payload'),
 (1, 4, 0x200, 4, 0x500, 61461, 1, 'Length', '1', '255', '', ' Bytes', 'whitened: the payload length');

-- The reset image: cid, id, address, value, name.
INSERT INTO "registerTable" VALUES
 (1, 1,  0x00, 0x70, 'CHIP_ID'),
 (1, 2,  0x01, 0x00, 'SYS_CTRL'),
 (1, 3,  0x02, 0x04, 'CLK_CFG'),
 (1, 4,  0x03, 0x01, 'PKT_CFG'),
 (1, 5,  0x04, 0x04, 'PREAMBLE_LEN'),
 (1, 6,  0x05, 0xD3, 'SYNC_H'),
 (1, 7,  0x06, 0x91, 'SYNC_L'),
 (1, 8,  0x07, 0x20, 'PAYLOAD_LEN'),
 (1, 9,  0x08, 0x00, 'NODE_ADDR'),
 (1, 10, 0x09, 0x00, 'FIFO_CFG'),
 (1, 11, 0x0A, 0x40, 'FIFO_THRESH'),
 (1, 12, 0x0B, 0x00, 'INT_EN'),
 (1, 13, 0x0C, 0x00, 'INT_FLAG'),
 (1, 14, 0x0D, 0x10, 'FREQ_H'),
 (1, 15, 0x0E, 0xB0, 'FREQ_M'),
 (1, 16, 0x0F, 0x71, 'FREQ_L'),
 (1, 17, 0x10, 0x0A, 'DR_H'),
 (1, 18, 0x11, 0x94, 'DR_L'),
 (1, 19, 0x12, 0x0A, 'PA_LEVEL'),
 (1, 20, 0x13, 0x23, 'FDEV'),
 (1, 21, 0x14, 0x55, 'RX_BW'),
 (1, 22, 0x15, 0x80, 'AGC_CFG'),
 (1, 23, 0x16, 0x00, 'RSSI'),
 (1, 24, 0x17, 0x00, 'STATUS');

-- Field rows: cid, id, eid, register, lsb, width, valueLsb, encoding
-- (0 option map, 1 decimal, 2 hexadecimal), option map, scale, offset,
-- rounding (0 nearest, 1 down, 2 up, 3 toward zero), remark.
INSERT INTO "registerFieldTable" VALUES
 (1, 1,  0x100, 0x0D, 0, 8, 16, 1, '', 65536.0 / 26, 0, 0, 'carrier word bits 23..16'),
 (1, 2,  0x100, 0x0E, 0, 8, 8,  1, '', 65536.0 / 26, 0, 0, 'carrier word bits 15..8'),
 (1, 3,  0x100, 0x0F, 0, 8, 0,  1, '', 65536.0 / 26, 0, 0, 'carrier word bits 7..0'),
 (1, 4,  0x101, 0x10, 0, 8, 8,  0, '21667,2708,677,260', 0, 0, 0, '26 MHz / rate, high byte'),
 (1, 5,  0x101, 0x11, 0, 8, 0,  0, '21667,2708,677,260', 0, 0, 0, '26 MHz / rate, low byte'),
 (1, 6,  0x102, 0x12, 0, 5, 0,  0, '3,10,16,31', 0, 0, 0, 'PA level code; bits 7..5 keep their reset value'),
 (1, 7,  0x103, 0x13, 0, 8, 0,  1, '', 65536.0 / 26000, 0, 0, 'deviation in kHz x 2^16 / 26 MHz'),
 (1, 8,  0x200, 0x03, 0, 4, 0,  0, '0,1,2,6,9', 0, 0, 0, 'raw 0, fixed 1, variable 2, + address filter 4, + whitening 8'),
 (1, 9,  0x300, 0x04, 0, 8, 0,  1, '', 1, 0, 0, 'preamble bytes'),
 (1, 10, 0x400, 0x05, 0, 8, 8,  2, '', 1, 0, 0, 'sync word high byte'),
 (1, 11, 0x400, 0x06, 0, 8, 0,  2, '', 1, 0, 0, 'sync word low byte'),
 (1, 12, 0x500, 0x07, 0, 8, 0,  1, '', 1, 0, 0, 'payload length'),
 (1, 13, 0x600, 0x08, 0, 8, 0,  1, '', 1, 0, 0, 'node address'),
 (1, 14, 0x700, 0x03, 4, 2, 0,  0, '', 0, 0, 0, 'whitening sequence: the option index');

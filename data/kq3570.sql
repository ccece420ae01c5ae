-- KQ3570: 410-510 MHz FSK transceiver with a packet engine, chip id 1.
-- This tool shows its settings and packet layouts; its registers are
-- written with the vendor's packet engine firmware, so the page has no
-- register rules of its own.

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
INSERT INTO "optionTable" VALUES
 (61460, 1, 'Frequency 410-510 MHz', '(4[1-9][0-9]|50[0-9])(\.[0-9]{1,4})?|510(\.0{1,4})?'),
 (61461, 1, 'Byte 0-255', '[0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5]'),
 (61462, 1, 'Hex 1-4 digits', '[0-9A-Fa-f]{1,4}');

INSERT INTO "groupTable" VALUES
 (1, 1, 1, 'RF Settings', '', ''),
 (1, 2, 2, '', '', 'packet format; untitled: the box has no margin for a title. The panel below shows the chosen layout'),
 (1, 3, 3, 'Preamble', 'Preamble', ''),
 (1, 4, 3, 'Sync Word', 'Sync Word', ''),
 (1, 5, 3, 'Length', 'Length', ''),
 (1, 6, 3, 'Address', 'Address', ''),
 (1, 7, 3, 'Whitening', 'Whitening', '');

INSERT INTO "itemsTable" VALUES
 (1, 1, 0x100, 61460, 0, 0, 1, 'Frequency', '410', '510', '433.92', 'MHz', 'reg 0x0D, 0x0E, 0x0F'),
 (1, 1, 0x101, 21, 0, 1, 1, 'Data rate', '', '', '9.6 kbps', '', 'reg 0x10, 0x11'),
 (1, 1, 0x102, 22, 0, 2, 1, 'Tx power', '', '', '+10 dBm', '', 'reg 0x12'),
 (1, 2, 0x200, 20, 0, 0, 1, 'Packet type', '', '', 'Fixed length', '', 'reg 0x03'),
 (1, 3, 0x300, 61461, 0, 0, 1, 'Preamble', '0', '255', '4', ' Bytes', 'reg 0x04'),
 (1, 4, 0x400, 61462, 0, 0, 1, 'Sync word', '0', 'FFFF', 'D391', 'hex', 'reg 0x05, 0x06'),
 (1, 5, 0x500, 61461, 0, 0, 1, 'Length', '0', '255', '32', ' Bytes', 'reg 0x07'),
 (1, 6, 0x600, 61461, 0, 0, 1, 'Node address', '0', '255', '0', '', 'reg 0x08'),
 (1, 7, 0x700, 1, 0, 0, 1, 'Whitening', '', '', 'On', '', 'reg 0x03');

INSERT INTO "tabLinkTable" VALUES
 (1, 1,  0x200, 0, 3, 'raw'),
 (1, 2,  0x200, 1, 3, 'fixed'),
 (1, 3,  0x200, 1, 4, 'fixed'),
 (1, 4,  0x200, 1, 5, 'fixed'),
 (1, 5,  0x200, 2, 3, 'variable'),
 (1, 6,  0x200, 2, 4, 'variable'),
 (1, 7,  0x200, 3, 3, 'variable + address'),
 (1, 8,  0x200, 3, 4, 'variable + address'),
 (1, 9,  0x200, 3, 6, 'variable + address'),
 (1, 10, 0x200, 4, 3, 'whitened'),
 (1, 11, 0x200, 4, 4, 'whitened'),
 (1, 12, 0x200, 4, 7, 'whitened');

INSERT INTO "itemsLinkTable" VALUES
 (1, 1, 0x200, 1, 0x500, 61461, 1, 'Length', '1', '255', '', ' Bytes', 'fixed: the payload length'),
 (1, 2, 0x200, 2, 0x500, 61461, 1, 'Max length', '1', '255', '', ' Bytes', 'variable: the longest payload');

INSERT INTO "registerTable" VALUES
 (1, 1,  0x00, 0x70, 'CHIP_ID'),
 (1, 2,  0x01, 0x00, 'SYS_CTRL'),
 (1, 3,  0x02, 0x04, 'CLK_CFG'),
 (1, 4,  0x03, 0x41, 'PKT_TYPE'),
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
 (1, 17, 0x10, 0x0D, 'DR_H'),
 (1, 18, 0x11, 0x05, 'DR_L'),
 (1, 19, 0x12, 0x0A, 'PA_LEVEL'),
 (1, 20, 0x13, 0x23, 'FDEV'),
 (1, 21, 0x14, 0x55, 'RX_BW'),
 (1, 22, 0x15, 0x80, 'AGC_CFG'),
 (1, 23, 0x16, 0x00, 'RSSI'),
 (1, 24, 0x17, 0x00, 'STATUS');

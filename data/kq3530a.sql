-- KQ3530A: sub-GHz (G)FSK/OOK transceiver, chip id 10.
--
-- Item ids carry their group in the high byte (0x2001 lies in group 32 =
-- 0x20). The page class of this chip reads the items below by id; their
-- kinds follow what the register rules read: numbers are validated text
-- fields, choices are lists whose position is the value. The item remark
-- names the registers an item writes ("reg 41[1:0]" is bits 1..0 of
-- register 41); the document generator builds its cross-reference from it.

-- Groups: cid, gid, page (1 box, 2 box with the model panel, 3 tab page),
-- title, tab name, remark.
INSERT INTO "groupTable" VALUES
 (10, 1,  1, 'RF Settings', '', ''),
 (10, 16, 2, '', '', 'data mode; untitled: the box has no margin for a title. The panel below shows the model arrow (direct) or the packet layout (packet)'),
 (10, 32, 3, 'FSK Demodulator', 'FSK', 'shown for FSK'),
 (10, 33, 3, 'OOK Demodulator', 'OOK', 'replaces the FSK tab for OOK'),
 (10, 34, 3, 'Wake On Radio', 'WOR', ''),
 (10, 35, 3, 'Preamble', 'Preamble', 'packet mode'),
 (10, 36, 3, 'Sync Word', 'Sync Word', 'packet mode'),
 (10, 37, 3, 'Payload', 'Payload', 'packet mode'),
 (10, 39, 3, 'Direct Mode', 'Direct', 'direct mode'),
 (10, 40, 3, 'GPIO', 'GPIO', '');

-- Items: cid, gid, eid, oid, row, column, enabled, name, min, max, default,
-- unit, remark. Defaults give the FSK register image wherever a rule writes
-- a plain field; the items of the OOK tab give the OOK image.
INSERT INTO "itemsTable" VALUES
 (10, 1, 0x100, 61441, 0, 0, 1, 'Frequency', '127', '1020', '433.92', 'MHz',
  'reg 3[3], 4, 5, 6, 41[3] - synthesizer; the band bit is set above 600 MHz'),
 (10, 1, 0x101, 61442, 0, 1, 1, 'Crystal', '24', '28', '26', 'MHz',
  'reference of the synthesizer, the data rate and the UART'),
 (10, 1, 0x102, 2, 0, 2, 1, 'Modulation', '', '', 'FSK', '',
  'reg 3[1] - also selects the default image and the demodulator tab'),
 (10, 1, 0x103, 61443, 0, 3, 1, 'Data rate', '0.5', '300', '4.8', 'kbps',
  'reg 9[7:6], 14[6:4], 15[7:5], 16, 17, 18, 19[4:0], 23[5:4], 28 - FSK uses reg 14 and 28 only'),
 (10, 1, 0x104, 4, 1, 0, 1, 'Supply voltage', '', '', '3.3 V', '',
  'no register: noted in the exported header'),
 (10, 1, 0x105, 5, 1, 1, 1, 'LNA gain', '', '', 'High', '', 'reg 35'),

 (10, 16, 0x1000, 3, 0, 0, 1, 'Data mode', '', '', 'Packet', '', 'reg 23[7]'),

 (10, 32, 0x2001, 6, 0, 0, 1, 'IF bandwidth', '', '', '100 kHz', '', 'reg 41[1:0]'),
 (10, 32, 0x2002, 1, 0, 1, 1, 'AFC', '', '', 'On', '', 'reg 29[5] - the bit is clear while AFC runs'),
 (10, 32, 0x2003, 61445, 0, 2, 1, 'Deviation', '1', '200', '20', 'kHz',
  'reg 23[3:0], 37[3:0] - demodulator divider from deviation and data rate'),
 (10, 32, 0x2007, 7, 0, 3, 1, 'Data slicer', '', '', 'Average', '', 'reg 9[4:3], 85'),

 (10, 33, 0x2101, 6, 0, 0, 1, 'IF bandwidth', '', '', '100 kHz', '', 'reg 41[1:0]'),
 (10, 33, 0x2104, 1, 0, 1, 1, 'Peak detector', '', '', 'On', '', 'reg 14[7]'),

 (10, 34, 0x2200, 1, 0, 0, 1, 'Wake-on-radio', '', '', 'On', '', 'reg 3[7:6]'),
 (10, 34, 0x2201, 10, 0, 1, 1, 'Wake-up condition', '', '', 'Timer', '', 'reg 86[1:0]'),
 (10, 34, 0x2202, 61446, 0, 2, 1, 'RSSI threshold', '-127', '0', '-96', 'dBm',
  'reg 85 - magnitude in 0.5 dB steps'),
 (10, 34, 0x2203, 11, 0, 3, 1, 'Preamble length', '', '', '4 Bytes', '',
  'reg 19[7:5] - the same setting as on the Preamble tab'),
 (10, 34, 0x2204, 1, 1, 0, 1, 'Long Rx window', '', '', 'Off', '', 'reg 86[2] - the long Rx window replaces the Rx window'),
 (10, 34, 0x2205, 1, 1, 1, 1, 'Sleep after packet', '', '', 'Off', '', 'reg 86[3]'),
 (10, 34, 0x2206, 1, 1, 2, 1, 'Sleep clock calibration', '', '', 'On', '', 'reg 39[0]'),
 (10, 34, 0x2207, 61447, 2, 0, 1, 'Sleep time', '0.1', '30000', '1000', 'ms',
  'reg 10, 11, 14[3:0] - the four periods share one prescaler'),
 (10, 34, 0x2208, 61447, 2, 1, 1, 'Rx window', '0.1', '30000', '10', 'ms', 'reg 12, 13, 14[3:0]'),
 (10, 34, 0x2209, 61447, 2, 2, 1, 'Timeout', '0.1', '30000', '20', 'ms', 'reg 87, 88, 14[3:0] - packet timeout, packet mode'),
 (10, 34, 0x220A, 61447, 2, 3, 0, 'Long Rx', '0.1', '30000', '50', 'ms',
  'reg 89, 90, 14[3:0] - used instead of the Rx window while the extension is on'),

 (10, 35, 0x2301, 11, 0, 0, 1, 'Preamble length', '', '', '4 Bytes', '', 'reg 19[7:5]'),

 (10, 36, 0x2401, 12, 0, 0, 1, 'Sync word length', '', '', '32 bits', '', 'reg 23[6]'),
 (10, 36, 0x2402, 13, 0, 1, 1, 'Bit order', '', '', 'Normal', '', 'no register: applied to the sync word'),
 (10, 36, 0x2403, 61449, 0, 2, 1, 'Sync word', '0', 'FFFFFFFF', '2DD42DD4', 'hex', 'reg 24, 25, 26, 27'),

 (10, 37, 0x2501, 14, 0, 0, 1, 'CRC', '', '', 'No CRC', '', 'reg 40[3:2]'),
 (10, 37, 0x2502, 1, 0, 1, 1, 'UART output', '', '', 'Off', '', 'reg 3[0] - payload out on a UART pin'),
 (10, 37, 0x2503, 61451, 0, 2, 0, 'Baud rate', '115200', '', '115200', 'bps', 'reg 83 - UART, 115200 to 999999'),
 (10, 37, 0x2504, 16, 0, 3, 0, 'UART Tx pin', '', '', 'GPIO1', '', 'reg 36[7:4], 46, 48'),
 (10, 37, 0x2505, 15, 1, 0, 1, 'Length mode', '', '', 'Variable', '', 'reg 40[0]'),
 (10, 37, 0x2506, 61450, 1, 1, 1, 'Payload length', '1', '255', '32', ' Bytes',
  'reg 38 - the maximum length in variable mode'),

 (10, 39, 0x2701, 16, 0, 0, 1, 'Data output pin', '', '', 'GPIO1', '', 'reg 36[7:4], 46, 48'),

 (10, 40, 0x2801, 17, 0, 0, 1, 'GPIO1', '', '', 'Disabled', '', 'reg 36[7:4]'),
 (10, 40, 0x2802, 17, 0, 1, 1, 'GPIO2', '', '', 'Data out', '', 'reg 9[5], 46, 48[3:0]'),
 (10, 40, 0x2803, 17, 0, 2, 1, 'GPIO3', '', '', 'Disabled', '', 'reg 9[5], 46, 48[7:4]');

-- Tab pages per data mode: cid, id, selector eid, option index, gid, remark.
-- The FSK tab (32) is listed; the page swaps in the OOK tab (33) for OOK.
INSERT INTO "tabLinkTable" VALUES
 (10, 1,  0x1000, 0, 32, 'direct: demodulator'),
 (10, 2,  0x1000, 0, 39, 'direct: data pin'),
 (10, 3,  0x1000, 0, 34, 'direct: wake-on-radio'),
 (10, 4,  0x1000, 0, 40, 'direct: pins'),
 (10, 5,  0x1000, 1, 32, 'packet: demodulator'),
 (10, 6,  0x1000, 1, 35, 'packet: preamble'),
 (10, 7,  0x1000, 1, 36, 'packet: sync word'),
 (10, 8,  0x1000, 1, 37, 'packet: payload'),
 (10, 9,  0x1000, 1, 34, 'packet: wake-on-radio'),
 (10, 10, 0x1000, 1, 40, 'packet: pins');

-- Item links: cid, id, source eid, source index, target eid, new oid,
-- enabled, name, min, max, value, unit, remark.
INSERT INTO "itemsLinkTable" VALUES
 (10, 1,  0x102,  0, 0x103,  61443, 1, '', '0.5', '300', '', 'kbps', 'FSK data rate range'),
 (10, 2,  0x102,  1, 0x103,  61444, 1, '', '0.5', '250', '', 'kbps', 'OOK data rate range'),
 (10, 3,  0x2401, 0, 0x2403, 61448, 1, '', '0', 'FFFF', '', 'hex', 'four hex digits'),
 (10, 4,  0x2401, 1, 0x2403, 61449, 1, '', '0', 'FFFFFFFF', '', 'hex', 'eight hex digits'),
 (10, 5,  0x2502, 0, 0x2503, 0, 0, '', '115200', '', '', 'bps', 'no UART'),
 (10, 6,  0x2502, 0, 0x2504, 0, 0, '', '', '', '', '', 'no UART'),
 (10, 7,  0x2502, 1, 0x2503, 0, 1, '', '115200', '', '', 'bps', 'UART on'),
 (10, 8,  0x2502, 1, 0x2504, 0, 1, '', '', '', '', '', 'UART on'),
 (10, 9,  0x2200, 0, 0x2209, 0, 0, '', '0.1', '30000', '', 'ms', 'no packet timeout without WOR'),
 (10, 10, 0x2200, 1, 0x2209, 0, 1, '', '0.1', '30000', '', 'ms', 'packet timeout (packet mode)'),
 (10, 11, 0x1000, 0, 0x2209, 0, 0, '', '0.1', '30000', '', 'ms', 'no packet timeout in direct mode'),
 (10, 12, 0x1000, 1, 0x2209, 0, 1, '', '0.1', '30000', '', 'ms', 'packet timeout back in packet mode');

-- Registers: cid, id, address, default (the FSK image), name.
INSERT INTO "registerTable" VALUES
 (10, 1,  0,  0x55, 'SYS_CFG0'),
 (10, 2,  1,  0xA7, 'SYS_CFG1'),
 (10, 3,  2,  0xC8, 'SYS_CFG2'),
 (10, 4,  3,  0xF4, 'MODE_CFG'),
 (10, 5,  4,  0x2A, 'FRAC_L'),
 (10, 6,  5,  0xCF, 'FRAC_M'),
 (10, 7,  6,  0x84, 'INT_FRAC_H'),
 (10, 8,  7,  0xB8, 'PLL_CFG0'),
 (10, 9,  8,  0x88, 'PLL_CFG1'),
 (10, 10, 9,  0x40, 'DEMOD_CFG'),
 (10, 11, 10, 0x01, 'WOR_SLEEP_L'),
 (10, 12, 11, 0x00, 'WOR_SLEEP_H'),
 (10, 13, 12, 0xFF, 'WOR_RX_L'),
 (10, 14, 13, 0xFF, 'WOR_RX_H'),
 (10, 15, 14, 0x42, 'CLK_DIV'),
 (10, 16, 15, 0x70, 'OOK_CFG'),
 (10, 17, 16, 0x93, 'OOK_FLT0'),
 (10, 18, 17, 0x16, 'OOK_FLT1'),
 (10, 19, 18, 0x00, 'OOK_FLT2'),
 (10, 20, 19, 0x88, 'PREAMBLE_CFG'),
 (10, 21, 20, 0x0A, 'AGC_CFG0'),
 (10, 22, 21, 0xF0, 'AGC_CFG1'),
 (10, 23, 22, 0x28, 'AGC_CFG2'),
 (10, 24, 23, 0xD4, 'PKT_CFG0'),
 (10, 25, 24, 0xD4, 'SYNC0'),
 (10, 26, 25, 0x2D, 'SYNC1'),
 (10, 27, 26, 0xD4, 'SYNC2'),
 (10, 28, 27, 0x2D, 'SYNC3'),
 (10, 29, 28, 0x33, 'DR_CFG'),
 (10, 30, 29, 0x00, 'AFC_CFG'),
 (10, 31, 30, 0x7F, 'RSSI_CFG0'),
 (10, 32, 31, 0xC8, 'RSSI_CFG1'),
 (10, 33, 32, 0x80, 'LNA_CFG0'),
 (10, 34, 33, 0xBC, 'LNA_CFG1'),
 (10, 35, 34, 0x00, 'MIX_CFG'),
 (10, 36, 35, 0x00, 'LNA_GAIN'),
 (10, 37, 36, 0x00, 'GPIO1_CFG'),
 (10, 38, 37, 0x27, 'DEMOD_DIV'),
 (10, 39, 38, 0x20, 'PAYLOAD_LEN'),
 (10, 40, 39, 0x83, 'CAL_CFG'),
 (10, 41, 40, 0xF0, 'PKT_CFG1'),
 (10, 42, 41, 0x68, 'IF_CFG'),
 (10, 43, 42, 0x80, 'ADC_CFG0'),
 (10, 44, 43, 0xB5, 'ADC_CFG1'),
 (10, 45, 44, 0x60, 'PA_CFG0'),
 (10, 46, 45, 0x35, 'PA_CFG1'),
 (10, 47, 46, 0x55, 'GPIO_EN'),
 (10, 48, 47, 0x00, 'GPIO_PULL'),
 (10, 49, 48, 0x00, 'GPIO23_CFG'),
 (10, 50, 80, 0x00, 'INT_EN'),
 (10, 51, 81, 0x04, 'INT_CFG'),
 (10, 52, 82, 0x00, 'FIFO_CFG'),
 (10, 53, 83, 0xE5, 'UART_DIV'),
 (10, 54, 84, 0x02, 'UART_CFG'),
 (10, 55, 85, 0xC0, 'RSSI_THRESH'),
 (10, 56, 86, 0x00, 'WOR_CFG'),
 (10, 57, 87, 0xFF, 'PKT_TIMEOUT_L'),
 (10, 58, 88, 0xFF, 'PKT_TIMEOUT_H'),
 (10, 59, 89, 0xFF, 'WOR_EXT_L'),
 (10, 60, 90, 0xFF, 'WOR_EXT_H');

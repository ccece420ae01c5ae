-- Option lists and validator patterns, shared by every chip.
--
-- oid 1..0xEFFF: a drop-down list. Its entries are the rows of that oid in
-- the order below, and an entry stands for its 0-based position: moving a
-- row changes what the chip is told.
-- oid above 0xEFFF: a validated text field; the pattern of the first row is
-- the regular expression a complete entry must match. The patterns keep
-- every complete entry inside the range the register rules can store.
-- Columns: oid, id, text, pattern.

-- Generic switches --------------------------------------------------------
INSERT INTO "optionTable" VALUES
 (1, 1, 'Off', ''),
 (1, 2, 'On', '');

-- KQ3530A / KQ3510A lists ------------------------------------------------
-- Modulation: FSK keeps the FSK demodulator tab, OOK swaps in the OOK tab.
INSERT INTO "optionTable" VALUES
 (2, 1, 'FSK', ''),
 (2, 2, 'OOK', '');

-- Data mode: direct streams the demodulated bits to a pin, packet runs the
-- packet handler (preamble, sync word, payload).
INSERT INTO "optionTable" VALUES
 (3, 1, 'Direct', ''),
 (3, 2, 'Packet', '');

-- Supply voltage of the board, for the header comment only.
INSERT INTO "optionTable" VALUES
 (4, 1, '1.8 V', ''),
 (4, 2, '2.5 V', ''),
 (4, 3, '3.0 V', ''),
 (4, 4, '3.3 V', ''),
 (4, 5, '3.6 V', '');

-- LNA gain (reg 35): High = 3F, Low = 1F.
INSERT INTO "optionTable" VALUES
 (5, 1, 'High', ''),
 (5, 2, 'Low', '');

-- Receiver IF bandwidth (reg 41 bits 1..0).
INSERT INTO "optionTable" VALUES
 (6, 1, '100 kHz', ''),
 (6, 2, '150 kHz', ''),
 (6, 3, '200 kHz', ''),
 (6, 4, '300 kHz', '');

-- FSK data slicer (reg 9 bits 4..3).
INSERT INTO "optionTable" VALUES
 (7, 1, 'Average', ''),
 (7, 2, 'RSSI gated', ''),
 (7, 3, 'Peak hold', ''),
 (7, 4, 'Fixed', '');

-- Wake-on-radio wake-up condition (reg 86 bits 1..0).
INSERT INTO "optionTable" VALUES
 (10, 1, 'Timer', ''),
 (10, 2, 'Preamble detect', ''),
 (10, 3, 'Sync detect', ''),
 (10, 4, 'RSSI detect', '');

-- Preamble length (reg 19 bits 7..5 hold 2, 4, 6 or 7).
INSERT INTO "optionTable" VALUES
 (11, 1, '2 Bytes', ''),
 (11, 2, '4 Bytes', ''),
 (11, 3, '6 Bytes', ''),
 (11, 4, '7 Bytes', '');

-- Sync word length (reg 23 bit 6).
INSERT INTO "optionTable" VALUES
 (12, 1, '16 bits', ''),
 (12, 2, '32 bits', '');

-- Sync word bit order: Reversed mirrors the word within its length.
INSERT INTO "optionTable" VALUES
 (13, 1, 'Normal', ''),
 (13, 2, 'Reversed', '');

-- Payload check (reg 40 bits 3..2).
INSERT INTO "optionTable" VALUES
 (14, 1, 'No CRC', ''),
 (14, 2, 'CRC-16 CCITT', ''),
 (14, 3, 'CRC-16 IBM', ''),
 (14, 4, 'Checksum', '');

-- Payload length mode (reg 40 bit 0).
INSERT INTO "optionTable" VALUES
 (15, 1, 'Variable', ''),
 (15, 2, 'Fixed', '');

-- A GPIO pin.
INSERT INTO "optionTable" VALUES
 (16, 1, 'GPIO1', ''),
 (16, 2, 'GPIO2', ''),
 (16, 3, 'GPIO3', '');

-- The sixteen GPIO functions. Each pin has its own multiplexer code per
-- function; "Clock out" on GPIO2 or GPIO3 also starts the clock output.
-- "Uart Tx" is given to the pin the payload UART uses; that pin is then
-- locked and its code comes from the UART routing.
INSERT INTO "optionTable" VALUES
 (17, 1,  'Disabled', ''),
 (17, 2,  'Data out', ''),
 (17, 3,  'Data clock', ''),
 (17, 4,  'nIRQ', ''),
 (17, 5,  'Rx active', ''),
 (17, 6,  'Tx active', ''),
 (17, 7,  'Preamble detect', ''),
 (17, 8,  'Clock out', ''),
 (17, 9,  'Sync detect', ''),
 (17, 10, 'Packet done', ''),
 (17, 11, 'FIFO threshold', ''),
 (17, 12, 'FIFO full', ''),
 (17, 13, 'FIFO empty', ''),
 (17, 14, 'RSSI valid', ''),
 (17, 15, 'Low battery', ''),
 (17, 16, 'Uart Tx', '');

-- Validated text fields of the KQ3530A / KQ3510A --------------------------
-- Carrier 127 to 1020 MHz, up to four decimals.
INSERT INTO "optionTable" VALUES
 (61441, 1, 'Frequency 127-1020 MHz',
  '(12[7-9]|1[3-9][0-9]|[2-9][0-9][0-9]|10[01][0-9])(\.[0-9]{1,4})?|1020(\.0{1,4})?');
-- Crystal 24 to 28 MHz: keeps the synthesizer's integer part in six bits and
-- the UART divider (reg 83) in a byte at 115200 baud.
INSERT INTO "optionTable" VALUES
 (61442, 1, 'Crystal 24-28 MHz', '2[4-7](\.[0-9]{1,4})?|28(\.0{1,4})?');
-- FSK data rate 0.5 to 300 kbps: the rate word (reg 28) stays within a byte.
INSERT INTO "optionTable" VALUES
 (61443, 1, 'FSK rate 0.5-300 kbps',
  '0\.[5-9][0-9]{0,2}|([1-9]|[1-9][0-9]|[12][0-9][0-9])(\.[0-9]{1,3})?|300(\.0{1,3})?');
-- OOK data rate 0.5 to 250 kbps.
INSERT INTO "optionTable" VALUES
 (61444, 1, 'OOK rate 0.5-250 kbps',
  '0\.[5-9][0-9]{0,2}|([1-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9])(\.[0-9]{1,3})?|250(\.0{1,3})?');
-- FSK deviation 1 to 200 kHz, whole kHz.
INSERT INTO "optionTable" VALUES
 (61445, 1, 'Deviation 1-200 kHz', '[1-9]|[1-9][0-9]|1[0-9][0-9]|200');
-- RSSI threshold -127 to 0 dBm: stored as half decibels in one byte (reg 85).
INSERT INTO "optionTable" VALUES
 (61446, 1, 'RSSI -127-0 dBm', '-(12[0-7]|1[01][0-9]|[1-9][0-9]|[0-9])|0');
-- Duty-cycle periods 0.1 to 30000 ms, up to three decimals.
INSERT INTO "optionTable" VALUES
 (61447, 1, 'Period 0.1-30000 ms',
  '0\.[1-9][0-9]{0,2}|[1-9][0-9]{0,3}(\.[0-9]{1,3})?|[12][0-9]{4}(\.[0-9]{1,3})?|30000');
-- Sync word, hexadecimal: four digits for 16 bits, eight for 32 bits.
INSERT INTO "optionTable" VALUES
 (61448, 1, 'Sync word 16 bits', '[0-9A-Fa-f]{1,4}'),
 (61449, 1, 'Sync word 32 bits', '[0-9A-Fa-f]{1,8}');
-- Payload length 1 to 255 bytes (reg 38).
INSERT INTO "optionTable" VALUES
 (61450, 1, 'Length 1-255', '[1-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5]');
-- UART baud rate 115200 to 999999: the divider (reg 83) stays within a byte
-- for every crystal the crystal field accepts.
INSERT INTO "optionTable" VALUES
 (61451, 1, 'Baud 115200-999999', '115[2-9][0-9][0-9]|11[6-9][0-9]{3}|1[2-9][0-9]{4}|[2-9][0-9]{5}');

-- Validated text fields of the field-described chips -----------------------
-- FSK deviation 1 to 100 kHz, one decimal: the deviation word of the
-- KQ3570 and KQ2110T (2^16 / 26 MHz steps) stays within a byte.
INSERT INTO "optionTable" VALUES
 (61463, 1, 'Deviation 1-100 kHz', '([1-9]|[1-9][0-9])(\.[0-9])?|100(\.0)?');

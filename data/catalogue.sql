-- The chip catalogue and the general key/value rows.

INSERT INTO "mapTable" VALUES ('software_ver', 'V2.4', '');

INSERT INTO "chipsTable" VALUES
 (10, 1, 'KQ3530A', 'Sub-GHz transceiver', '127-1020 MHz', '(G)FSK/OOK', '0.5-300 kbps', 'QFN20 4x4', 3, 'KQ3530A', ''),
 (11, 3, 'KQ3510A', 'Sub-GHz receiver', '127-1020 MHz', '(G)FSK/OOK', '0.5-300 kbps', 'QFN16 3x3', 3, 'KQ3510A', ''),
 (1,  1, 'KQ3570',  'Sub-GHz transceiver, packet engine', '410-510 MHz', 'FSK', '1-100 kbps', 'QFN24 4x4', 3, 'KQ3570', ''),
 (20, 2, 'KQ2110T', 'Sub-GHz OOK/FSK transmitter', '240-960 MHz', 'OOK/FSK', '0.5-100 kbps', 'SOP8', 1, '', ''),
 (21, 3, 'KQ2210R', 'Sub-GHz OOK receiver', '300-480 MHz', 'OOK', '0.5-40 kbps', 'SOP8', 1, '', '');

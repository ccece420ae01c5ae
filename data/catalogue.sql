-- The chip catalogue and the general key/value rows. Each chip's groups,
-- items, links and registers are in its own file.

-- The program stamps its own version here at every start; the shipped file
-- carries the version it was last built with.
INSERT INTO "mapTable" VALUES ('software_ver', 'V2.4', '');

-- chipsTable (the function column is short: the chip list shows about 16
-- characters of it): cid, type (1 TRx, 2 Tx, 3 Rx), name, function, band,
-- modulation, data rate, package, button mask (1 Export, 2 Set, 4 Start,
-- 8 Burn, 16 Download), document group, remark.
INSERT INTO "chipsTable" VALUES
 (10, 1, 'KQ3530A', 'Transceiver', '127-1020 MHz', '(G)FSK/OOK', '0.5-300 kbps', 'QFN20 4x4', 3, 'KQ3530A', ''),
 (11, 3, 'KQ3510A', 'Receiver', '127-1020 MHz', '(G)FSK', '0.5-300 kbps', 'QFN16 3x3', 3, 'KQ3510A', ''),
 (1,  1, 'KQ3570',  'Packet radio', '410-510 MHz', 'FSK', '1.2-100 kbps', 'QFN24 4x4', 3, 'KQ3570', ''),
 (20, 2, 'KQ2110T', 'Transmitter', '240-960 MHz', 'OOK/FSK', '0.5-100 kbps', 'SOP8', 3, 'KQ2110T', ''),
 (21, 3, 'KQ2210R', 'Receiver', '300-480 MHz', 'OOK', '0.5-40 kbps', 'SOP8', 3, 'KQ2210R', '');

-- Documents: title, file under document/, chip's document group. The files
-- are generated from this database when the program is built.
INSERT INTO "mapTable" VALUES
 ('Register Map',       'kq3530a-registers.html', 'KQ3530A'),
 ('Settings Reference', 'kq3530a-settings.html',  'KQ3530A'),
 ('Register Map',       'kq3510a-registers.html', 'KQ3510A'),
 ('Settings Reference', 'kq3510a-settings.html',  'KQ3510A'),
 ('Register Map',       'kq3570-registers.html',  'KQ3570'),
 ('Settings Reference', 'kq3570-settings.html',   'KQ3570'),
 ('Register Map',       'kq2110t-registers.html', 'KQ2110T'),
 ('Settings Reference', 'kq2110t-settings.html',  'KQ2110T'),
 ('Register Map',       'kq2210r-registers.html', 'KQ2210R'),
 ('Settings Reference', 'kq2210r-settings.html',  'KQ2210R');

-- Chip description database of TAVRO.
-- The program reads every table with "select *" and takes the columns by
-- position, so the column order is part of the file format. Integer columns
-- carry INTEGER affinity: the program's filters compare them with quoted
-- values (cid='10'), which only match numbers stored with that affinity.

PRAGMA foreign_keys = OFF;

CREATE TABLE "chipsTable" (
    "cid"        INTEGER NOT NULL,
    "type"       INTEGER NOT NULL,   -- 1 TRx, 2 Tx, 3 Rx
    "name"       TEXT NOT NULL,      -- part number
    "function"   TEXT,
    "band"       TEXT,
    "modulation" TEXT,
    "dataRate"   TEXT,
    "package"    TEXT,
    "buttonMask" INTEGER,            -- 0x01 Export, 0x02 Set, 0x04 Start, 0x08 Burn, 0x10 Download
    "groups"     TEXT,               -- mapTable group holding the chip's documents
    "remark"     TEXT
);

CREATE TABLE "groupTable" (
    "cid"     INTEGER NOT NULL,
    "gid"     INTEGER NOT NULL,
    "page"    INTEGER NOT NULL,      -- 1 grid box, 2 box with model panel, 3 tab page
    "title"   TEXT,
    "tabName" TEXT,
    "remark"  TEXT
);

CREATE TABLE "itemsTable" (
    "cid"      INTEGER NOT NULL,
    "gid"      INTEGER NOT NULL,
    "eid"      INTEGER NOT NULL,
    "oid"      INTEGER,              -- 0 text, 1..0xEFFF list, above 0xEFFF validated text
    "row"      INTEGER,
    "column"   INTEGER,
    "enabled"  INTEGER,
    "name"     TEXT,
    "min"      TEXT,
    "max"      TEXT,
    "defValue" TEXT,
    "unit"     TEXT,
    "remark"   TEXT
);

CREATE TABLE "optionTable" (
    "oid"     INTEGER NOT NULL,
    "id"      INTEGER,
    "text"    TEXT,
    "pattern" TEXT
);

CREATE TABLE "tabLinkTable" (
    "cid"    INTEGER NOT NULL,
    "id"     INTEGER,
    "eid"    INTEGER NOT NULL,
    "index"  INTEGER,
    "gid"    INTEGER,
    "remark" TEXT
);

CREATE TABLE "itemsLinkTable" (
    "cid"         INTEGER NOT NULL,
    "id"          INTEGER,
    "activeEid"   INTEGER NOT NULL,
    "activeIndex" INTEGER,
    "eid"         INTEGER,
    "oid"         INTEGER,
    "enabled"     INTEGER,
    "name"        TEXT,
    "min"         TEXT,
    "max"         TEXT,
    "defValue"    TEXT,
    "unit"        TEXT,
    "remark"      TEXT
);

CREATE TABLE "registerTable" (
    "cid"   INTEGER NOT NULL,
    "id"    INTEGER,
    "rid"   INTEGER NOT NULL,
    "value" INTEGER,
    "name"  TEXT
);

CREATE TABLE "mapTable" (
    "key"    TEXT NOT NULL,
    "value"  TEXT,
    "groups" TEXT
);

-- Register fields of the chips without hand-written register rules: one row
-- per piece of a field. A piece puts "width" bits of the item's encoded value,
-- starting at value bit "valueLsb", into bits lsb..lsb+width-1 of register
-- "rid", so one value can span several registers (a 24-bit frequency word in
-- three). Every row of one item carries the same encoding. A database from
-- before this table opens and converts as it did.
CREATE TABLE "registerFieldTable" (
    "cid"      INTEGER NOT NULL,
    "id"       INTEGER,
    "eid"      INTEGER NOT NULL,
    "rid"      INTEGER NOT NULL,     -- register address, a row of registerTable
    "lsb"      INTEGER NOT NULL,     -- lowest bit of the piece in the register
    "width"    INTEGER NOT NULL,     -- bits of the piece, lsb + width at most 8
    "valueLsb" INTEGER NOT NULL,     -- lowest bit of the encoded value the piece carries
    "encoding" INTEGER NOT NULL,     -- 0 option map, 1 decimal number, 2 hexadecimal number
    "options"  TEXT,                 -- encoding 0: field value per option index, "0,3,5,7" - empty: the index
    "scale"    REAL,                 -- encodings 1 and 2: value x scale + offset, then rounded
    "offset"   REAL,
    "rounding" INTEGER,              -- 0 nearest (halves away from zero), 1 down, 2 up, 3 toward zero
    "remark"   TEXT
);

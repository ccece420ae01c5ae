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

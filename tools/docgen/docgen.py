#!/usr/bin/env python3
"""Generates the chip documents from the chip database.

For every chip whose catalogue row names a document group, each mapTable row
of that group is one document: its key is the title, its value the file name
under the output folder. Two kinds of document exist, chosen by the title:

  "Register Map"        every register with its reset value and the
                        settings that write it
  "Settings Reference"  every setting by group: kind, range, default, unit,
                        options, registers, and the links between settings

The registers a setting writes come from the chip's rows in
registerFieldTable (register, bits, how the value encodes). A chip without
such rows (one with hand-written register rules) names them in the remark of
its items instead, which starts with "reg " and a comma-separated list of
addresses, each optionally followed by a bit range: "reg 3[3], 4, 5,
41[1:0] - note". A database from before registerFieldTable is read the same
way.

Usage: docgen.py [--help] DATABASE OUTPUT_FOLDER
Exits non-zero, naming the problem, when a document cannot be made.
"""

import argparse
import html
import os
import re
import sqlite3
import sys

KINDS = {"Register Map": "registers", "Settings Reference": "settings"}
TYPES = {1: "Transceiver (TRx)", 2: "Transmitter (Tx)", 3: "Receiver (Rx)"}
PLACEMENTS = {1: "box", 2: "box with model panel", 3: "tab"}
REG_REMARK = re.compile(r"^reg\s+((?:(?:0x[0-9A-Fa-f]+|\d+)(?:\[\d+(?::\d+)?\])?\s*,?\s*)+)")
REG_FIELD = re.compile(r"(0x[0-9A-Fa-f]+|\d+)(\[\d+(?::\d+)?\])?")

STYLE = """
body { font-family: sans-serif; margin: 2em; color: #222; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; margin-top: 1.6em; border-bottom: 1px solid #999; }
table { border-collapse: collapse; margin: 0.6em 0; }
th, td { border: 1px solid #bbb; padding: 3px 8px; text-align: left; vertical-align: top; }
th { background: #eee; }
td.num { font-family: monospace; text-align: right; }
.meta td { border: none; padding: 1px 12px 1px 0; }
.note { color: #555; font-size: 0.9em; }
"""


def esc(value):
    return html.escape("" if value is None else str(value))


ENCODINGS = {0: "option", 1: "decimal", 2: "hexadecimal"}
ROUNDINGS = {0: "rounded to nearest", 1: "rounded down", 2: "rounded up", 3: "rounded toward zero"}
REGISTER_BITS = 8


def has_table(db, name):
    return db.execute("select 1 from sqlite_master where type = 'table' and name = ? collate nocase",
                      (name,)).fetchone() is not None


def field_rows(db, cid):
    """The chip's registerFieldTable rows in table order; none without the table."""
    if not has_table(db, "registerFieldTable"):
        return []
    return db.execute("select * from registerFieldTable where cid = ?", (cid,)).fetchall()


def bit_range(lsb, width):
    return "[%d]" % lsb if width == 1 else "[%d:%d]" % (lsb + width - 1, lsb)


def bits_text(rid, lsb, width):
    """Where a piece lies, as the program's tooltips write it: 0x03[3:0], 0x00[4], 0x0D."""
    address = "0x%02X" % rid
    return address if lsb == 0 and width == REGISTER_BITS else address + bit_range(lsb, width)


def number_text(value):
    return ("%.6f" % (value or 0)).rstrip("0").rstrip(".")


def encoding_text(row):
    """How a setting's value becomes the field value."""
    if row["encoding"] == 0:
        return "option map" if (row["options"] or "").strip() else "option index"
    kind = ENCODINGS.get(row["encoding"], "encoding %s" % row["encoding"])
    offset = row["offset"] or 0
    text = "%s \u00d7 %s" % (kind, number_text(row["scale"]))
    if offset:
        text += " %s %s" % ("-" if offset < 0 else "+", number_text(abs(offset)))
    return text + ", " + ROUNDINGS.get(row["rounding"], "rounding %s" % row["rounding"])


def option_values(row, count):
    """The field value of each option index, or None where the map has none."""
    text = (row["options"] or "").strip()
    if not text:
        return list(range(count))
    values = []
    for entry in text.split(","):
        try:
            values.append(int(entry.strip(), 0))
        except ValueError:
            values.append(None)
    return values + [None] * (count - len(values))


def register_fields(remark):
    """[(address, bits)] named by an item remark, bits '' for the whole register."""
    match = REG_REMARK.match(remark or "")
    if not match:
        return []
    return [(int(a, 0), b or "") for a, b in REG_FIELD.findall(match.group(1))]


def page(title, chip, body):
    meta = [
        ("Kind", TYPES.get(chip["type"], "")),
        ("Function", chip["function"]),
        ("Band", chip["band"]),
        ("Modulation", chip["modulation"]),
        ("Data rate", chip["dataRate"]),
        ("Package", chip["package"]),
    ]
    rows = "".join("<tr><td>%s</td><td>%s</td></tr>" % (esc(k), esc(v)) for k, v in meta)
    return (
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>%s %s</title>\n<style>%s</style>\n</head>\n<body>\n"
        "<h1>%s %s</h1>\n<table class=\"meta\">%s</table>\n%s\n</body>\n</html>\n"
        % (esc(chip["name"]), esc(title), STYLE, esc(chip["name"]), esc(title), rows, body)
    )


def register_map(db, chip):
    cid = chip["cid"]
    writers = {}
    fields = field_rows(db, cid)
    if fields:
        names = {i["eid"]: i["name"] for i in db.execute("select * from itemsTable where cid = ?", (cid,))}
        pieces = {}
        for f in fields:
            pieces[f["eid"]] = pieces.get(f["eid"], 0) + 1
        for f in sorted(fields, key=lambda f: (f["eid"], -f["valueLsb"])):
            text = names.get(f["eid"], "item 0x%04X" % f["eid"])
            if not (f["lsb"] == 0 and f["width"] == REGISTER_BITS):
                text += " " + bit_range(f["lsb"], f["width"])
            if pieces[f["eid"]] > 1:
                text += " (value bits %s)" % bit_range(f["valueLsb"], f["width"]).strip("[]")
            writers.setdefault(f["rid"], []).append(text)
    else:
        for item in db.execute('select * from itemsTable where cid = ? order by eid', (cid,)):
            for address, bits in register_fields(item["remark"]):
                writers.setdefault(address, []).append("%s%s" % (item["name"], " " + bits if bits else ""))
    regs = db.execute('select * from registerTable where cid = ? order by rid', (cid,)).fetchall()
    wide = any(r["rid"] > 0xFF for r in regs)
    out = ["<h2>Registers</h2>",
           "<p class=\"note\">Reset values as loaded before the settings are converted. "
           "Bit ranges are written [high:low].</p>",
           "<table><tr><th>Address</th><th>Dec</th><th>Name</th><th>Reset</th><th>Bits</th>"
           "<th>Written by</th></tr>"]
    for r in regs:
        value = (r["value"] or 0) & 0xFF
        out.append("<tr><td class=\"num\">0x%s</td><td class=\"num\">%d</td><td>%s</td>"
                   "<td class=\"num\">0x%02X</td><td class=\"num\">%s</td><td>%s</td></tr>"
                   % ("%04X" % r["rid"] if wide else "%02X" % r["rid"], r["rid"], esc(r["name"]), value,
                      format(value, "08b"), esc(", ".join(writers.get(r["rid"], [])))))
    out.append("</table>")
    return "\n".join(out)


def settings_reference(db, chip):
    cid = chip["cid"]
    options = {}
    for row in db.execute("select * from optionTable"):
        options.setdefault(row["oid"], []).append(row)
    names = {i["eid"]: i["name"] for i in db.execute("select * from itemsTable where cid = ?", (cid,))}
    fields = {}
    for f in field_rows(db, cid):
        fields.setdefault(f["eid"], []).append(f)
    out = []
    if fields:
        out.append("<p class=\"note\">Writes: the register bits a setting writes, from the chip database's "
                   "field rows; a value spread over several registers is listed from its highest bits "
                   "down. Bit ranges are written [high:low].</p>")
    else:
        out.append("<p class=\"note\">Writes: the registers the page's rules write for a setting, "
                   "as its notes name them.</p>")
    for group in db.execute("select * from groupTable where cid = ?", (cid,)).fetchall():
        where = PLACEMENTS.get(group["page"], "not shown")
        if group["page"] == 3:
            where += " \u201c%s\u201d" % group["tabName"]
        out.append("<h2>%s <span class=\"note\">(group %d, %s)</span></h2>"
                   % (esc(group["title"] or "Group %d" % group["gid"]), group["gid"], esc(where)))
        out.append("<table><tr><th>Setting</th><th>Id</th><th>Kind</th><th>Range</th><th>Default</th>"
                   "<th>Unit</th><th>Values</th><th>Writes</th><th>Encoding</th><th>Notes</th></tr>")
        items = db.execute("select * from itemsTable where cid = ? and gid = ?",
                           (cid, group["gid"])).fetchall()
        for item in items:
            oid = item["oid"] or 0
            rows = options.get(oid, [])
            own = sorted(fields.get(item["eid"], []), key=lambda f: -f["valueLsb"])
            if own:
                writes = ", ".join(bits_text(f["rid"], f["lsb"], f["width"]) for f in own)
                encoding = encoding_text(own[0])
            else:
                writes = ", ".join("0x%02X%s" % (a, b) for a, b in register_fields(item["remark"]))
                encoding = ""
            if 1 <= oid <= 0xEFFF and rows:
                kind = "list"
                if own and own[0]["encoding"] == 0:
                    mapped = option_values(own[0], len(rows))
                    values = "<br>".join("%d: %s \u2192 %s" % (n, esc(r["text"]), "?" if mapped[n] is None
                                                                else "0x%X" % mapped[n])
                                         for n, r in enumerate(rows))
                else:
                    values = "<br>".join("%d: %s" % (n, esc(r["text"])) for n, r in enumerate(rows))
            elif oid > 0xEFFF and rows:
                kind = "number"
                values = esc(rows[0]["text"])
            else:
                kind = "text"
                values = ""
            lo, hi = item["min"] or "", item["max"] or ""
            span = "%s ~ %s" % (lo, hi) if lo and hi else (">" + lo if lo else ("<" + hi if hi else ""))
            state = "" if item["enabled"] else " <span class=\"note\">(off at start)</span>"
            out.append("<tr><td>%s%s</td><td class=\"num\">0x%04X</td><td>%s</td><td>%s</td><td>%s</td>"
                       "<td>%s</td><td>%s</td><td class=\"num\">%s</td><td>%s</td><td>%s</td></tr>"
                       % (esc(item["name"]), state, item["eid"], kind, esc(span), esc(item["defValue"]),
                          esc(item["unit"]), values, esc(writes), esc(encoding), esc(item["remark"])))
        out.append("</table>")

    tabs = db.execute('select * from tabLinkTable where cid = ?', (cid,)).fetchall()
    if tabs:
        groups = {g["gid"]: g for g in db.execute("select * from groupTable where cid = ?", (cid,))}
        out.append("<h2>Tab pages per selector</h2><table><tr><th>Selector</th><th>Value</th>"
                   "<th>Tab pages shown</th></tr>")
        shown = {}
        for t in tabs:
            shown.setdefault((t["eid"], t["index"]), []).append(groups.get(t["gid"], {"tabName": str(t["gid"])})["tabName"])
        for (eid, index), pages in shown.items():
            out.append("<tr><td>%s (0x%04X)</td><td class=\"num\">%d</td><td>%s</td></tr>"
                       % (esc(names.get(eid, "")), eid, index, esc(", ".join(pages))))
        out.append("</table>")

    links = db.execute("select * from itemsLinkTable where cid = ?", (cid,)).fetchall()
    if links:
        out.append("<h2>Dependencies</h2><table><tr><th>When</th><th>Value</th><th>Setting</th>"
                   "<th>Becomes</th></tr>")
        for l in links:
            change = ["enabled" if l["enabled"] else "disabled"]
            if l["name"]:
                change.append("named \u201c%s\u201d" % l["name"])
            if l["min"] or l["max"]:
                change.append("range %s ~ %s" % (l["min"], l["max"]))
            rows = options.get(l["oid"] or 0, [])
            if (l["oid"] or 0) > 0xEFFF and rows:
                change.append(rows[0]["text"])
            if l["defValue"]:
                change.append("set to %s" % l["defValue"])
            out.append("<tr><td>%s</td><td class=\"num\">%d</td><td>%s</td><td>%s</td></tr>"
                       % (esc(names.get(l["activeEid"], "")), l["activeIndex"], esc(names.get(l["eid"], "")),
                          esc(", ".join(change))))
        out.append("</table>")
    return "\n".join(out)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="docgen.py",
        description=__doc__.split("\n\n")[0],
        epilog="\n\n".join(__doc__.split("\n\n")[1:-1]),
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("database", help="the chip database (data/tavro.db)")
    parser.add_argument("folder", help="the folder the documents are written to")
    return parser.parse_args(argv[1:])


def main(argv):
    arguments = parse_arguments(argv)
    database, folder = arguments.database, arguments.folder
    if not os.path.isfile(database):
        sys.stderr.write("docgen: no database at %s\n" % database)
        return 1
    db = sqlite3.connect("file:%s?mode=ro" % database, uri=True)
    db.row_factory = sqlite3.Row
    os.makedirs(folder, exist_ok=True)
    made = 0
    for chip in db.execute("select * from chipsTable").fetchall():
        if not chip["groups"]:
            continue
        for doc in db.execute('select * from mapTable where "groups" = ?', (chip["groups"],)).fetchall():
            kind = KINDS.get(doc["key"])
            name = doc["value"] or ""
            # Document names are plain file names inside the document folder.
            if kind is None or not re.fullmatch(r"[A-Za-z0-9._-]+\.html", name):
                sys.stderr.write("docgen: %s: cannot make document %r (%r)\n" % (chip["name"], doc["key"], name))
                return 1
            body = register_map(db, chip) if kind == "registers" else settings_reference(db, chip)
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(page(doc["key"], chip, body))
            made += 1
    print("docgen: %d documents in %s" % (made, folder))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

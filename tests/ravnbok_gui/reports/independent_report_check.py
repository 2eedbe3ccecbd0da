#!/usr/bin/env python3
"""Checks the program's result and balance rows and its ERST file against
sums computed here, from the book's own files, with nothing of the program.

usage: independent_report_check.py kontoplan.csv posteringer.csv
           ERST_kontoplan.csv from to balance_rows.csv erst.csv
Prints "OK" when everything agrees, else each disagreement, and exits 1.
The end-to-end checks import its readers and sums."""

import csv
import sys
from decimal import Decimal, ROUND_HALF_UP


def amount(text):
    return Decimal(text.replace(".", "").replace(",", "."))


def danish(value):
    if value is None:
        return ""
    sign = "-" if value < 0 else ""
    whole, cents = f"{abs(value):.2f}".split(".")
    groups = []
    while len(whole) > 3:
        groups.insert(0, whole[-3:])
        whole = whole[:-3]
    groups.insert(0, whole)
    return sign + ".".join(groups) + "," + cents


def add(total, value):
    return value if total is None else total + value


def read_chart(chart_file):
    """The chart's accounts in file order, and its proper accounts by number."""
    chart = []
    with open(chart_file, encoding="utf-8", newline="") as f:
        for row in list(csv.reader(f, delimiter=";"))[1:]:
            if row and row[0].strip():
                chart.append({"number": int(row[0]), "name": row[1], "type": row[2],
                              "sum_from": int(row[5]) if row[5] else None,
                              "erst": int(row[7]) if len(row) > 7 and row[7] else None})
    proper = {a["number"]: a for a in chart if a["type"] in ("i", "o", "a", "p")}
    return chart, proper


def read_journal(journal_file, first, last):
    """Each account's movement from first to last and its balance at last;
    an account without entries in the range has none."""
    movement, balance = {}, {}
    with open(journal_file, encoding="utf-8", newline="") as f:
        for row in list(csv.DictReader(f, delimiter=";")):
            if not row["konto"] or not row["beløb"]:
                continue
            account, value, date = int(row["konto"]), amount(row["beløb"]), row["dato"]
            if date > last:
                continue
            balance[account] = add(balance.get(account), value)
            if date >= first:
                movement[account] = add(movement.get(account), value)
    return movement, balance


def members(account, proper):
    """The proper accounts an account's figures are made of."""
    if account["number"] in proper:
        return [account["number"]]
    return [n for n in proper if account["sum_from"] <= n < account["number"]]


def totals(account, proper, movement, balance):
    want_movement = want_balance = None
    for n in members(account, proper):
        if n in movement:
            want_movement = add(want_movement, movement[n])
        if n in balance:
            want_balance = add(want_balance, balance[n])
    return want_movement, want_balance


def expected_erst(proper, balance, erst_chart_file):
    """The ERST file's rows: each line's balance rounded half away from zero
    to whole kroner, the rounding line taking what makes them add up to 0."""
    with open(erst_chart_file, encoding="utf-8", newline="") as f:
        erst_names = {int(r[0]): r[2] for r in csv.reader(f, delimiter=";") if r}
    rounding_line = next(n for n, name in erst_names.items() if name == "Øreafrunding/kassedifferencer")
    lines = {}
    for n, account in proper.items():
        if n in balance:
            lines[account["erst"]] = lines.get(account["erst"], Decimal(0)) + balance[n]
    rounded = {n: int(v.quantize(Decimal(1), rounding=ROUND_HALF_UP)) for n, v in lines.items()}
    rounded[rounding_line] = -sum(v for n, v in rounded.items() if n != rounding_line)
    return [[str(n), erst_names[n], str(rounded[n])] for n in sorted(rounded)]


def check_erst_file(erst_file, expected):
    problems = []
    header = b"KONTONUMMER_20230131;KONTONAVN_20230131;VAERDI_20230131\n"
    with open(erst_file, "rb") as f:
        written = f.read()
    if not written.startswith(header) or b"\r" in written or not written.endswith(b"\n"):
        problems.append("ERST file: not the header, a CR or no final LF")
    read_back = list(csv.reader(written.decode("utf-8").splitlines(), delimiter=";"))[1:]
    if read_back != expected:
        problems.append(f"ERST file: {read_back}, computed {expected}")
    if sum(int(row[2]) for row in expected) != 0:
        problems.append("ERST values do not sum to 0")
    return problems


def main(chart_file, journal_file, erst_chart_file, first, last, rows_file, erst_file):
    chart, proper = read_chart(chart_file)
    movement, balance = read_journal(journal_file, first, last)

    problems = []
    with open(rows_file, encoding="utf-8", newline="") as f:
        shown = list(csv.reader(f, delimiter=";"))
    if len(shown) != len(chart):
        problems.append(f"{len(shown)} rows for {len(chart)} accounts")
    for account, (cell, name, shown_movement, shown_balance) in zip(chart, shown):
        if name != account["name"]:
            problems.append(f"row {cell} {name} is not {account['number']} {account['name']}")
        if account["type"] == "t":
            continue
        want_movement, want_balance = totals(account, proper, movement, balance)
        if (shown_movement, shown_balance) != (danish(want_movement), danish(want_balance)):
            problems.append(f"{account['number']}: shown {shown_movement!r} {shown_balance!r}, "
                            f"computed {danish(want_movement)!r} {danish(want_balance)!r}")

    result = sum((balance.get(n, Decimal(0)) for n, a in proper.items() if a["type"] in ("i", "o")), Decimal(0))
    result_rows = [row for account, row in zip(chart, shown) if account["name"] == "Periodens resultat"]
    if [row[3] for row in result_rows] != [danish(result)]:
        problems.append(f"result: shown {result_rows}, computed {danish(result)}")

    problems += check_erst_file(erst_file, expected_erst(proper, balance, erst_chart_file))

    print("\n".join(problems) if problems else "OK")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))

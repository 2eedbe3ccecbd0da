#!/usr/bin/env python3
"""Checks what the result and balance view and the ERST report put on the
clipboard, and the ERST file, against sums computed here from the book's
own files, with nothing of the program.

usage: report_views_check.py kontoplan.csv posteringer.csv ERST_kontoplan.csv
           from to copy_all.txt auditor.txt erst_grid.txt erst.csv
copy_all.txt is "Kopiér alt" of the report in its first layout (debit and
credit, movement, headings, totals and blank lines), auditor.txt what F12
copies, erst_grid.txt the ERST report's grid as F12 copies it.
Prints "OK" when everything agrees, else each disagreement, and exits 1."""

import csv
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ravnbok_gui", "reports"))
from independent_report_check import (check_erst_file, danish, expected_erst, read_chart,  # noqa: E402
                                      read_journal, totals)

DEBIT_TYPES = ("o", "a", "so", "sa", "sk")


def split(value, account_type):
    """The debit and credit texts of an amount on an account."""
    if value is None:
        return "", ""
    if value == 0:
        return ("0,00", "") if account_type in DEBIT_TYPES else ("", "0,00")
    return (danish(value), "") if value > 0 else ("", danish(-value))


def records(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f, delimiter="\t"))


def main(chart_file, journal_file, erst_chart_file, first, last, copy_all, auditor, erst_grid, erst_file):
    chart, proper = read_chart(chart_file)
    by_number = {a["number"]: a for a in chart}
    sums_by_name = {a["name"]: a for a in chart if a["type"].startswith("s")}
    movement, balance = read_journal(journal_file, first, last)
    problems = []

    shown = records(copy_all)
    if shown[0] != ["konto", "kontonavn", "bevægelse debet", "bevægelse kredit", "saldo debet", "saldo kredit"]:
        problems.append(f"Kopiér alt: headings {shown[0]}")
    checked = 0
    for row in shown[1:]:
        cell, name = row[0], row[1]
        # Headings and blank rows carry no figures.
        if cell == "":
            continue
        account = sums_by_name.get(name) if cell == "*" else by_number.get(int(cell)) if cell.isdigit() else None
        if account is None or account["name"] != name:
            problems.append(f"Kopiér alt: no account {cell} {name}")
            continue
        want_movement, want_balance = totals(account, proper, movement, balance)
        want = [*split(want_movement, account["type"]), *split(want_balance, account["type"])]
        if row[2:] != want:
            problems.append(f"Kopiér alt: {cell} {name}: shown {row[2:]}, computed {want}")
        checked += 1
    if checked == 0:
        problems.append("Kopiér alt: no account rows")

    audited = records(auditor)
    want_audit = [["konto", "kontonavn", "saldo"]] + [
        [str(n), a["name"], danish(balance.get(n))] for n, a in sorted(proper.items())]
    if audited != want_audit:
        problems.append(f"F12: {audited}, computed {want_audit}")

    expected = expected_erst(proper, balance, erst_chart_file)
    problems += check_erst_file(erst_file, expected)
    grid = records(erst_grid)
    lines = [[row[0], row[1], row[5]] for row in grid[1:] if row[0]]
    if lines != expected:
        problems.append(f"ERST grid: {lines}, computed {expected}")

    print("\n".join(problems) if problems else "OK")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))

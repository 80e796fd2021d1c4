# The invoices of an export as the import must have stored them, read with python's own XML
# reader (expat, not libxml2), against the company's v_szlafej and v_szlatet rows read with
# dbfread (code page 852): every row equal, accents and all. Usage: FILE COMPANY_FOLDER.
# Prints one line per difference and exits 1; silent and 0 when they agree.
#
#   1. Values are trimmed, control characters made blanks, each cut to its field's width.
#   2. Dates lose "-" and "."; the currency is upper case, "HUF" for none and the forint's
#      names; the payment method is a one-letter code of fmkod or the code whose IMPKOD is the
#      text, else "?"; the address joins its eight parts with single blanks.
#   3. An item's rate code: "18", "27", "05" by containment, "AM" for none, with a "0" the
#      exemption code ("AM" adomentes_kod, "AN" adan_kivuli_kod) or "0", else "??".
#   4. Invoices pair with v_szlafej rows by number; items with v_szlatet rows of the row's
#      import id, in record order.
import os
import sys
import xml.etree.ElementTree as ET

import dbfread

ADDRESS = ('kerulet', 'kozterulet_neve', 'kozterulet_jellege', 'hazszam', 'epulet', 'lepcsohaz', 'szint', 'ajto')


def table(folder, name):
    return dbfread.DBF(os.path.join(folder, name + '.dbf'), encoding='cp852', char_decode_errors='strict')


def clean(text):
    return ''.join(' ' if ord(c) < 0x20 else c for c in (text or '')).strip()


def first(element, tag):
    if element is None:
        return ''
    found = element.find('.//' + tag)
    return clean(''.join(found.itertext())) if found is not None else ''


def date(text):
    return text.replace('-', '').replace('.', '')


def amount(text):
    return round(float(text or 0), 2)


def payment(text, fmkod):
    t = text.upper()
    if not t:
        return '?'
    if len(t) == 1 and t in {r['KOD'].strip() for r in fmkod}:
        return t
    for r in fmkod:
        if r['IMPKOD'].strip().upper() == t:
            return r['KOD'].strip()
    return '?'


def rate(text, item):
    if '18' in text:
        return '18'
    if '27' in text:
        return '27'
    if '5' in text:
        return '05'
    if not text:
        return 'AM'
    if '0' in text:
        if first(item, 'adomentes_kod'):
            return 'AM'
        return 'AN' if first(item, 'adan_kivuli_kod') else '0'
    return '??'


def expected(szamla, fmkod, width):
    vevo = szamla.find('.//vevo')
    currency = first(szamla, 'penznem').upper()
    items = szamla.findall('.//termek_szolgaltatas_tetelek')
    kozv = any(first(i, 'kozv_szolgaltatas').upper() not in ('', 'FALSE') for i in items)
    head = {
        'BIZSZAM': first(szamla, 'szlasorszam').upper(),
        'KELTE': date(first(szamla, 'szladatum')),
        'TELJDAT': date(first(szamla, 'teljdatum')),
        'FIZHAT': date(first(szamla, 'fiz_hatarido')),
        'FIZMOD': payment(first(szamla, 'fiz_mod'), fmkod),
        'VEVONEV': first(vevo, 'nev'),
        'IRSZ': first(vevo, 'iranyitoszam'),
        'VAROS': first(vevo, 'telepules'),
        'UTCA': ' '.join(p for p in (first(vevo, a) for a in ADDRESS) if p),
        'ADOIG': first(vevo, 'adoszam'),
        'CS_ADOIG': first(vevo, 'csopadoszam'),
        'DNEM': 'HUF' if currency in ('', 'FT', 'FORINT', 'MAGYAR FORINT') else currency,
        'KOZV': 'I' if kozv else '',
    }
    head = {k: v[:width['v_szlafej'][k]] for k, v in head.items()}
    lines = [(first(i, 'termeknev')[:width['v_szlatet']['NEV']], amount(first(i, 'nettoar')),
              rate(first(i, 'adokulcs'), i), amount(first(i, 'adoertek')), amount(first(i, 'bruttoar')))
             for i in items]
    return head, lines


def main():
    xml_file, folder = sys.argv[1], sys.argv[2]
    fmkod = list(table(folder, 'fmkod'))
    tables = {name: table(folder, name) for name in ('v_szlafej', 'v_szlatet')}
    width = {name: {f.name: f.length for f in t.fields} for name, t in tables.items()}
    heads = {r['BIZSZAM'].strip(): r for r in tables['v_szlafej']}
    items = {}
    for r in tables['v_szlatet']:
        items.setdefault(r['SZAZON'], []).append(
            (r['NEV'].strip(), round(float(r['NETTOAR']), 2), r['ADOKULCS'].strip(), round(float(r['ADOERTEK']), 2),
             round(float(r['BRUTTOAR']), 2)))
    problems = []
    numbers = set()
    for szamla in ET.parse(xml_file).getroot().iter('szamla'):
        head, lines = expected(szamla, fmkod, width)
        numbers.add(head['BIZSZAM'])
        row = heads.get(head['BIZSZAM'])
        if row is None:
            problems.append('%s: no v_szlafej row' % head['BIZSZAM'])
            continue
        for field, value in head.items():
            if row[field].strip() != value:
                problems.append('%s v_szlafej.%s: %r, the file %r' % (head['BIZSZAM'], field, row[field].strip(), value))
        if items.get(row['SZAZON'], []) != lines:
            problems.append('%s v_szlatet: %r, the file %r' % (head['BIZSZAM'], items.get(row['SZAZON'], []), lines))
    for number in sorted(set(heads) - numbers):
        problems.append('%s: a v_szlafej row of no invoice of the file' % number)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())

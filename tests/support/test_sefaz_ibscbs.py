#!/usr/bin/python3
"""The simulated authority's IBS/CBS rules on hand-written infNFe of three items (000001 at 2026's
rates, 200034 with its 60 % reduction, 410999 without gIBSCBS), and a fourth, 515001, deferring 40 %
of its reduced taxes: the document as written passes; each row breaks one rule and is answered with its
own code (1024 a classification of another situation or not in the table, 1026, 1036, 1037 a rate
other than 2026's; an IBSCBSTot member that does not add up the items: 1080 vIBSUF, 1091 vCBS, 1177
the state's vDif, 999 the others; 999 a vDif that is not the tax times pDif, a group's value that is
not the tax less vDif); a document emitted in 2027 is not held to 2026's rates.

usage: test_sefaz_ibscbs.py
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sefaz_rules  # noqa: E402
import sefaz_test_server  # noqa: E402

TAXED = """<det nItem="1"><prod/><imposto><IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS>
 <vBC>100.00</vBC><gIBSUF><pIBSUF>0.1000</pIBSUF><vIBSUF>0.10</vIBSUF></gIBSUF>
 <gIBSMun><pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.10</vIBS>
 <gCBS><pCBS>0.9000</pCBS><vCBS>0.90</vCBS></gCBS></gIBSCBS></IBSCBS></imposto></det>"""
REDUCED = """<det nItem="2"><prod/><imposto><IBSCBS><CST>200</CST><cClassTrib>200034</cClassTrib><gIBSCBS>
 <vBC>100.00</vBC><gIBSUF><pIBSUF>0.1000</pIBSUF><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.0400</pAliqEfet>
 </gRed><vIBSUF>0.04</vIBSUF></gIBSUF><gIBSMun><pIBSMun>0.0000</pIBSMun><gRed><pRedAliq>60.0000</pRedAliq>
 <pAliqEfet>0.0000</pAliqEfet></gRed><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.04</vIBS>
 <gCBS><pCBS>0.9000</pCBS><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.3600</pAliqEfet></gRed><vCBS>0.36</vCBS>
 </gCBS></gIBSCBS></IBSCBS></imposto></det>"""
IMMUNE = """<det nItem="3"><prod/><imposto><IBSCBS><CST>410</CST><cClassTrib>410999</cClassTrib></IBSCBS></imposto></det>"""
TOTAL = """<IBSCBSTot><vBCIBSCBS>200.00</vBCIBSCBS><gIBS><gIBSUF><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib>
 <vIBSUF>0.14</vIBSUF></gIBSUF><gIBSMun><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vIBSMun>0.00</vIBSMun></gIBSMun>
 <vIBS>0.14</vIBS><vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus></gIBS><gCBS><vDif>0.00</vDif>
 <vDevTrib>0.00</vDevTrib><vCBS>1.26</vCBS><vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus>
 </gCBS></IBSCBSTot>"""
RIGHT = TAXED + REDUCED + IMMUNE
# 515001: vBC 100.00 at the effective rates 0,04 % and 0,36 % (0.04 and 0.36), 40 % deferred:
# vDif 0.016 → 0.02 and 0.144 → 0.14; vIBSUF 0.02, vCBS 0.22.
DEFERRED = """<det nItem="4"><prod/><imposto><IBSCBS><CST>515</CST><cClassTrib>515001</cClassTrib><gIBSCBS>
 <vBC>100.00</vBC><gIBSUF><pIBSUF>0.1000</pIBSUF><gDif><pDif>40.0000</pDif><vDif>0.02</vDif></gDif>
 <gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.0400</pAliqEfet></gRed><vIBSUF>0.02</vIBSUF></gIBSUF>
 <gIBSMun><pIBSMun>0.0000</pIBSMun><gDif><pDif>40.0000</pDif><vDif>0.00</vDif></gDif><gRed>
 <pRedAliq>60.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed><vIBSMun>0.00</vIBSMun></gIBSMun>
 <vIBS>0.02</vIBS><gCBS><pCBS>0.9000</pCBS><gDif><pDif>40.0000</pDif><vDif>0.14</vDif></gDif><gRed>
 <pRedAliq>60.0000</pRedAliq><pAliqEfet>0.3600</pAliqEfet></gRed><vCBS>0.22</vCBS></gCBS></gIBSCBS>
 </IBSCBS></imposto></det>"""
TOTAL_DEFERRED = (TOTAL.replace("200.00", "300.00").replace("<vIBSUF>0.14", "<vIBSUF>0.16")
                  .replace("<vIBS>0.14", "<vIBS>0.16").replace("1.26", "1.48")
                  .replace("<gIBSUF><vDif>0.00", "<gIBSUF><vDif>0.02").replace("<gCBS><vDif>0.00", "<gCBS><vDif>0.14"))

# (what is changed, the items, the totals, the year of emission, the answer expected: None passes)
ROWS = [
    ("the document as written", RIGHT, TOTAL, "2026", None),
    ("a classification of another situation", RIGHT.replace("<CST>000</CST>", "<CST>200</CST>"), TOTAL, "2026",
     "1024"),
    ("a classification the table has not", RIGHT.replace("410999", "410998"), TOTAL, "2026", "1024"),
    ("the state's IBS at 0,05 %", RIGHT.replace("<pIBSUF>0.1000</pIBSUF>", "<pIBSUF>0.0500</pIBSUF>", 1), TOTAL,
     "2026", "1026"),
    ("the municipality's IBS at 0,1 %", RIGHT.replace("<pIBSMun>0.0000</pIBSMun>", "<pIBSMun>0.1000</pIBSMun>", 1),
     TOTAL, "2026", "1036"),
    ("the CBS at 0,36 % as its nominal rate",
     RIGHT.replace("<pCBS>0.9000</pCBS><gRed>", "<pCBS>0.3600</pCBS><gRed>"), TOTAL, "2026", "1037"),
    ("other rates emitted in 2027", RIGHT.replace("<pCBS>0.9000</pCBS>", "<pCBS>8.8000</pCBS>"), TOTAL, "2027",
     None),
    # The item's group comes before its rates: a disagreement is answered first.
    ("both a classification and a rate wrong",
     RIGHT.replace("<CST>000</CST>", "<CST>200</CST>").replace("<pCBS>0.9000</pCBS>", "<pCBS>1.0000</pCBS>"),
     TOTAL, "2026", "1024"),
    ("vBCIBSCBS one cent off", RIGHT, TOTAL.replace("200.00", "200.01"), "2026", "999"),
    ("the state's IBS total one cent off", RIGHT, TOTAL.replace("<vIBSUF>0.14", "<vIBSUF>0.15"), "2026", "1080"),
    ("vIBS one cent off", RIGHT, TOTAL.replace("<vIBS>0.14", "<vIBS>0.15"), "2026", "999"),
    ("vIBSMun one cent off", RIGHT, TOTAL.replace("<vIBSMun>0.00", "<vIBSMun>0.01"), "2026", "999"),
    ("vCBS one cent off", RIGHT, TOTAL.replace("1.26", "1.27"), "2026", "1091"),
    # The deferral: within a cent of the tax times pDif, the group's value the tax less it.
    ("a deferral as written", RIGHT + DEFERRED, TOTAL_DEFERRED, "2026", None),
    ("the state's vDif two cents off", RIGHT + DEFERRED.replace("<vDif>0.02</vDif>", "<vDif>0.04</vDif>"),
     TOTAL_DEFERRED, "2026", "999:gIBSUF/gDif/vDif"),
    ("the CBS's vDif of 100 % with pDif 40 %", RIGHT + DEFERRED.replace("<vDif>0.14</vDif>", "<vDif>0.36</vDif>"),
     TOTAL_DEFERRED, "2026", "999:gCBS/gDif/vDif"),
    ("vCBS the tax before the deferral",
     RIGHT + DEFERRED.replace("<vCBS>0.22</vCBS>", "<vCBS>0.36</vCBS>"), TOTAL_DEFERRED.replace("1.48", "1.62"),
     "2026", "999:gCBS/vCBS"),
    ("vIBSUF the tax with the deferral added",
     RIGHT + DEFERRED.replace("<vIBSUF>0.02</vIBSUF>", "<vIBSUF>0.06</vIBSUF>"),
     TOTAL_DEFERRED.replace("<vIBSUF>0.16", "<vIBSUF>0.20").replace("<vIBS>0.16", "<vIBS>0.20"), "2026",
     "999:gIBSUF/vIBSUF"),
    ("the state's vDif total one cent off", RIGHT + DEFERRED,
     TOTAL_DEFERRED.replace("<gIBSUF><vDif>0.02", "<gIBSUF><vDif>0.03"), "2026", "1177"),
    ("the municipality's vDif total one cent off", RIGHT + DEFERRED,
     TOTAL_DEFERRED.replace("<gIBSMun><vDif>0.00", "<gIBSMun><vDif>0.01"), "2026", "999"),
    ("the CBS's vDif total left at nought", RIGHT + DEFERRED,
     TOTAL_DEFERRED.replace("<gCBS><vDif>0.14", "<gCBS><vDif>0.00"), "2026", "999"),
]


def answer(items, totals, year):
    # The items' rules, then the totals' as a batch takes them (no product values, ICMSTot all nought).
    inf = ElementTree.fromstring('<infNFe xmlns="%s" versao="4.00">%s<total><ICMSTot/>%s</total></infNFe>'
                                 % (sefaz_test_server.NFE, items, totals))
    return (sefaz_rules.ibscbs_refusal(inf, year) or sefaz_rules.ibscbs_deferral_refusal(inf)
            or sefaz_test_server.totals_refusal(inf))


def main():
    failures = []
    for name, items, totals, year, expected in ROWS:
        got = answer(items, totals, year)
        # "code:member" also names the member the answer must point at.
        code, _, member = (expected or "").partition(":")
        if (expected is None and got is not None or expected is not None and (got is None or got[0] != code)
                or got is not None and member and member not in got[1]):
            failures.append("%s: expected %s, answered %s" % (name, expected, got))
        elif got is not None and not got[1].startswith("Rejeição: "):
            failures.append("%s: the text %r" % (name, got[1]))
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

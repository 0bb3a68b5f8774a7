#!/usr/bin/python3
"""The simulated authority's totals rules of layout 4.00 on a hand-written infNFe of three items
(ICMS 00 with FCP, 10 with FCP ST, 60 with the FCP retained, one of them with a relief, an interstate
share and an item outside the total): the document as written passes, and each ICMSTot member
changed by one cent is answered with its own rejection code; vNF follows the formula, a relief
marked indDeduzDeson 0 staying in the total.

usage: test_sefaz_totals.py
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sefaz_test_server  # noqa: E402

ITEMS = """
<det nItem="1"><prod><vProd>100.00</vProd><vFrete>5.00</vFrete><vSeg>1.00</vSeg><vDesc>10.00</vDesc>
 <vOutro>2.00</vOutro><indTot>1</indTot></prod>
 <imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>98.00</vBC><pICMS>18.00</pICMS>
 <vICMS>17.64</vICMS><pFCP>2.00</pFCP><vFCP>1.96</vFCP></ICMS00></ICMS>
 <IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>5.00</pIPI><vIPI>5.00</vIPI></IPITrib></IPI>
 <PIS><PISAliq><CST>01</CST><vBC>100.00</vBC><pPIS>1.65</pPIS><vPIS>1.65</vPIS></PISAliq></PIS>
 <COFINS><COFINSAliq><CST>01</CST><vBC>100.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>7.60</vCOFINS></COFINSAliq></COFINS>
 <ICMSUFDest><vBCUFDest>98.00</vBCUFDest><pICMSUFDest>18.00</pICMSUFDest><pICMSInter>12.00</pICMSInter>
 <pICMSInterPart>100.00</pICMSInterPart><vFCPUFDest>1.96</vFCPUFDest><vICMSUFDest>5.88</vICMSUFDest>
 <vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest></imposto></det>
<det nItem="2"><prod><vProd>50.00</vProd><indTot>1</indTot></prod>
 <imposto><ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>50.00</vBC><pICMS>18.00</pICMS>
 <vICMS>9.00</vICMS><modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>70.00</vBCST><pICMSST>18.00</pICMSST>
 <vICMSST>3.60</vICMSST><vBCFCPST>70.00</vBCFCPST><pFCPST>2.00</pFCPST><vFCPST>1.40</vFCPST></ICMS10></ICMS>
 <PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS></imposto></det>
<det nItem="3"><prod><vProd>30.00</vProd><indTot>1</indTot></prod>
 <imposto><ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>30.00</vBCSTRet><pST>20.00</pST>
 <vICMSSubstituto>2.00</vICMSSubstituto><vICMSSTRet>4.00</vICMSSTRet><vBCFCPSTRet>30.00</vBCFCPSTRet>
 <pFCPSTRet>2.00</pFCPSTRet><vFCPSTRet>0.60</vFCPSTRet></ICMS60></ICMS>
 <PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS></imposto></det>
<det nItem="4"><prod><vProd>20.00</vProd><indTot>0</indTot></prod>
 <imposto><ICMS><ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>3.00</vICMSDeson><motDesICMS>9</motDesICMS>
 </ICMS40></ICMS><PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>
 </imposto></det>
<det nItem="5"><prod><vProd>10.00</vProd><indTot>1</indTot></prod>
 <imposto><ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>100.00</pRedBC><vBC>0.00</vBC>
 <pICMS>18.00</pICMS><vICMS>0.00</vICMS><vICMSDeson>1.80</vICMSDeson><motDesICMS>9</motDesICMS>
 <indDeduzDeson>0</indDeduzDeson></ICMS20></ICMS>
 <PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS></imposto></det>
"""

# Worked out by hand from the items above. vProd: 100 + 50 + 30 + 10 (item 4 is outside the total).
# vNF: 190 - 10 (discount) - 3.00 (item 4's relief; item 5's is not deducted) + 3.60 (ST) + 1.40 (FCP ST)
# + 5 (freight) + 1 (insurance) + 2 (other) + 5 (IPI) = 195.00.
TOTALS = [
    ("vBC", "148.00", "531"), ("vICMS", "26.64", "532"), ("vICMSDeson", "4.80", "795"),
    ("vFCPUFDest", "1.96", "798"), ("vICMSUFDest", "5.88", "799"), ("vICMSUFRemet", "0.00", "800"),
    ("vFCP", "1.96", "861"), ("vBCST", "70.00", "533"), ("vST", "3.60", "534"), ("vFCPST", "1.40", "862"),
    ("vFCPSTRet", "0.60", "859"), ("vProd", "190.00", "564"), ("vFrete", "5.00", "535"), ("vSeg", "1.00", "536"),
    ("vDesc", "10.00", "537"), ("vII", "0.00", None), ("vIPI", "5.00", "538"), ("vIPIDevol", "0.00", None),
    ("vPIS", "1.65", "602"), ("vCOFINS", "7.60", "603"), ("vOutro", "2.00", "604"), ("vNF", "195.00", "610"),
]


def document(totals):
    members = "".join("<%s>%s</%s>" % (name, value, name) for name, value in totals)
    text = ('<infNFe xmlns="%s" versao="4.00">%s<total><ICMSTot>%s</ICMSTot></total></infNFe>'
            % (sefaz_test_server.NFE, ITEMS, members))
    return ElementTree.fromstring(text)


def main():
    failures = []
    right = [(name, value) for name, value, _ in TOTALS]
    answer = sefaz_test_server.totals_refusal(document(right))
    if answer is not None:
        failures.append("the document as written: %s" % (answer,))
    for name, value, code in TOTALS:
        if code is None:
            continue
        cent = "%.2f" % (float(value) + 0.01)
        changed = [(n, cent if n == name else v) for n, v in right]
        # A changed member other than vNF leaves vNF as written: the member's own rule answers first.
        answer = sefaz_test_server.totals_refusal(document(changed))
        if answer is None or answer[0] != code or not answer[1].startswith("Rejeição: "):
            failures.append("%s one cent off: expected %s, answered %s" % (name, code, answer))
    # The relief of item 5 deducted as well would give 193.20: refused.
    deducted = [(n, "193.20" if n == "vNF" else v) for n, v in right]
    answer = sefaz_test_server.totals_refusal(document(deducted))
    if answer is None or answer[0] != "610":
        failures.append("vNF with the relief marked indDeduzDeson 0 deducted: answered %s" % (answer,))
    # Item 2's 50.00 as 10 × 5.0000001 passes (within a cent); as 10 × 5.01 it is refused (629), and
    # so are the taxable unit's (630). An import (CFOP 3xxx) is not held to the vNF rule.
    priced = ITEMS.replace("<prod><vProd>50.00</vProd>", "<prod><qCom>10</qCom><vUnCom>%s</vUnCom><vProd>50.00</vProd>"
                           "<qTrib>10</qTrib><vUnTrib>%s</vUnTrib>", 1)
    for com, trib, code in (("5.0000001", "5.0000001", None), ("5.01", "5.00", "629"), ("5.00", "5.01", "630")):
        text = ('<infNFe xmlns="%s" versao="4.00">%s<total><ICMSTot>%s</ICMSTot></total></infNFe>'
                % (sefaz_test_server.NFE, priced % (com, trib),
                   "".join("<%s>%s</%s>" % (n, v, n) for n, v in right)))
        answer = sefaz_test_server.totals_refusal(ElementTree.fromstring(text))
        if (answer[0] if answer else None) != code:
            failures.append("vUnCom %s, vUnTrib %s: expected %s, answered %s" % (com, trib, code, answer))
    imported = ITEMS.replace("<prod><vProd>50.00</vProd>", "<prod><CFOP>3101</CFOP><vProd>50.00</vProd>", 1)
    text = ('<infNFe xmlns="%s" versao="4.00">%s<total><ICMSTot>%s</ICMSTot></total></infNFe>'
            % (sefaz_test_server.NFE, imported, "".join("<%s>%s</%s>" % (n, v, n) for n, v in deducted)))
    answer = sefaz_test_server.totals_refusal(ElementTree.fromstring(text))
    if answer is not None:
        failures.append("vNF of an import: answered %s" % (answer,))
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

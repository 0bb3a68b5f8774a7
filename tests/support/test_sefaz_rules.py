#!/usr/bin/python3
"""The simulated authority's rules, one row each: a signed 4.00 batch (and an event, an inutilização)
broken in exactly one way is posted to the authority of sefaz_test_server.py as it answers the
program, and the answer carries the rule's code; the same message unbroken is authorised (100, 135,
102). The documents are signed here with xmlsec1 by test certificates made with openssl whose
common names end with the issuer's CNPJ, as ICP-Brasil certificates do.

usage: test_sefaz_rules.py
"""

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sefaz_rules  # noqa: E402
import sefaz_test_server  # noqa: E402

SCHEMAS = os.path.join(HERE, "..", "..", "..", "shared", "nfe-schemas", "PL_010_V1.30")
NFE = sefaz_test_server.NFE
ISSUER = "11222333000181"
ALPHANUMERIC_ISSUER = "12ABC34501DE35"
NOW = "2026-03-15T12:00:00-03:00"
CONFIG = {"id": "rules", "cUF": "29", "tpAmb": "2", "now": NOW}

# A 4.00 invoice of BA in homologação, issued an hour before the authority's "now".
INVOICE = (
    '<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe versao="4.00" Id="NFe{key}"><ide><cUF>29</cUF>'
    '<cNF>12345678</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>55</mod><serie>1</serie><nNF>123</nNF>'
    '<dhEmi>2026-03-15T11:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>2927408</cMunFG>'
    '<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>0</indFinal>'
    '<indPres>1</indPres><procEmi>0</procEmi><verProc>Qv-NFe 1.0</verProc></ide><emit><CNPJ>11222333000181</CNPJ>'
    '<xNome>METALURGICA EXEMPLO LTDA</xNome><enderEmit><xLgr>RUA DAS INDUSTRIAS</xLgr><nro>100</nro>'
    '<xBairro>CENTRO</xBairro><cMun>2927408</cMun><xMun>SALVADOR</xMun><UF>BA</UF><CEP>40000000</CEP>'
    '<cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>12345678</IE><CRT>3</CRT></emit><dest>'
    '<CNPJ>11444777000161</CNPJ><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>'
    '<enderDest><xLgr>AVENIDA SETE</xLgr><nro>25</nro><xBairro>CENTRO</xBairro><cMun>2927408</cMun>'
    '<xMun>SALVADOR</xMun><UF>BA</UF><CEP>40000000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderDest>'
    '<indIEDest>9</indIEDest></dest><det nItem="1"><prod><cProd>1001</cProd><cEAN>SEM GTIN</cEAN>'
    '<xProd>PARAFUSO SEXTAVADO 10MM</xProd><NCM>73181500</NCM><CFOP>5101</CFOP><uCom>UN</uCom>'
    '<qCom>100.0000</qCom><vUnCom>1.5000000000</vUnCom><vProd>150.00</vProd><cEANTrib>SEM GTIN</cEANTrib>'
    '<uTrib>UN</uTrib><qTrib>100.0000</qTrib><vUnTrib>1.5000000000</vUnTrib><indTot>1</indTot></prod><imposto>'
    '<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>150.00</vBC><pICMS>18.00</pICMS>'
    '<vICMS>27.00</vICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>150.00</vBC><pPIS>1.65</pPIS>'
    '<vPIS>2.48</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>150.00</vBC><pCOFINS>7.60</pCOFINS>'
    '<vCOFINS>11.40</vCOFINS></COFINSAliq></COFINS></imposto></det><total><ICMSTot><vBC>150.00</vBC>'
    '<vICMS>27.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST>'
    '<vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>150.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg>'
    '<vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>2.48</vPIS>'
    '<vCOFINS>11.40</vCOFINS><vOutro>0.00</vOutro><vNF>150.00</vNF></ICMSTot></total><transp>'
    '<modFrete>0</modFrete><transporta><CNPJ>33444555000181</CNPJ><xNome>TRANSPORTES RAPIDOS LTDA</xNome>'
    '</transporta></transp><pag><detPag><tPag>01</tPag><vPag>150.00</vPag></detPag></pag></infNFe></NFe>')

CONDITIONS = ("A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro "
              "de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde "
              "que o erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: "
              "base de calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a "
              "correcao de dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de "
              "emissao ou de saida.")
LETTER = ('<evento xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00"><infEvento Id="ID110110{key}01">'
          '<cOrgao>29</cOrgao><tpAmb>2</tpAmb><CNPJ>{cnpj}</CNPJ><chNFe>{key}</chNFe>'
          '<dhEvento>2026-03-15T11:30:00-03:00</dhEvento><tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento>'
          '<verEvento>1.00</verEvento><detEvento versao="1.00"><descEvento>Carta de Correcao</descEvento>'
          '<xCorrecao>Peso bruto correto: 12,5 kg</xCorrecao><xCondUso>%s</xCondUso></detEvento></infEvento>'
          '</evento>' % CONDITIONS)
VOIDING = ('<inutNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><infInut Id="ID{ident}"><tpAmb>2'
           '</tpAmb><xServ>INUTILIZAR</xServ><cUF>29</cUF><ano>26</ano><CNPJ>{cnpj}</CNPJ><mod>55</mod><serie>1'
           '</serie><nNFIni>200</nNFIni><nNFFin>201</nNFFin><xJust>Numeracao pulada por falha no sistema</xJust>'
           '</infInut></inutNFe>')

SIGNATURE = ('<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo><CanonicalizationMethod '
             'Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/><SignatureMethod '
             'Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/><Reference URI="#{ident}"><Transforms>'
             '<Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/><Transform '
             'Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></Transforms><DigestMethod '
             'Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/><DigestValue></DigestValue></Reference>'
             '</SignedInfo><SignatureValue></SignatureValue><KeyInfo><X509Data><X509Certificate/></X509Data>'
             '</KeyInfo></Signature>')


class Certificates:
    """Self-signed certificates "EMPRESA TESTE:<cnpj>" made once per CNPJ with openssl."""

    def __init__(self, folder):
        self.folder = folder
        self.made = {}

    def __call__(self, cnpj):
        if cnpj not in self.made:
            key = os.path.join(self.folder, cnpj + ".key")
            pem = os.path.join(self.folder, cnpj + ".pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650", "-keyout",
                            key, "-out", pem, "-subj", "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE:%s" % cnpj],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.made[cnpj] = (key, pem)
        return self.made[cnpj]


def sign(document, element, certificate):
    """`document` with an enveloped signature over its `element` (by its Id) before its closing tag."""
    ident = re.search(r'<%s\b[^>]*\bId="([^"]+)"' % element, document).group(1)
    closing = document.rindex("</")
    template = document[:closing] + SIGNATURE.replace("{ident}", ident) + document[closing:]
    key, pem = certificate
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.xml")
        target = os.path.join(folder, "out.xml")
        with open(source, "w", encoding="utf-8") as f:
            f.write(template)
        subprocess.run(["xmlsec1", "--sign", "--privkey-pem", "%s,%s" % (key, pem), "--id-attr:Id",
                        "%s:%s" % (NFE, element), "--output", target, source], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(target, encoding="utf-8") as f:
            signed = f.read()
    signed = signed[signed.index("<", signed.index("?>") + 2 if signed.startswith("<?xml") else 0):]
    return signed.replace("&#13;", "").replace("\r", "").replace("\n", "")


def composed_key(document):
    """The access key of the invoice's own fields, with its check digit (also written to cDV)."""
    root = ElementTree.fromstring(document)
    n = "{%s}" % NFE
    ide = root.find(n + "infNFe/" + n + "ide")
    emit = root.find(n + "infNFe/" + n + "emit")
    dh = ide.findtext(n + "dhEmi")
    base = (ide.findtext(n + "cUF") + dh[2:4] + dh[5:7] + (emit.findtext(n + "CNPJ") or "").rjust(14, "0")
            + ide.findtext(n + "mod") + ide.findtext(n + "serie").rjust(3, "0") + ide.findtext(n + "nNF").rjust(9, "0")
            + ide.findtext(n + "tpEmis") + ide.findtext(n + "cNF").rjust(8, "0"))
    return base + sefaz_rules.check_digit(base)


def invoice(change=None, keep_key=None):
    """The invoice with `change` (a function of its text) applied and its key composed anew from its
    fields, unless `keep_key` gives the key to leave in place."""
    document = INVOICE
    if change:
        document = change(document)
    key = keep_key or composed_key(document.replace("{key}", "0" * 44))
    document = document.replace("{key}", key)
    if not keep_key:
        document = re.sub(r"<cDV>\d</cDV>", "<cDV>%s</cDV>" % key[-1], document)
    return document, key


def replacing(old, new):
    return lambda document: document.replace(old, new, 1)


def replacing_each(*pairs):
    """Each (old, new) of `pairs` replaced in turn."""
    def replace(document):
        for old, new in pairs:
            document = document.replace(old, new, 1)
        return document
    return replace


class FakeHandler:
    """What the authority's answer uses of a request handler: the request's headers, the server's
    settings, and the reply it gives."""

    class Server:
        schemas = SCHEMAS

    def __init__(self, record_dir, action):
        self.server = FakeHandler.Server()
        self.server.record_dir = record_dir
        self.headers = {"Content-Type": 'application/soap+xml; charset=utf-8; action="%s"' % action}
        self.path = "/rules"
        self.answer = b""

    def reply(self, status, content_type, body, location=""):
        self.answer = body


def post(authority, service, message, record_dir, config=CONFIG):
    """`message` posted to the 4.00 `service` of `authority`; the answer's inner message, parsed."""
    name, operations = sefaz_test_server.SERVICES_400[service][:2]
    wsdl = sefaz_test_server.WSDL + name
    body = ('<soap12:Envelope xmlns:soap12="http://www.w3.org/2003/05/soap-envelope"><soap12:Body>'
            '<nfeDadosMsg xmlns="%s">%s</nfeDadosMsg></soap12:Body></soap12:Envelope>' % (wsdl, message))
    handler = FakeHandler(record_dir, "%s/%s" % (wsdl, operations[0]))
    authority.answer(handler, service, config, body.encode("utf-8"), "4.00")
    return ElementTree.fromstring(handler.answer)


def batch(document):
    return ('<enviNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><idLote>1</idLote><indSinc>1'
            '</indSinc>%s</enviNFe>' % document)


def protocol_code(answer):
    n = "{%s}" % NFE
    found = answer.find(".//" + n + "protNFe/" + n + "infProt/" + n + "cStat")
    motive = answer.find(".//" + n + "protNFe/" + n + "infProt/" + n + "xMotivo")
    if found is None:
        return answer.findtext(".//" + n + "cStat"), answer.findtext(".//" + n + "xMotivo")
    return found.text, motive.text


def tampered(document):
    """The signed invoice with one character of a signed element changed after signing."""
    return document.replace("<xProd>PARAFUSO", "<xProd>PARAFUSA", 1)


# Each row: name, change of the invoice's text (before signing), kept key (None: composed anew), the
# CNPJ of the signing certificate, change after signing, the script's items, the expected code.
ICMS00 = ('<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>150.00</vBC><pICMS>18.00</pICMS>'
          '<vICMS>27.00</vICMS></ICMS00>')
ST = '<modBCST>4</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST>'
ICMS90_ST = ('<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>150.00</vBC><pICMS>18.00</pICMS>'
             '<vICMS>27.00</vICMS>' + ST + '</ICMS90>')
NCM = '<NCM>73181500</NCM>'
CEST = '<CEST>0100100</CEST>'


def invoice_rows():
    other_state = replacing("<cUF>29</cUF>", "<cUF>35</cUF>")
    wrong_key = "29260311222333000181550010000001231123456781"
    return [
        ("unbroken", None, None, ISSUER, None, {}, "100"),
        ("a 90 with its ST and no CEST", replacing(ICMS00, ICMS90_ST), None, ISSUER, None, {}, "806"),
        ("a 90 with its ST and its CEST", lambda d: replacing(ICMS00, ICMS90_ST)(replacing(NCM, NCM + CEST)(d)), None,
         ISSUER, None, {}, "100"),
        ("a 90 without ST needs no CEST", replacing(ICMS00, ICMS90_ST.replace(ST, "")), None, ISSUER, None, {}, "100"),
        ("signature over a changed document", None, None, ISSUER, tampered, {}, "297"),
        ("other environment", replacing("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"), None, ISSUER, None, {}, "252"),
        ("state of another service", other_state, None, ISSUER, None, {}, "226"),
        ("the authority of the issuer's state", other_state, None, ISSUER, None, {"cUF": "35"}, "100"),
        ("key of another cNF", None, "29260311222333000181550010000001231876543210", ISSUER, None, {}, "502"),
        ("key of another month", None, "29260411222333000181550010000001231123456785", ISSUER, None, {}, "502"),
        ("key of another number", None, "29260311222333000181550010000001241123456784", ISSUER, None, {}, "502"),
        ("key with a wrong check digit", replacing("<cDV>0</cDV>", "<cDV>1</cDV>"), wrong_key, ISSUER, None, {},
         "253"),
        ("issuer's CNPJ check digit", replacing(ISSUER, "11222333000182"), None, ISSUER, None, {}, "207"),
        ("alphanumeric issuer", replacing("<CNPJ>%s" % ISSUER, "<CNPJ>%s" % ALPHANUMERIC_ISSUER), None,
         ALPHANUMERIC_ISSUER, None, {}, "100"),
        ("alphanumeric issuer's check digit", replacing("<CNPJ>%s" % ISSUER, "<CNPJ>12ABC34501DE36"), None,
         ALPHANUMERIC_ISSUER, None, {}, "207"),
        ("certificate of another CNPJ", None, None, "33444555000181", None, {}, "213"),
        ("certificate of another branch", None, None, "11222333000262", None, {}, "100"),
        ("recipient's CNPJ check digit", replacing("11444777000161", "11444777000162"), None, ISSUER, None, {},
         "208"),
        ("recipient's CPF check digit", replacing("<CNPJ>11444777000161</CNPJ>", "<CPF>52998224726</CPF>"), None, ISSUER, None,
         {}, "237"),
        ("recipient's CPF", replacing("<CNPJ>11444777000161</CNPJ>", "<CPF>52998224725</CPF>"), None, ISSUER, None, {}, "100"),
        ("carrier's CNPJ check digit", replacing("33444555000181", "33444555000182"), None, ISSUER, None, {}, "542"),
        ("emitted after the authority's clock", replacing("2026-03-15T11:00", "2026-03-15T12:30"), None, ISSUER,
         None, {}, "703"),
        ("emitted 31 days before", replacing("2026-03-15T11:00", "2026-02-12T11:00"), None, ISSUER, None, {}, "228"),
        ("emitted 29 days before", replacing("2026-03-15T11:00", "2026-02-14T12:00"), None, ISSUER, None, {}, "100"),
        ("recipient's own name in homologação", replacing(sefaz_rules.HOMOLOGACAO_NAME, "MERCEARIA BOM PRECO LTDA"),
         None, ISSUER, None, {}, "598"),
        ("internet sale without indIntermed", replacing("<indPres>1</indPres>", "<indPres>2</indPres>"), None,
         ISSUER, None, {}, "434"),
        ("internet sale with indIntermed", replacing("<indPres>1</indPres>", "<indPres>2</indPres><indIntermed>0"
                                                     "</indIntermed>"), None, ISSUER, None, {}, "100"),
        ("telephone sale without indIntermed", replacing("<indPres>1</indPres>", "<indPres>3</indPres>"), None,
         ISSUER, None, {}, "434"),
        ("other sale without indIntermed", replacing("<indPres>1</indPres>", "<indPres>9</indPres>"), None, ISSUER,
         None, {}, "434"),
        ("means outside the table", replacing("<tPag>01</tPag>", "<tPag>14</tPag>"), None, ISSUER, None, {}, "436"),
        ("return paid in cash", replacing("<finNFe>1</finNFe>", "<finNFe>4</finNFe>"), None, ISSUER, None, {}, "871"),
        ("return without its reference", replacing_each(("<finNFe>1</finNFe>", "<finNFe>4</finNFe>"),
                                                        ("<tPag>01</tPag><vPag>150.00</vPag>",
                                                         "<tPag>90</tPag><vPag>0.00</vPag>")),
         None, ISSUER, None, {}, "321"),
        ("return with its reference", replacing_each(("<finNFe>1</finNFe>", "<finNFe>4</finNFe>"),
                                                     ("<tPag>01</tPag><vPag>150.00</vPag>",
                                                      "<tPag>90</tPag><vPag>0.00</vPag>"),
                                                     ("</ide>", "<NFref><refNFe>29260311444777000161550010000000011"
                                                      "000000017</refNFe></NFref></ide>")),
         None, ISSUER, None, {}, "100"),
        ("without payment, with a value", replacing("<tPag>01</tPag>", "<tPag>90</tPag>"), None, ISSUER, None, {},
         "904"),
        ("paid less than the total", replacing("<vPag>150.00</vPag>", "<vPag>149.99</vPag>"), None, ISSUER, None, {},
         "865"),
        ("paid more, without change", replacing("<vPag>150.00</vPag>", "<vPag>200.00</vPag>"), None, ISSUER, None, {},
         "866"),
        ("paid more, with change", replacing("<vPag>150.00</vPag></detPag>", "<vPag>200.00</vPag></detPag><vTroco>"
                                             "50.00</vTroco>"), None, ISSUER, None, {}, "100"),
        ("part paid later, a 91 line of 0.00", replacing("<vPag>150.00</vPag></detPag>", "<vPag>100.00</vPag>"
                                                         "</detPag><detPag><tPag>91</tPag><vPag>0.00</vPag></detPag>"),
         None, ISSUER, None, {}, "100"),
        ("paid later, with a value", replacing("<tPag>01</tPag>", "<tPag>91</tPag>"), None, ISSUER, None, {}, "904"),
        ("total of the items", replacing("<vProd>150.00</vProd><vFrete>", "<vProd>150.01</vProd><vFrete>"), None,
         ISSUER, None, {}, "564"),
        ("normal emission with a contingency's justification", contingency("1", "2026-03-15T10:00:00-03:00"), None,
         ISSUER, None, CONTINGENCY_RULES, "556"),
        ("SVC-AN without its justification", contingency("6", None), None, ISSUER, None, CONTINGENCY_RULES, "557"),
        ("SVC-AN begun after the reception", contingency("6", "2026-03-15T12:30:00-03:00"), None, ISSUER, None,
         CONTINGENCY_RULES, "558"),
        ("SVC-AN with when and why it began", contingency("6", "2026-03-15T10:00:00-03:00"), None, ISSUER, None,
         CONTINGENCY_RULES, "100"),
    ]


CONTINGENCY_RULES = {"contingency_rules": True}


def contingency(tp_emis, began):
    """The invoice's emission type `tp_emis`, with dhCont `began` and a justification (none without
    `began`)."""
    def change(document):
        document = document.replace("<tpEmis>1</tpEmis>", "<tpEmis>%s</tpEmis>" % tp_emis, 1)
        if began:
            document = document.replace(
                "</verProc>", "</verProc><dhCont>%s</dhCont><xJust>SEFAZ do estado sem resposta desde as 9h</xJust>"
                % began, 1)
        return document
    return change


def event_rows(key):
    return [
        ("unbroken", None, ISSUER, None, "135"),
        ("signature over a changed event", None, ISSUER,
         lambda d: d.replace("12,5 kg", "13,5 kg"), "297"),
        ("other environment", replacing("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"), ISSUER, None, "252"),
        ("organ of another state", replacing("<cOrgao>29</cOrgao>", "<cOrgao>35</cOrgao>"), ISSUER, None, "250"),
        ("author's CNPJ check digit", replacing("<CNPJ>%s" % ISSUER, "<CNPJ>11222333000182"), ISSUER, None, "489"),
        ("author other than the key's issuer", replacing("<CNPJ>%s" % ISSUER, "<CNPJ>33444555000181"),
         "33444555000181", None, "574"),
        ("certificate of another CNPJ", None, "33444555000181", None, "213"),
        ("key with a wrong check digit", lambda d: d.replace(key, key[:43] + str((int(key[43]) + 1) % 10)), ISSUER,
         None, "236"),
    ]


def voiding_rows():
    return [
        ("unbroken", None, ISSUER, None, "102"),
        ("signature over a changed range", None, ISSUER, lambda d: d.replace("<nNFFin>201", "<nNFFin>202"), "297"),
        ("other environment", replacing("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"), ISSUER, None, "252"),
        ("state of another service", replacing("<cUF>29</cUF>", "<cUF>35</cUF>"), ISSUER, None, "226"),
        ("certificate of another CNPJ", None, "33444555000181", None, "213"),
    ]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        certificates = Certificates(folder)
        record_dir = os.path.join(folder, "record")
        os.mkdir(record_dir)

        def check(name, answer, expected):
            code, motive = protocol_code(answer)
            if code != expected:
                failures.append("%s: expected %s, answered %s %s" % (name, expected, code, motive))
            elif expected not in ("100", "135", "102") and not (motive or "").startswith("Rejeição: "):
                failures.append("%s: %s without the rejection's text: %s" % (name, code, motive))

        for name, change, kept, signer, after, items, expected in invoice_rows():
            document, _ = invoice(change, kept)
            signed = sign(document, "infNFe", certificates(signer))
            if after:
                signed = after(signed)
            authority = sefaz_test_server.Authority()
            check("invoice, " + name, post(authority, "autorizacao", batch(signed), record_dir, dict(CONFIG, **items)),
                  expected)

        # The same series and number under another key, after the first was authorised.
        authority = sefaz_test_server.Authority()
        first, _ = invoice()
        second, _ = invoice(replacing("<cNF>12345678</cNF>", "<cNF>87654321</cNF>"))
        check("invoice, first of its number",
              post(authority, "autorizacao", batch(sign(first, "infNFe", certificates(ISSUER))), record_dir), "100")
        check("invoice, its number under another key",
              post(authority, "autorizacao", batch(sign(second, "infNFe", certificates(ISSUER))), record_dir), "539")

        # Events of an authorised key, through the generic envelope and the letter's detail schema.
        document, key = invoice()
        for name, change, signer, after, expected in event_rows(key):
            authority = sefaz_test_server.Authority()
            post(authority, "autorizacao", batch(sign(document, "infNFe", certificates(ISSUER))), record_dir)
            evento = LETTER.replace("{cnpj}", ISSUER).replace("{key}", key)
            if change:
                evento = change(evento)
            signed = sign(evento, "infEvento", certificates(signer))
            if after:
                signed = after(signed)
            message = ('<envEvento xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00"><idLote>1</idLote>%s'
                       '</envEvento>' % signed)
            answer = post(authority, "evento", message, record_dir)
            n = "{%s}" % NFE
            result = answer.find(".//" + n + "retEvento/" + n + "infEvento")
            if result is None:
                failures.append("event, %s: no retEvento (%s %s)" % (name, answer.findtext(".//" + n + "cStat"),
                                                                   answer.findtext(".//" + n + "xMotivo")))
                continue
            check("event, " + name, result, expected)

        for name, change, signer, after, expected in voiding_rows():
            inut = VOIDING.replace("{cnpj}", ISSUER)
            if change:
                inut = change(inut)
            fields = re.search(r"<cUF>(\d+)</cUF><ano>(\d+)</ano><CNPJ>(\w+)</CNPJ>", inut)
            ident = "%s%s%s55001000000200000000201" % fields.groups()
            signed = sign(inut.replace("{ident}", ident), "infInut", certificates(signer))
            if after:
                signed = after(signed)
            check("inutilização, " + name, post(sefaz_test_server.Authority(), "inutilizacao", signed, record_dir),
                  expected)

        invalid = [name for name in os.listdir(record_dir) if name.startswith("invalid-")]
        for name in sorted(invalid):
            with open(os.path.join(record_dir, name), encoding="utf-8") as f:
                failures.append("refused by the schema: %s" % f.read())
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""A stand-in for the authority's web services, for tests: HTTPS on 127.0.0.1 only, with a test
certificate, requiring a client certificate from the test CA.

Answers come from a JSON script file, read anew for every request, so a test changes them between
calls:  {"paths": {"/ws/x.asmx": {"status": 200, "content_type": "...", "body_base64": "...",
"hang": false, "drop": false, "location": ""}}}. A path not in the script gets 404 with an HTML page. "hang" reads the
request and never answers (until the client goes away); "drop" reads it and closes the connection without an answer.

A POST whose body is not a well-formed SOAP 1.2 envelope is refused, as the authority refuses it:
HTTP 400 with an HTML page, whatever the script says.

Every connection and every request is recorded as a JSON file in the record folder (written to a
temporary name and renamed): conn-<n>.json {"handshake": "ok" | "failed: ..."} and req-<n>.json
{"method", "path", "headers": [[name, value]...], "body_base64", "client_sha256", "envelope"}, where
"envelope" is "ok", "malformed: <reason>" or "" (not a POST); a request held without an answer
(after a simulated authority has processed it) adds held-<n>.json {"path"}.

A path whose entry holds "authority": "autorizacao" or "retautorizacao" is answered by a simulated
authority instead, configured by the script's "authority" object (state is kept until its "id"
changes; a new "plans" number starts the plans again): batches are received with a new receipt and
the "tMed" of the script (seconds, default 1) (or by "batch_plan", one item per batch: "accept",
"215", "http500", "process_hang" (processed, never answered), "hang", "drop" (read, then the
connection closed), "long_receipt" (received, its receipt answered with 30 digits), "long_status" (processed,
the synchronous answer's cStat of 11 digits)); receipt queries follow "query_plan" (one item per query: "105", "106", "656"
(consumo indevido), "http500", "hang"), then answer 105 while fewer than "processing_seconds"
(default 0) have passed since the receipt's batch was received, then 104 with one protNFe per NF-e
of the batch, its cStat from "protocol_plan" (one item per NF-e, default "100"; "150" authorised late;
"other_amb", "other_digval", "long_nprot": authorised, the answer's protocol of the other tpAmb,
another digVal or a 30-digit nProt; "rejected_long_nprot": refused (225) with a 30-digit nProt; "no_protocol":
not processed, the answer without its protocol) unless the NF-e
breaks a rule of the authority (below), 204 "[nRec:<first receipt>]" for a key already authorised
(without the receipt when "duplicate_names_receipt" is false), 539 for the issuer, model, series and
number of a key authorised (or denied) before under another key, a protocol of another key first
when "other_key_first", each protocol signed by the xmlsec1 command with "sign_cert"/"sign_key" when
given. The same simulated authority answers "status" (107, in operation, for its state and the
environment asked) and "inutilizacao" (102, the range asked voided, with a protocol, echoing what the
request carried, unless it breaks a rule).

The rules (sefaz_rules.py), each refused with the code and text of the authority's table, against
the service's state ("cUF" of the "authority" object: 29 BA, 35 SP; every answer names it), its
environment ("tpAmb", default 2) and its clock ("now", ISO 8601 with offset; default the machine's):
every NF-e, event and inutilização has its XML-DSig signature over its signed element (infNFe,
infEvento, infInut, named by the reference) verified by xmlsec1 (297), its environment (252) and
state (226; 250 for an event's cOrgao) checked, and the CNPJ of its signing certificate (the common
name's ":<CNPJ>") against the issuer's or author's CNPJ base (213). An NF-e's key must be the
concatenation of its fields (cUF, AAMM of dhEmi, issuer, model, series, number, tpEmis, cNF, cDV:
502) with its check digit right (modulo 11, each character worth its code minus 48: 253); the
CNPJ/CPF check digits of issuer (207, 401), recipient (208, 237) and carrier (542, 543), the
alphanumeric CNPJ's too; dhEmi not after "now" by more than 5 minutes (703) nor more than 30 days
before it (228); in homologação the recipient named "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM
VALOR FISCAL" (598); in 4.00, indIntermed for presence 2, 3, 4, 9 (434), the payment (a tPag outside
the table 436; a return or adjustment paid other than "90" 871; a "90" or "91" line with a value 904;
paid less than vNF 865 unless "90"/"91" or a return/adjustment; more without vTroco 866), ICMS-ST
without CEST (806; "check_cest": false turns it off), each item's IBSCBS (a classification of
another situation or not in the program's table 1024; emitted in 2026, a rate other than the year's:
1026 the state's IBS, 1036 the municipality's, 1037 the CBS) and the totals (below). An event's key must have
its check digit right (236), its author CNPJ valid (489; CPF 490) and the key's issuer (574).

Its event service ("authority": "evento") registers each evento of an envEvento batch and answers
128 with one retEvento per evento: the rule's code for an event that breaks one, else 135 with a protocol for a new event of a key the authority knows
(one it authorised, or one of "event_keys"), 217 for a key it does not know, 573 for a key, type and
sequence registered before, 218 for a cancellation of a key cancelled already ("cancelled_keys", or a
cancellation registered before under another sequence). "event_plan" (one item per batch: "answer",
"process_hang" (registered, never answered), "process_drop" (registered, then the connection closed
without an answer), "hang", "http500"; "136", "155": registered with that answer) says how each
batch is taken.

Layout 4.00: a path whose entry also holds "layout": "4.00" is the same simulated authority's 4.00
service ("autorizacao", "retautorizacao", "status", "inutilizacao", "evento" or "consulta" for
NFeConsultaProtocolo4). It takes a SOAP 1.2 envelope without header, nfeDadosMsg in the service's
WSDL namespace ("http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4" ...) and the action in the
content type; it validates the message against the 4.00 package (--schemas, xmllint) and an envEvento
against the generic envelope envEvento_v1.00.xsd, each evento's detEvento against its type's schema
(e110110_v1.00.xsd, e110111_v1.00.xsd), as the authorities do today. A request that fails any of that is answered
225 and recorded as invalid-<n>.json {"path", "reason"}; a message of another version than the
service takes (4.00, events 1.00) is answered 239. The answers come in nfeResultMsg. NFeAutorizacao4
answers a batch with indSinc 1 at once (104 with its protNFe; 452 for more than one NF-e) unless its
"batch_plan" item is "async", and a batch with indSinc 0 with 103 and a receipt, queried then through
NFeRetAutorizacao4 as above. Each NF-e of a 4.00 batch has its totals checked as the authority
checks them (each item's vProd against its quantity times its unit price within a cent, every
ICMSTot member against the sum of its items' members, vNF against its formula):
a difference is its rejection (629, 630, 531-538, 564, 602-604, 795, 798-800, 859, 861, 862, 610; an
IBSCBSTot member that is not its items' sum: vIBSUF 1080, the state's vDif 1177, vCBS 1091, the
others 999)
in place of the protocol plan's item. With "contingency_rules": true, its contingency fields are checked too:
556 for dhCont or xJust on a normal emission, 557 for a contingency without them, 558 for a dhCont after
the reception. NFeConsultaProtocolo4 answers a consSitNFe with 100 and the protNFe it
issued (101 once cancelled; the denial for a denied key), each event it registered for the key as a
procEventoNFe, and 217 for a key it never authorised or denied. With "refuse_310": true in the
"authority" object, its 3.10 services answer every message 239, as the authorities do today.

Prints "PORT <n>" once listening. Ends when its standard input closes (the test is gone) or after
--max-seconds, whichever comes first.
"""
import argparse
import base64
import calendar
import datetime
import hashlib
import http.server
import itertools
import json
import os
import re
import select
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ElementTree

import sefaz_rules
from sefaz_rules import money

SOAP12_ENVELOPE = "{http://www.w3.org/2003/05/soap-envelope}Envelope"

counter = itertools.count(1)
counter_lock = threading.Lock()


def next_number():
    with counter_lock:
        return next(counter)


def record(folder, name, content):
    path = os.path.join(folder, name)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(content, f)
    os.replace(path + ".tmp", path)


def check_envelope(body):
    try:
        root = ElementTree.fromstring(body)
    except ElementTree.ParseError as error:
        return "malformed: %s" % error
    if root.tag != SOAP12_ENVELOPE:
        return "malformed: the document element is %s" % root.tag
    return "ok"


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "SefazTest/1.0"

    def log_message(self, fmt, *args):  # quiet
        pass

    def do_POST(self):
        self.answer()

    def do_GET(self):
        self.answer()

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        peer = self.connection.getpeercert(binary_form=True)
        envelope = check_envelope(body) if self.command == "POST" else ""
        record(self.server.record_dir, "req-%04d.json" % next_number(), {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body_base64": base64.b64encode(body).decode("ascii"),
            "client_sha256": hashlib.sha256(peer).hexdigest() if peer else "",
            "envelope": envelope,
        })
        if envelope not in ("", "ok"):
            self.reply(400, "text/html; charset=utf-8", b"<html><body><h1>400 Bad Request</h1></body></html>")
            return
        try:
            with open(self.server.script_file, encoding="utf-8") as f:
                script = json.load(f)
        except (OSError, ValueError):
            script = {}
        entry = script.get("paths", {}).get(self.path)
        if entry is None:
            self.reply(404, "text/html; charset=utf-8", b"<html><body><h1>404 Not Found</h1></body></html>")
            return
        if entry.get("authority"):
            self.server.authority.answer(self, entry["authority"], script.get("authority", {}), body,
                                         entry.get("layout", "3.10"))
            return
        if entry.get("hang"):
            self.hang()
            return
        if entry.get("drop"):
            self.drop()
            return
        self.reply(int(entry.get("status", 200)), entry.get("content_type", "application/soap+xml; charset=utf-8"),
                   base64.b64decode(entry.get("body_base64", "")), entry.get("location", ""))

    def reply(self, status, content_type, body, location=""):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def drop(self):
        # The request was read whole; the connection ends without a byte of an answer.
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def hang(self):
        record(self.server.record_dir, "held-%04d.json" % next_number(), {"path": self.path})
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            readable, _, _ = select.select([self.connection], [], [], 0.5)
            if readable:
                try:
                    if not self.connection.recv(1):
                        return
                except (OSError, ssl.SSLError):
                    return


NFE = "http://www.portalfiscal.inf.br/nfe"
DSIG = "http://www.w3.org/2000/09/xmldsig#"
SOAP = "http://www.w3.org/2003/05/soap-envelope"
WSDL = "http://www.portalfiscal.inf.br/nfe/wsdl/"


# The 4.00 services: WSDL name, the operations their WSDLs name, the message's element, the version
# it must carry and its schema (None: by the event's type).
SERVICES_400 = {
    "autorizacao": ("NFeAutorizacao4", ("nfeAutorizacaoLote",), "enviNFe", "4.00", "enviNFe_v4.00.xsd"),
    "retautorizacao": ("NFeRetAutorizacao4", ("nfeRetAutorizacaoLote",), "consReciNFe", "4.00",
                       "consReciNFe_v4.00.xsd"),
    "status": ("NFeStatusServico4", ("nfeStatusServicoNF",), "consStatServ", "4.00", "consStatServ_v4.00.xsd"),
    "inutilizacao": ("NFeInutilizacao4", ("nfeInutilizacaoNF",), "inutNFe", "4.00", "inutNFe_v4.00.xsd"),
    "consulta": ("NFeConsultaProtocolo4", ("nfeConsultaNF",), "consSitNFe", "4.00", "consSitNFe_v4.00.xsd"),
    "evento": ("NFeRecepcaoEvento4", ("nfeRecepcaoEvento", "nfeRecepcaoEventoNF"), "envEvento", "1.00", None),
}
# Each event's detail (detEvento, open in the generic envelope) by its type.
EVENT_SCHEMAS = {"110110": "e110110_v1.00.xsd", "110111": "e110111_v1.00.xsd"}
# The 3.10 services' WSDL name and result element, as this stand-in answers them.
WRAPPERS_310 = {
    "autorizacao": ("NfeAutorizacao", "nfeAutorizacaoLoteResult"),
    "retautorizacao": ("NfeRetAutorizacao", "nfeRetAutorizacaoLoteResult"),
    "status": ("NfeStatusServico2", "nfeStatusServicoNF2Result"),
    "inutilizacao": ("NfeInutilizacao2", "nfeInutilizacaoNF2Result"),
    "evento": ("RecepcaoEvento", "nfeRecepcaoEventoResult"),
}
DADOS_MSG = re.compile(rb"<(?:[\w.-]+:)?nfeDadosMsg\b[^>]*>(.*)</(?:[\w.-]+:)?nfeDadosMsg\s*>", re.S)
EVENTO = re.compile(rb"<(?:[\w.-]+:)?evento\b[^>]*>.*?</(?:[\w.-]+:)?evento\s*>", re.S)
NFE_ELEMENT = re.compile(rb"<(?:[\w.-]+:)?NFe\b[^>]*>.*?</(?:[\w.-]+:)?NFe\s*>", re.S)
INUT_ELEMENT = re.compile(rb"<(?:[\w.-]+:)?inutNFe\b[^>]*>.*?</(?:[\w.-]+:)?inutNFe\s*>", re.S)


# The totals rules of layout 4.00: each ICMSTot member against the sum of the items' members it
# totals (the code and text the authority answers for a difference), then vNF against its formula.
TOTAL_RULES = (
    ("vBC", ("ICMS", "vBC"), "531", "Rejeição: Total da BC ICMS difere do somatório dos itens"),
    ("vICMS", ("ICMS", "vICMS"), "532", "Rejeição: Total do ICMS difere do somatório dos itens"),
    ("vICMSDeson", ("ICMS", "vICMSDeson"), "795", "Rejeição: Total do ICMS desonerado difere do somatório dos itens"),
    ("vFCPUFDest", ("ICMSUFDest", "vFCPUFDest"), "798",
     "Rejeição: Valor total do FCP para UF de destino difere do somatório dos itens"),
    ("vICMSUFDest", ("ICMSUFDest", "vICMSUFDest"), "799",
     "Rejeição: Valor total do ICMS Interestadual da UF de destino difere do somatório dos itens"),
    ("vICMSUFRemet", ("ICMSUFDest", "vICMSUFRemet"), "800",
     "Rejeição: Valor total do ICMS Interestadual da UF do remetente difere do somatório dos itens"),
    ("vFCP", ("ICMS", "vFCP"), "861", "Rejeição: Total do FCP difere do somatório dos itens"),
    ("vBCST", ("ICMS", "vBCST"), "533", "Rejeição: Total da BC ICMS-ST difere do somatório dos itens"),
    ("vST", ("ICMS", "vICMSST"), "534", "Rejeição: Total do ICMS-ST difere do somatório dos itens"),
    ("vFCPST", ("ICMS", "vFCPST"), "862", "Rejeição: Total do FCP ST difere do somatório dos itens"),
    ("vFCPSTRet", ("ICMS", "vFCPSTRet"), "859",
     "Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens"),
    ("vFrete", ("prod", "vFrete"), "535", "Rejeição: Total do Frete difere do somatório dos itens"),
    ("vSeg", ("prod", "vSeg"), "536", "Rejeição: Total do Seguro difere do somatório dos itens"),
    ("vOutro", ("prod", "vOutro"), "604", "Rejeição: Total do vOutro difere do somatório dos itens"),
    ("vProd", ("prod", "vProd"), "564", "Rejeição: Total do Produto / Serviço difere do somatório dos itens"),
    ("vDesc", ("prod", "vDesc"), "537", "Rejeição: Total do Desconto difere do somatório dos itens"),
    ("vIPI", ("IPI", "vIPI"), "538", "Rejeição: Total do IPI difere do somatório dos itens"),
    ("vPIS", ("PIS", "vPIS"), "602", "Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"),
    ("vCOFINS", ("COFINS", "vCOFINS"), "603",
     "Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS"),
)


def totals_refusal(inf):
    """The authority's (cStat, xMotivo) for the first total of an infNFe of layout 4.00 that differs
    from its items, or None when every total agrees."""
    from decimal import Decimal
    n = "{%s}" % NFE
    dets = inf.findall(n + "det")
    tot = inf.find(n + "total/" + n + "ICMSTot")
    if tot is None:
        return None

    def items_sum(place, member):
        total = Decimal("0")
        for det in dets:
            prod = det.find(n + "prod")
            if place == "prod":
                # vProd counts the items that make up the invoice's total (indTot 1); the others all.
                if member == "vProd" and (prod.findtext(n + "indTot") or "1").strip() != "1":
                    continue
                total += money(prod.findtext(n + member))
                continue
            group = det.find(n + "imposto/" + n + place)
            if group is None:
                continue
            # ICMS, IPI, PIS and COFINS keep the member in the one group of the situation.
            holders = [group] if place == "ICMSUFDest" else list(group)
            for holder in holders:
                for element in holder.findall(n + member):
                    total += money(element.text)
        return total

    # Each item's vProd is its quantity times its unit price, within a cent, in both units (629, 630).
    for det in dets:
        prod = det.find(n + "prod")
        for quantity, price, code, text in (
                ("qCom", "vUnCom", "629",
                 "Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e Quantidade Comercial"),
                ("qTrib", "vUnTrib", "630",
                 "Rejeição: Valor do Produto difere do produto Valor Unitário de Tributação e Quantidade Tributável")):
            if prod.find(n + quantity) is None or prod.find(n + price) is None:
                continue
            product = money(prod.findtext(n + quantity)) * money(prod.findtext(n + price))
            if abs(product - money(prod.findtext(n + "vProd"))) > Decimal("0.01"):
                return code, text
    for name, (place, member), code, text in TOTAL_RULES:
        if money(tot.findtext(n + name)) != items_sum(place, member):
            return code, text
    # vNF = vProd - vDesc - vICMSDeson + vST + vFCPST + vFrete + vSeg + vOutro + vII + vIPI + vIPIDevol
    # (+ vServ): the relief of an item whose group says indDeduzDeson 0 is not deducted.
    deducted = Decimal("0")
    for det in dets:
        for group in list(det.find(n + "imposto/" + n + "ICMS") or []):
            if (group.findtext(n + "indDeduzDeson") or "1").strip() != "0":
                deducted += money(group.findtext(n + "vICMSDeson"))
    t = lambda member: money(tot.findtext(n + member))
    expected = (t("vProd") - t("vDesc") - deducted + t("vST") + t("vFCPST") + t("vFrete") + t("vSeg") + t("vOutro")
                + t("vII") + t("vIPI") + t("vIPIDevol") + money(inf.findtext(n + "total/" + n + "ISSQNtot/" + n + "vServ")))
    # The rule is not applied to an import (CFOP 3xxx), whose products' value already holds its II.
    imports = any((det.findtext(n + "prod/" + n + "CFOP") or "").strip().startswith("3") for det in dets)
    if t("vNF") != expected and not imports:
        return "610", "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."
    return ibscbs_totals_refusal(inf)


# The members of total/IBSCBSTot, each the sum of its items' member in gIBSCBS (the rules W of
# NT 2025.002): (path in IBSCBSTot, path in gIBSCBS, the code and text the authority answers for a
# difference). Returns and presumed credits are not checked: no item of the program carries them.
# The note's codes for vBCIBSCBS, vIBSMun, vIBS and the municipality's and the CBS's vDif are not
# known here: those answer 999, the authority's code for an error it does not catalogue, naming the
# member.
IBSCBS_TOTALS = (
    ("vBCIBSCBS", "vBC", "999",
     "Rejeição: Erro não catalogado (IBSCBSTot/vBCIBSCBS difere do somatório dos itens)"),
    ("gIBS/gIBSUF/vDif", "gIBSUF/gDif/vDif", "1177",
     "Rejeição: Total de Diferimento do IBS UF difere da soma dos itens"),
    ("gIBS/gIBSUF/vIBSUF", "gIBSUF/vIBSUF", "1080", "Rejeição: Total de IBS UF difere da soma dos itens"),
    ("gIBS/gIBSMun/vDif", "gIBSMun/gDif/vDif", "999",
     "Rejeição: Erro não catalogado (IBSCBSTot/gIBS/gIBSMun/vDif difere do somatório dos itens)"),
    ("gIBS/gIBSMun/vIBSMun", "gIBSMun/vIBSMun", "999",
     "Rejeição: Erro não catalogado (IBSCBSTot/gIBS/gIBSMun/vIBSMun difere do somatório dos itens)"),
    ("gIBS/vIBS", "vIBS", "999",
     "Rejeição: Erro não catalogado (IBSCBSTot/gIBS/vIBS difere do somatório dos itens)"),
    ("gCBS/vDif", "gCBS/gDif/vDif", "999",
     "Rejeição: Erro não catalogado (IBSCBSTot/gCBS/vDif difere do somatório dos itens)"),
    ("gCBS/vCBS", "gCBS/vCBS", "1091", "Rejeição: Total de CBS difere da soma dos itens"),
)


def ibscbs_totals_refusal(inf):
    """The answer to an IBSCBSTot whose member differs from the sum of the items' (NT 2025.002 rules
    W: vIBSUF 1080, the state's vDif 1177, vCBS 1091; the others 999, their codes not known here), or
    None; a document with IBS/CBS items and no IBSCBSTot is left to the note's suspended rule."""
    from decimal import Decimal
    n = "{%s}" % NFE
    tot = inf.find(n + "total/" + n + "IBSCBSTot")
    if tot is None:
        return None
    qualify = lambda path: "/".join(n + step for step in path.split("/"))
    for total_path, item_path, code, text in IBSCBS_TOTALS:
        items = sum((money(det.findtext(n + "imposto/" + n + "IBSCBS/" + n + "gIBSCBS/" + qualify(item_path)))
                     for det in inf.findall(n + "det")), Decimal("0"))
        if money(tot.findtext(qualify(total_path))) != items:
            return code, text
    return None


def contingency_refusal(inf, received):
    """The authority's (cStat, xMotivo) for an infNFe of layout 4.00 whose contingency fields break its
    rules: 556 when a normal emission (tpEmis 1) carries dhCont or xJust, 557 when a contingency lacks
    either, 558 when dhCont is after `received` (the reception, seconds since the epoch); else None."""
    ide = inf.find("{%s}ide" % NFE)
    tp_emis = (ide.findtext("{%s}tpEmis" % NFE) or "").strip()
    dh_cont = (ide.findtext("{%s}dhCont" % NFE) or "").strip()
    x_just = (ide.findtext("{%s}xJust" % NFE) or "").strip()
    if tp_emis == "1":
        if dh_cont or x_just:
            return ("556", "Rejeição: Justificativa de entrada em contingência não deve ser informada para tipo de "
                           "emissão normal")
        return None
    if not dh_cont or not x_just:
        return ("557", "Rejeição: A Justificativa de entrada em contingência deve ser informada")
    started = calendar.timegm(time.strptime(dh_cont[:19], "%Y-%m-%dT%H:%M:%S"))
    offset = dh_cont[19:]
    if len(offset) == 6:
        started -= (-1 if offset[0] == "-" else 1) * (int(offset[1:3]) * 3600 + int(offset[4:6]) * 60)
    if started > received:
        return ("558", "Rejeição: Data de entrada em contingência posterior a recepção")
    return None


def validate(schema, document):
    """None when `document` (bytes) is valid against `schema`, else xmllint's complaint."""
    if not os.path.isfile(schema):
        return "schema not found: %s" % schema
    result = subprocess.run(["/usr/bin/xmllint", "--noout", "--nonet", "--schema", schema, "-"], input=document,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if result.returncode == 0:
        return None
    return result.stderr.decode("utf-8", "replace").strip() or "xmllint exit %d" % result.returncode


def check_request_400(service, headers, body, schemas):
    """The message of a 4.00 request and what is wrong with the request as the authority sees it: a
    reason for 225 (envelope, action, schema), or "239" for a version the service does not take."""
    name, operations, element, version, schema = SERVICES_400[service]
    try:
        root = ElementTree.fromstring(body)
    except ElementTree.ParseError as error:
        return None, "envelope not well-formed: %s" % error
    if root.find("{%s}Header" % SOAP) is not None:
        return None, "SOAP header present (4.00 takes none)"
    content_type = headers.get("Content-Type", "")
    actions = ['action="%s%s/%s"' % (WSDL, name, op) for op in operations]
    if not any(action in content_type for action in actions):
        return None, "content type without the action of %s: %s" % (name, content_type)
    dados = root.find("{%s}Body/{%s%s}nfeDadosMsg" % (SOAP, WSDL, name))
    found = DADOS_MSG.search(body)
    if dados is None or found is None:
        return None, "no nfeDadosMsg in %s%s" % (WSDL, name)
    message = found.group(1).strip()
    children = list(dados)
    if len(children) != 1 or children[0].tag != "{%s}%s" % (NFE, element):
        return None, "nfeDadosMsg does not hold one %s" % element
    if (children[0].get("versao") or "") != version:
        return message, "239"
    if schema is None:
        # Every event through the generic envelope, then each one's detail through its type's schema.
        complaint = validate(os.path.join(schemas, "envEvento_v1.00.xsd"), message)
        if complaint:
            return message, "envEvento_v1.00.xsd: %s" % complaint
        ElementTree.register_namespace("", NFE)
        for evento in children[0].findall("{%s}evento" % NFE):
            kind = (evento.findtext("{%s}infEvento/{%s}tpEvento" % (NFE, NFE)) or "").strip()
            if kind not in EVENT_SCHEMAS:
                return message, "no schema for the event type %s" % kind
            detail = evento.find("{%s}infEvento/{%s}detEvento" % (NFE, NFE))
            complaint = validate(os.path.join(schemas, EVENT_SCHEMAS[kind]), ElementTree.tostring(detail))
            if complaint:
                return message, "%s: %s" % (EVENT_SCHEMAS[kind], complaint)
        return message, None
    complaint = validate(os.path.join(schemas, schema), message)
    return message, complaint and "%s: %s" % (schema, complaint)


class Authority:
    """The authority's batch and receipt services, with the state of the batches they received."""

    def __init__(self):
        self.lock = threading.Lock()
        self.config_id = None
        self.plans = None
        self.state = "29"
        self.reset()

    def reset(self):
        self.counters = {}
        self.receipts = {}   # nRec -> list of (key, cStat, xMotivo, nProt, digVal)
        self.received = {}   # nRec -> time.monotonic() when its batch was received
        self.used = {}       # key -> first receipt that authorised (or denied) it
        self.events = {}     # (key, tpEvento, nSeqEvento) -> protocol of the registered event
        self.protocols = {}  # key -> (tpAmb, cStat, xMotivo, nProt, digVal) of its authorisation or denial
        self.registered = {}  # key -> [(evento as sent, its retEvento)] of the events registered
        self.numbers = {}    # (issuer, model, series, number, tpAmb) -> the key that took it, its receipt
        self.cancelled = set()
        self.sequence = 0

    def take(self, config, plan, default):
        items = config.get(plan, [])
        n = self.counters.get(plan, 0)
        self.counters[plan] = n + 1
        return items[n] if n < len(items) else default

    def next_number(self, prefix):
        self.sequence += 1
        return prefix + "%012d" % self.sequence

    @staticmethod
    def now():
        return time.strftime("%Y-%m-%dT%H:%M:%S-03:00")

    def envelope(self, service, result, inner):
        return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s"><soap:Body><%s xmlns="%s%s">'
                '%s</%s></soap:Body></soap:Envelope>' % (SOAP, result, WSDL, service, inner, result)).encode("utf-8")

    def wrap(self, layout, service, inner):
        if layout == "4.00":
            return self.envelope(SERVICES_400[service][0], "nfeResultMsg", inner)
        return self.envelope(WRAPPERS_310[service][0], WRAPPERS_310[service][1], inner)

    def refusal(self, layout, service, status, motivo, message):
        """The service's answer refusing the whole message with `status`."""
        from xml.sax.saxutils import escape
        root = None
        try:
            root = ElementTree.fromstring(message) if message else None
        except ElementTree.ParseError:
            pass

        def field(path, default):
            found = root.findtext(path) if root is not None else None
            return (found or "").strip() or default

        amb = field(".//{%s}tpAmb" % NFE, "2")
        common = ('<tpAmb>%s</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic><cStat>%s</cStat><xMotivo>%s</xMotivo>'
                  % (amb, status, escape(motivo[:255])))
        place = "<cUF>%s</cUF><dhRecbto>%s</dhRecbto>" % (self.state, self.now())
        version = "1.00" if service == "evento" else "4.00"
        head = 'versao="%s" xmlns="%s"' % (version, NFE)
        if service == "status":
            inner = "<retConsStatServ %s>%s%s</retConsStatServ>" % (head, common, place)
        elif service == "autorizacao":
            inner = "<retEnviNFe %s>%s%s</retEnviNFe>" % (head, common, place)
        elif service == "retautorizacao":
            inner = ("<retConsReciNFe %s><tpAmb>%s</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic><nRec>%s</nRec>"
                     "<cStat>%s</cStat><xMotivo>%s</xMotivo>%s</retConsReciNFe>"
                     % (head, amb, field(".//{%s}nRec" % NFE, "000000000000000"), status, escape(motivo[:255]),
                        place))
        elif service == "inutilizacao":
            inner = "<retInutNFe %s><infInut>%s<cUF>%s</cUF></infInut></retInutNFe>" % (head, common, self.state)
        elif service == "consulta":
            inner = ("<retConsSitNFe %s>%s%s<chNFe>%s</chNFe></retConsSitNFe>"
                     % (head, common, place, field(".//{%s}chNFe" % NFE, "0" * 44)))
        else:
            inner = ("<retEnvEvento %s><idLote>%s</idLote><tpAmb>%s</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic>"
                     "<cOrgao>%s</cOrgao><cStat>%s</cStat><xMotivo>%s</xMotivo></retEnvEvento>"
                     % (head, field(".//{%s}idLote" % NFE, "0"), amb, self.state, status, escape(motivo[:255])))
        return self.wrap(layout, service, inner)

    @staticmethod
    def context(config, layout):
        """What the rules check a document against: the service's state and environment, the
        authority's clock (the script's "now", else the machine's) and the layout."""
        now = sefaz_rules.parse_time(config.get("now", ""))
        if now is None or now.tzinfo is None:
            now = datetime.datetime.now(datetime.timezone(datetime.timedelta(hours=-3)))
        return {"cUF": config.get("cUF", "29"), "tpAmb": config.get("tpAmb", "2"), "now": now, "layout": layout,
                "cest": bool(config.get("check_cest", True))}

    def answer(self, handler, service, config, body, layout="3.10"):
        # Every answer names the state whose service was asked.
        self.state = config.get("cUF", "29")
        if layout == "4.00":
            message, problem = check_request_400(service, handler.headers, body, handler.server.schemas)
            if problem == "239":
                reply = self.refusal(layout, service, "239",
                                     "Rejeição: Cabeçalho - Versão do arquivo XML não suportada", message)
                handler.reply(200, "application/soap+xml; charset=utf-8", reply)
                return
            if problem:
                record(handler.server.record_dir, "invalid-%04d.json" % next_number(),
                       {"path": handler.path, "reason": problem})
                reply = self.refusal(layout, service, "225", "Rejeição: Falha no Schema XML", message)
                handler.reply(200, "application/soap+xml; charset=utf-8", reply)
                return
        elif config.get("refuse_310"):
            found = DADOS_MSG.search(body)
            reply = self.refusal(layout, service, "239", "Rejeição: Cabeçalho - Versão do arquivo XML não suportada",
                                 found.group(1) if found else b"")
            handler.reply(200, "application/soap+xml; charset=utf-8", reply)
            return
        with self.lock:
            if config.get("id") != self.config_id:
                self.config_id = config.get("id")
                self.reset()
            if config.get("plans") != self.plans:
                # Changed plans start from their first item; what was registered stays.
                self.plans = config.get("plans")
                self.counters = {}
            if service == "autorizacao":
                reply = self.batch(config, body, layout)
            elif service == "retautorizacao":
                reply = self.query(config, body, layout)
            elif service == "status":
                reply = self.status(config, body, layout)
            elif service == "evento":
                reply = self.event(config, body, layout)
            elif service == "consulta":
                reply = self.consulta(config, body)
            else:
                reply = self.inutilizacao(config, body, layout)
        if reply == "hang":
            handler.hang()
        elif reply == "drop":
            handler.drop()
        elif reply == "http500":
            handler.reply(500, "text/html; charset=utf-8", b"<html><body>500 Internal Server Error</body></html>")
        else:
            handler.reply(200, "application/soap+xml; charset=utf-8", reply)

    def batch(self, config, body, layout):
        import xml.etree.ElementTree as ET
        plan = self.take(config, "batch_plan", "accept")
        if plan in ("hang", "http500", "drop"):
            return plan
        # An answer of values not of their type, the batch processed all the same: a receipt of 30
        # digits (answered as "async"), or a batch status of 11 digits.
        odd_values = plan if plan in ("long_receipt", "long_status") else ""
        if odd_values:
            plan = "async" if odd_values == "long_receipt" else "accept"
        root = ET.fromstring(body)
        envi = root.find(".//{%s}enviNFe" % NFE)
        tp_amb = "2"
        head = ('<retEnviNFe versao="%s" xmlns="%s"><tpAmb>%s</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic>'
                % (layout, NFE, tp_amb))
        if plan not in ("accept", "process_hang", "async"):
            inner = (head + '<cStat>%s</cStat><xMotivo>Rejeição: Falha no Schema XML do lote de NFe</xMotivo><cUF>%s</cUF>'
                     '<dhRecbto>%s</dhRecbto></retEnviNFe>' % (plan, self.state, self.now()))
            return self.wrap(layout, "autorizacao", inner)
        nfes = envi.findall("{%s}NFe" % NFE)
        synchronous = (layout == "4.00" and (envi.findtext("{%s}indSinc" % NFE) or "").strip() == "1"
                       and plan != "async")
        if synchronous and len(nfes) != 1:
            inner = (head + '<cStat>452</cStat><xMotivo>Rejeição: Solicitada resposta síncrona para Lote com mais de '
                     'uma NF-e (indSinc=1)</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto></retEnviNFe>'
                     % (self.state, self.now()))
            return self.wrap(layout, "autorizacao", inner)
        receipt = self.next_number("291")
        protocols = []
        context = self.context(config, layout)
        sent = [raw.decode("utf-8") for raw in NFE_ELEMENT.findall(body)]
        for index, nfe in enumerate(nfes):
            inf = nfe.find("{%s}infNFe" % NFE)
            key = inf.get("Id", "")[3:]
            amb = inf.findtext("{%s}ide/{%s}tpAmb" % (NFE, NFE)) or "2"
            dig = nfe.findtext("{%s}Signature/{%s}SignedInfo/{%s}Reference/{%s}DigestValue" % (DSIG, DSIG, DSIG, DSIG)) or ""
            refusal = sefaz_rules.document_refusal(sent[index] if index < len(sent) else "", nfe, context)
            if not refusal and layout == "4.00":
                refusal = totals_refusal(inf)
            if not refusal and layout == "4.00" and config.get("contingency_rules"):
                refusal = contingency_refusal(inf, context["now"].timestamp())
            if refusal:
                protocols.append((key, amb, refusal[0], refusal[1], "", dig))
                continue
            if key in self.used:
                named = config.get("duplicate_names_receipt", True)
                motivo = "Rejeição: Duplicidade de NF-e" + (" [nRec:%s]" % self.used[key] if named else "")
                protocols.append((key, amb, "204", motivo, "", dig))
                continue
            ide = inf.find("{%s}ide" % NFE)
            issuer = inf.find("{%s}emit" % NFE)
            number_taken = tuple(sefaz_rules.text(element, "{%s}%s" % (NFE, name)) for element, name in (
                (issuer, "CNPJ"), (issuer, "CPF"), (ide, "mod"), (ide, "serie"), (ide, "nNF"), (ide, "tpAmb")))
            if number_taken in self.numbers:
                other, other_receipt = self.numbers[number_taken]
                protocols.append((key, amb, "539", "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso "
                                  "[chNFe: %s][nRec: %s]" % (other, other_receipt), "", dig))
                continue
            status = self.take(config, "protocol_plan", "100")
            # An answer that contradicts itself: the key authorised, its answer's protocol of the
            # other environment, of another digVal or with a 30-digit nProt (the key's query gives the
            # true one); or a 104 without the protocol of a key never processed.
            tampered = status if status in ("other_amb", "other_digval", "long_nprot", "no_protocol",
                                            "rejected_long_nprot") else ""
            if tampered == "no_protocol":
                continue
            status = "225" if tampered == "rejected_long_nprot" else "100" if tampered else status
            texts = {"100": "Autorizado o uso da NF-e em homologação",
                     "150": "Autorizado o uso da NF-e, autorização concedida fora de prazo",
                     "110": "Uso Denegado",
                     "301": "Uso Denegado: Irregularidade fiscal do emitente",
                     "302": "Uso Denegado: Irregularidade fiscal do destinatário",
                     "303": "Uso Denegado: Destinatário não habilitado a operar na UF",
                     "539": "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso"}
            number = ""
            if status in ("100", "150", "110", "301", "302", "303"):
                self.numbers[number_taken] = (key, receipt)
                number = self.next_number("129")
                self.used[key] = receipt
                self.protocols[key] = (amb, status, texts[status], number, dig)
            if tampered == "other_amb":
                amb = "1" if amb == "2" else "2"
            elif tampered == "other_digval":
                dig = base64.b64encode(hashlib.sha1(dig.encode()).digest()).decode()
            elif tampered == "long_nprot":
                number += number
            elif tampered == "rejected_long_nprot":
                number = self.next_number("129") * 2
            protocols.append((key, amb, status, texts.get(status, "Rejeição"), number, dig))
        self.receipts[receipt] = protocols
        self.received[receipt] = time.monotonic()
        if plan == "process_hang":
            return "hang"
        if synchronous:
            inner = (head + '<cStat>%s</cStat><xMotivo>Lote processado</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto>'
                     '%s</retEnviNFe>' % ("10400000000" if odd_values == "long_status" else "104", self.state,
                                          self.now(), "".join(self.protocol(config, *p, versao=layout)
                                                              for p in protocols)))
            return self.wrap(layout, "autorizacao", inner)
        inner = (head + '<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><cUF>%s</cUF>'
                 '<dhRecbto>%s</dhRecbto><infRec><nRec>%s</nRec><tMed>%d</tMed></infRec></retEnviNFe>'
                 % (self.state, self.now(), receipt * 2 if odd_values == "long_receipt" else receipt,
                    int(config.get("tMed", 1))))
        return self.wrap(layout, "autorizacao", inner)

    def event(self, config, body, layout):
        import xml.etree.ElementTree as ET
        from xml.sax.saxutils import escape
        plan = self.take(config, "event_plan", "answer")
        if plan in ("hang", "http500"):
            return plan
        env = ET.fromstring(body).find(".//{%s}envEvento" % NFE)
        # Each evento as it was sent, for the protocol query's procEventoNFe.
        sent = [raw.decode("utf-8") for raw in EVENTO.findall(body)]
        results = ""
        for index, evento in enumerate(env.findall("{%s}evento" % NFE)):
            inf = evento.find("{%s}infEvento" % NFE)
            key = (inf.findtext("{%s}chNFe" % NFE) or "").strip()
            kind = (inf.findtext("{%s}tpEvento" % NFE) or "").strip()
            seq = (inf.findtext("{%s}nSeqEvento" % NFE) or "").strip()
            amb = (inf.findtext("{%s}tpAmb" % NFE) or "2").strip()
            number = ""
            refused = sefaz_rules.event_refusal(sent[index] if index < len(sent) else "", evento,
                                                self.context(config, layout))
            if refused:
                status, motivo = refused
            elif key not in self.used and key not in config.get("event_keys", []):
                status, motivo = "217", "Rejeição: NF-e inexistente na base de dados da SEFAZ"
            elif (key, kind, seq) in self.events:
                status, motivo = "573", "Rejeição: Duplicidade de Evento"
            elif kind == "110111" and (key in self.cancelled or key in config.get("cancelled_keys", [])):
                status, motivo = "218", "Rejeição: NF-e já está cancelada na base de dados da SEFAZ"
            else:
                number = self.next_number("129")
                if plan == "long_nprot":
                    number *= 2  # registered, its answer's protocol of 30 digits
                # "136" and "155" in the event plan: registered with that answer.
                status, motivo = {"136": ("136", "Evento registrado, mas não vinculado a NF-e"),
                                  "155": ("155", "Cancelamento homologado fora de prazo")}.get(
                    plan, ("135", "Evento registrado e vinculado a NF-e"))
                self.events[(key, kind, seq)] = number
                if kind == "110111":
                    self.cancelled.add(key)
            result = ('<retEvento versao="1.00"><infEvento><tpAmb>%s</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic>'
                      '<cOrgao>%s</cOrgao><cStat>%s</cStat><xMotivo>%s</xMotivo><chNFe>%s</chNFe><tpEvento>%s'
                      '</tpEvento><nSeqEvento>%s</nSeqEvento><dhRegEvento>%s</dhRegEvento>%s</infEvento>'
                      '</retEvento>' % (amb, self.state, status, escape(motivo), key, kind, seq, self.now(),
                                        "<nProt>%s</nProt>" % number if number else ""))
            results += result
            if number and index < len(sent):
                raw = sent[index]
                if 'xmlns="%s"' % NFE not in raw[:raw.index(">")]:
                    raw = re.sub(r"^<(\w+:)?evento\b", lambda m: m.group(0) + ' xmlns="%s"' % NFE, raw)
                self.registered.setdefault(key, []).append((raw, result))
        if plan == "process_hang":
            return "hang"
        if plan == "process_drop":
            return "drop"
        inner = ('<retEnvEvento versao="1.00" xmlns="%s"><idLote>%s</idLote><tpAmb>2</tpAmb><verAplic>SEFAZ-TESTE-1.0'
                 '</verAplic><cOrgao>%s</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>%s'
                 '</retEnvEvento>' % (NFE, (env.findtext("{%s}idLote" % NFE) or "").strip(), self.state, results))
        return self.wrap(layout, "evento", inner)

    def consulta(self, config, body):
        import xml.etree.ElementTree as ET
        from xml.sax.saxutils import escape
        cons = ET.fromstring(body).find(".//{%s}consSitNFe" % NFE)
        key = (cons.findtext("{%s}chNFe" % NFE) or "").strip()
        tp_amb = (cons.findtext("{%s}tpAmb" % NFE) or "2").strip()
        head = ('<retConsSitNFe versao="4.00" xmlns="%s"><tpAmb>%s</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic>'
                % (NFE, tp_amb))
        place = "<cUF>%s</cUF><dhRecbto>%s</dhRecbto><chNFe>%s</chNFe>" % (self.state, self.now(), key)
        events = "".join('<procEventoNFe versao="1.00">%s%s</procEventoNFe>' % pair
                         for pair in self.registered.get(key, []))
        protocol = ""
        if key in self.protocols:
            amb, status, motivo, number, dig = self.protocols[key]
            protocol = self.protocol(config, key, amb, status, motivo, number, dig, versao="4.00")
            if status != "100":
                answer = (status, motivo)
            elif key in self.cancelled:
                answer = ("101", "Cancelamento de NF-e homologado")
            else:
                answer = ("100", "Autorizado o uso da NF-e")
        elif key in config.get("event_keys", []):
            answer = ("101", "Cancelamento de NF-e homologado") if key in self.cancelled else (
                "100", "Autorizado o uso da NF-e")
        else:
            answer = ("217", "Rejeição: NF-e não consta na base de dados da SEFAZ")
            events = ""
        inner = (head + "<cStat>%s</cStat><xMotivo>%s</xMotivo>" % (answer[0], escape(answer[1])) + place + protocol
                 + events + "</retConsSitNFe>")
        return self.wrap("4.00", "consulta", inner)

    def protocol(self, config, key, amb, status, motivo, number, dig, versao="3.10"):
        from xml.sax.saxutils import escape
        ident = ' Id="ID%s"' % number if number else ""
        inf = ('<infProt%s><tpAmb>%s</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic><chNFe>%s</chNFe><dhRecbto>%s</dhRecbto>'
               % (ident, amb, key, self.now()))
        if number:
            inf += "<nProt>%s</nProt>" % number
        if dig:
            inf += "<digVal>%s</digVal>" % dig
        inf += "<cStat>%s</cStat><xMotivo>%s</xMotivo></infProt>" % (status, escape(motivo))
        prot = '<protNFe versao="%s" xmlns="%s">%s</protNFe>' % (versao, NFE, inf)
        if number and config.get("sign_cert") and config.get("sign_key"):
            prot = self.sign(prot, number, config["sign_cert"], config["sign_key"])
        return prot

    @staticmethod
    def sign(prot, number, cert, key):
        import subprocess
        import tempfile
        template = prot.replace("</protNFe>", (
            '<Signature xmlns="%s"><SignedInfo><CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/'
            'REC-xml-c14n-20010315"/><SignatureMethod Algorithm="%srsa-sha1"/><Reference URI="#ID%s"><Transforms>'
            '<Transform Algorithm="%senveloped-signature"/><Transform Algorithm="http://www.w3.org/TR/2001/'
            'REC-xml-c14n-20010315"/></Transforms><DigestMethod Algorithm="%ssha1"/><DigestValue></DigestValue>'
            '</Reference></SignedInfo><SignatureValue></SignatureValue><KeyInfo><X509Data><X509Certificate>'
            '</X509Certificate></X509Data></KeyInfo></Signature></protNFe>') % (DSIG, DSIG, number, DSIG, DSIG))
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "prot.xml")
            target = os.path.join(folder, "signed.xml")
            with open(source, "w", encoding="utf-8") as f:
                f.write(template)
            subprocess.run(["xmlsec1", "--sign", "--privkey-pem", "%s,%s" % (key, cert), "--id-attr:Id",
                            "%s:infProt" % NFE, "--output", target, source], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(target, encoding="utf-8") as f:
                signed = f.read()
        signed = signed[signed.index("<protNFe"):].strip()
        # Base64 without line breaks, as the authority sends it.
        return signed.replace("&#13;", "").replace("\r", "").replace("\n", "")

    def query(self, config, body, layout):
        import xml.etree.ElementTree as ET
        plan = self.take(config, "query_plan", "answer")
        if plan in ("hang", "http500"):
            return plan
        root = ET.fromstring(body)
        receipt = (root.findtext(".//{%s}consReciNFe/{%s}nRec" % (NFE, NFE)) or "").strip()
        tp_amb = (root.findtext(".//{%s}consReciNFe/{%s}tpAmb" % (NFE, NFE)) or "2").strip()
        head = ('<retConsReciNFe versao="%s" xmlns="%s"><tpAmb>%s</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic>'
                '<nRec>%s</nRec>' % (layout, NFE, tp_amb, receipt))
        tail = "<cUF>%s</cUF><dhRecbto>%s</dhRecbto>" % (self.state, self.now())
        processing = float(config.get("processing_seconds", 0))
        in_processing = (receipt in self.received and time.monotonic() - self.received[receipt] < processing)
        if plan == "656":
            inner = (head + "<cStat>656</cStat><xMotivo>Rejeicao: Consumo Indevido</xMotivo>" + tail
                     + "</retConsReciNFe>")
        elif plan == "105" or (plan == "answer" and in_processing):
            inner = head + "<cStat>105</cStat><xMotivo>Lote em processamento</xMotivo>" + tail + "</retConsReciNFe>"
        elif plan == "106" or receipt not in self.receipts:
            inner = head + "<cStat>106</cStat><xMotivo>Lote não localizado</xMotivo>" + tail + "</retConsReciNFe>"
        else:
            protocols = ""
            if config.get("other_key_first"):
                other = "29151211222333000181550010000099991000000019"
                protocols += self.protocol(config, other, tp_amb, "100", "Autorizado o uso da NF-e", "", "",
                                           versao=layout)
            for entry in self.receipts[receipt]:
                protocols += self.protocol(config, *entry, versao=layout)
            inner = head + "<cStat>104</cStat><xMotivo>Lote processado</xMotivo>" + tail + protocols + "</retConsReciNFe>"
        return self.wrap(layout, "retautorizacao", inner)


    @staticmethod
    def element(name, value):
        from xml.sax.saxutils import escape
        return "<%s>%s</%s>" % (name, escape(value), name) if value else ""

    def status(self, config, body, layout):
        import xml.etree.ElementTree as ET
        root = ET.fromstring(body)
        cons = root.find(".//{%s}consStatServ" % NFE)
        tp_amb = (cons.findtext("{%s}tpAmb" % NFE) or "2").strip()
        inner = ('<retConsStatServ versao="%s" xmlns="%s"><tpAmb>%s</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic>'
                 '<cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto>'
                 '<tMed>1</tMed></retConsStatServ>' % (layout, NFE, tp_amb, self.state, self.now()))
        return self.wrap(layout, "status", inner)

    def inutilizacao(self, config, body, layout):
        import xml.etree.ElementTree as ET
        from xml.sax.saxutils import escape
        root = ET.fromstring(body)
        inut = root.find(".//{%s}inutNFe" % NFE)
        inf = inut.find("{%s}infInut" % NFE)
        echoed = "".join(self.element(name, (inf.findtext("{%s}%s" % (NFE, name)) or "").strip())
                         for name in ("cUF", "ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"))
        tp_amb = (inf.findtext("{%s}tpAmb" % NFE) or "2").strip()
        found = INUT_ELEMENT.search(body)
        refused = sefaz_rules.inutilizacao_refusal(found.group(0).decode("utf-8") if found else "", inut,
                                                   self.context(config, layout))
        if refused:
            inner = ('<retInutNFe versao="%s" xmlns="%s"><infInut><tpAmb>%s</tpAmb><verAplic>SEFAZ-TESTE-1.0'
                     '</verAplic><cStat>%s</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF></infInut></retInutNFe>'
                     % (layout, NFE, tp_amb, refused[0], escape(refused[1]), self.state))
            return self.wrap(layout, "inutilizacao", inner)
        inner = ('<retInutNFe versao="%s" xmlns="%s"><infInut><tpAmb>%s</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic>'
                 '<cStat>102</cStat><xMotivo>Inutilização de número homologado</xMotivo>%s<dhRecbto>%s</dhRecbto>'
                 '<nProt>%s</nProt></infInut></retInutNFe>'
                 % (layout, NFE, tp_amb, echoed, self.now(), self.next_number("135")))
        return self.wrap(layout, "inutilizacao", inner)


def close_after_failed_handshake(tls):
    """Closes a connection whose handshake failed once the client has stopped sending, so that it hears
    our alert. Closed with the client's data unread, the connection would be reset, and the client
    might never read the alert: with TLS 1.3 it has finished its side of the handshake by the time we
    refuse its certificate, and is writing its request."""
    with socket.socket(fileno=tls.detach()) as raw:
        try:
            raw.shutdown(socket.SHUT_WR)
            raw.settimeout(10)
            while raw.recv(65536):
                pass
        except OSError:
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def finish_request(self, request, client_address):
        # The handshake runs in the connection's own thread, so a client that stalls holds up no one.
        number = next_number()
        tls = self.tls_context.wrap_socket(request, server_side=True, do_handshake_on_connect=False)
        try:
            tls.do_handshake()
        except (OSError, ssl.SSLError) as error:
            record(self.record_dir, "conn-%04d.json" % number, {"handshake": "failed: %s" % error})
            close_after_failed_handshake(tls)
            return
        record(self.record_dir, "conn-%04d.json" % number, {"handshake": "ok"})
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--client-ca", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--max-seconds", type=float, default=600)
    parser.add_argument("--schemas", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                                          "shared", "nfe-schemas", "PL_010_V1.30"),
                        help="the 4.00 schema package the 4.00 services validate against")
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    context.load_verify_locations(args.client_ca)
    context.verify_mode = ssl.CERT_REQUIRED

    server = Server(("127.0.0.1", 0), Handler)
    server.tls_context = context
    server.script_file = args.script
    server.record_dir = args.record
    server.schemas = args.schemas
    server.authority = Authority()

    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    timer = threading.Timer(args.max_seconds, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

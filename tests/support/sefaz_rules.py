"""The business rules the simulated authority (sefaz_test_server.py) checks on what it receives, each
answered with the code and text of the authority's rejection table: signatures, the access key
against its document, the issuer's state and environment, CNPJ/CPF check digits, the signing
certificate's CNPJ, the emission date, the homologação recipient name, the intermediary indicator,
the payment group and the totals. Every function takes parsed elements (xml.etree) and returns
(cStat, xMotivo) for the first rule broken, or None."""
import base64
import datetime
import os
import re
import subprocess
import tempfile
from decimal import Decimal, InvalidOperation

NFE = "http://www.portalfiscal.inf.br/nfe"
DSIG = "http://www.w3.org/2000/09/xmldsig#"
N = "{%s}" % NFE
D = "{%s}" % DSIG

HOMOLOGACAO_NAME = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
# The states' IBGE codes, for the services of the states the loopback plays.
STATE_CODES = {"BA": "29", "SP": "35"}


def _payment_means():
    """The payment means of the authority's table (pag/detPag/tPag), as the program ships it: code →
    whether nothing is paid with it now (vPag 0)."""
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engine", "orders", "data",
                         "meios_pagamento.csv")
    with open(table, encoding="utf-8") as lines:
        rows = [line.rstrip("\n").split(";") for line in lines.readlines()[1:] if line.strip()]
    return {row[0]: row[2] == "1" for row in rows}


PAYMENT_MEANS = _payment_means()


def _classifications():
    """The IBS/CBS classifications of the authority's table as the program ships it: cClassTrib → its
    situation (CST)."""
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "ibscbs_cclasstrib.csv")
    with open(table, encoding="utf-8") as lines:
        rows = [line.rstrip("\n").split(";") for line in lines.readlines()[1:] if line.strip()]
    return {row[0]: row[1] for row in rows}


CLASSIFICATIONS = _classifications()
# The rates of 2026, the reform's test year (LC 214/2025 arts. 343 and 346): the rate element of each
# tax in gIBSCBS, its fixed rate and the rejection of another.
RATES_2026 = (("gIBSUF/" + N + "pIBSUF", Decimal("0.1"), "1026"),
              ("gIBSMun/" + N + "pIBSMun", Decimal("0"), "1036"),
              ("gCBS/" + N + "pCBS", Decimal("0.9"), "1037"))
# How far the authority lets an emission date run ahead of its clock, and how old it takes one.
FUTURE_TOLERANCE = datetime.timedelta(minutes=5)
OLDEST = datetime.timedelta(days=30)

TEXTS = {
    "207": "Rejeição: CNPJ do emitente inválido",
    "208": "Rejeição: CNPJ do destinatário inválido",
    "213": "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital",
    "226": "Rejeição: Código da UF do Emitente diverge da UF autorizadora",
    "228": "Rejeição: Data de Emissão muito atrasada",
    "237": "Rejeição: CPF do destinatário inválido",
    "252": "Rejeição: Ambiente informado diverge do Ambiente de recebimento",
    "253": "Rejeição: Digito Verificador da chave de acesso composta invalido",
    "297": "Rejeição: Assinatura difere do calculado",
    "401": "Rejeição: CPF do remitente inválido",
    "434": "Rejeição: NF-e sem indicativo do intermediador",
    "436": "Rejeição: Código do meio de pagamento inexistente",
    "502": "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes",
    "542": "Rejeição: CNPJ do Transportador inválido",
    "543": "Rejeição: CPF do Transportador inválido",
    "598": ("Rejeição: NF-e emitida em ambiente de homologação com Razão Social do destinatário diferente de "
            + HOMOLOGACAO_NAME),
    "703": "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
    "806": "Rejeição: Operação com ICMS-ST sem informação do CEST",
    "865": "Rejeição: Total dos pagamentos menor que o total da nota",
    "866": "Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota",
    "321": "Rejeição: NF-e de devolução de mercadoria não possui documento fiscal referenciado",
    "871": "Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
    "904": "Rejeição: Informado indevidamente campo valor de pagamento",
    # IBS and CBS (NT 2025.002).
    "1024": "Rejeição: Classificação Tributária do IBS e da CBS incompatível com o CST informado",
    "1026": "Rejeição: Alíquota do IBS da UF deve ser igual a 0,1% para documento emitido em 2026",
    "1036": "Rejeição: Alíquota do IBS do Município inválida",
    "1037": "Rejeição: Alíquota da CBS inválida",
    # Events.
    "event 213": "Rejeição: CNPJ-Base do Autor difere do CNPJ-Base do Certificado Digital",
    "236": "Rejeição: Chave de Acesso com dígito verificador inválido",
    "250": "Rejeição: UF diverge da UF autorizadora",
    "489": "Rejeição: CNPJ informado inválido (DV ou zeros)",
    "490": "Rejeição: CPF informado inválido (DV ou zeros)",
    "574": "Rejeição: O autor do evento diverge do emissor da NF-e",
}


def refusal(code, key=None):
    return code, TEXTS[key or code]


def text(element, path):
    found = element.findtext(path) if element is not None else None
    return (found or "").strip()


def money(value):
    try:
        return Decimal((value or "0").strip() or "0")
    except InvalidOperation:
        return Decimal("0")


def check_digit(chars, weights_from=2):
    """The modulo-11 check digit of `chars`: weights 2 to 9 from the right, each character worth its
    code minus 48 (so the letters of an alphanumeric CNPJ count as well)."""
    total = sum((ord(c) - 48) * (weights_from + i % 8) for i, c in enumerate(reversed(chars)))
    rest = total % 11
    return str(0 if rest < 2 else 11 - rest)


def key_digit_right(key):
    """Whether the last of the 44 characters of `key` is its check digit."""
    return len(key) == 44 and key[43] == check_digit(key[:43])


def cnpj_valid(cnpj):
    """A CNPJ of 14 characters, the first 12 digits or capital letters (the alphanumeric CNPJ), its
    two check digits right, not all zeros."""
    if not re.fullmatch(r"[0-9A-Z]{12}[0-9]{2}", cnpj or "") or set(cnpj) == {"0"}:
        return False
    first = check_digit(cnpj[:12])
    return cnpj[12] == first and cnpj[13] == check_digit(cnpj[:12] + first)


def cpf_valid(cpf):
    if not re.fullmatch(r"[0-9]{11}", cpf or "") or len(set(cpf)) == 1:
        return False
    digits = [int(c) for c in cpf]
    for size in (9, 10):
        total = sum(d * w for d, w in zip(digits[:size], range(size + 1, 1, -1)))
        if digits[size] != (total * 10 % 11) % 10:
            return False
    return True


def parse_time(value):
    """A TDateTimeUTC value (2026-12-15T10:20:30-03:00) as an aware datetime; None when unreadable."""
    try:
        return datetime.datetime.fromisoformat((value or "").strip())
    except ValueError:
        return None


def with_namespace(raw):
    """`raw` (the text of one element cut from a message) with the NF-e namespace declared on its
    own tag when it inherited it from the message."""
    end = raw.index(">")
    if 'xmlns="%s"' % NFE in raw[:end]:
        return raw
    return re.sub(r"^<([\w.-]+:)?(\w+)", lambda m: m.group(0) + ' xmlns="%s"' % NFE, raw, count=1)


def signature_refusal(raw, element_name, element):
    """297 unless `raw` (the signed document's text) carries a signature, by xmlsec1, that covers
    its `element_name` element `element` (its Id named by the reference) and verifies."""
    signatures = signatures_of(raw)
    reference = signatures[0].find("%sSignedInfo/%sReference" % (D, D)) if len(signatures) == 1 else None
    if reference is None or reference.get("URI") != "#" + element.get("Id", ""):
        return refusal("297")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "signed.xml")
        with open(path, "w", encoding="utf-8") as f:
            f.write(with_namespace(raw))
        result = subprocess.run(["xmlsec1", "--verify", "--insecure", "--id-attr:Id", "%s:%s" % (NFE, element_name),
                                 path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return None if result.returncode == 0 else refusal("297")


def signatures_of(raw):
    """The Signature elements that are children of the document element of `raw`."""
    import xml.etree.ElementTree as ElementTree
    try:
        root = ElementTree.fromstring(with_namespace(raw))
    except ElementTree.ParseError:
        return []
    return root.findall(D + "Signature")


def signer_cnpj(raw):
    """The CNPJ of the certificate in the signature of `raw`: an ICP-Brasil certificate's subject
    common name ends with ":<CNPJ>"."""
    from OpenSSL import crypto
    signatures = signatures_of(raw)
    if not signatures:
        return ""
    encoded = text(signatures[0], "%sKeyInfo/%sX509Data/%sX509Certificate" % (D, D, D))
    try:
        certificate = crypto.load_certificate(crypto.FILETYPE_ASN1, base64.b64decode("".join(encoded.split())))
    except (ValueError, crypto.Error):
        return ""
    name = certificate.get_subject().CN or ""
    return name.rsplit(":", 1)[-1].strip()


def document_refusal(raw, nfe, context):
    """The authority's answer to one NF-e (`raw` its text as sent, `nfe` parsed) of a batch, before
    totals and duplicates: `context` holds "cUF" (the service's state), "tpAmb" (its environment),
    "now" (aware datetime) and "layout"."""
    inf = nfe.find(N + "infNFe")
    ide = inf.find(N + "ide")
    emit = inf.find(N + "emit")
    refused = signature_refusal(raw, "infNFe", inf)
    if refused:
        return refused
    if text(ide, N + "tpAmb") != context["tpAmb"]:
        return refusal("252")
    if text(ide, N + "cUF") != context["cUF"]:
        return refusal("226")
    key = inf.get("Id", "")[3:]
    dh_emi = text(ide, N + "dhEmi") or text(ide, N + "dEmi")
    emitter = text(emit, N + "CNPJ") or text(emit, N + "CPF")
    composed = (text(ide, N + "cUF") + dh_emi[2:4] + dh_emi[5:7] + emitter.rjust(14, "0") + text(ide, N + "mod")
                + text(ide, N + "serie").rjust(3, "0") + text(ide, N + "nNF").rjust(9, "0") + text(ide, N + "tpEmis")
                + text(ide, N + "cNF").rjust(8, "0") + text(ide, N + "cDV"))
    if not inf.get("Id", "").startswith("NFe") or key != composed:
        return refusal("502")
    if not key_digit_right(key):
        return refusal("253")
    if emit.find(N + "CNPJ") is not None and not cnpj_valid(emitter):
        return refusal("207")
    if emit.find(N + "CPF") is not None and not cpf_valid(emitter):
        return refusal("401")
    signer = signer_cnpj(raw)
    if emit.find(N + "CNPJ") is not None and signer[:8] != emitter[:8]:
        return refusal("213")
    dest = inf.find(N + "dest")
    if dest is not None:
        if dest.find(N + "CNPJ") is not None and not cnpj_valid(text(dest, N + "CNPJ")):
            return refusal("208")
        if dest.find(N + "CPF") is not None and not cpf_valid(text(dest, N + "CPF")):
            return refusal("237")
    carrier = inf.find(N + "transp/" + N + "transporta")
    if carrier is not None:
        if carrier.find(N + "CNPJ") is not None and not cnpj_valid(text(carrier, N + "CNPJ")):
            return refusal("542")
        if carrier.find(N + "CPF") is not None and not cpf_valid(text(carrier, N + "CPF")):
            return refusal("543")
    emitted = parse_time(dh_emi)
    if emitted is not None and emitted.tzinfo is not None:
        if emitted > context["now"] + FUTURE_TOLERANCE:
            return refusal("703")
        if emitted < context["now"] - OLDEST:
            return refusal("228")
    if context["tpAmb"] == "2" and dest is not None and text(dest, N + "xNome") != HOMOLOGACAO_NAME:
        return refusal("598")
    if context.get("layout") == "4.00":
        # A sale (tpNF 1, finNFe 1) not made in person names whether an intermediary took part.
        if (text(ide, N + "indPres") in ("2", "3", "4", "9") and text(ide, N + "tpNF") == "1"
                and text(ide, N + "finNFe") == "1" and ide.find(N + "indIntermed") is None):
            return refusal("434")
        refused = payment_refusal(inf)
        if refused:
            return refused
        if context.get("cest") and cest_refusal(inf):
            return refusal("806")
        refused = ibscbs_refusal(inf, dh_emi[:4])
        if refused:
            return refused
        refused = ibscbs_deferral_refusal(inf)
        if refused:
            return refused
    if text(ide, N + "finNFe") == "4" and ide.find(N + "NFref") is None:
        return refusal("321")
    return None


def payment_refusal(inf):
    """The payment rules of layout 4.00 on pag/detPag against vNF."""
    means = inf.findall(N + "pag/" + N + "detPag")
    kinds = [text(m, N + "tPag") for m in means]
    for kind in kinds:
        if kind not in PAYMENT_MEANS:
            return refusal("436")
    if text(inf, N + "ide/" + N + "finNFe") in ("3", "4") and any(kind != "90" for kind in kinds):
        return refusal("871")
    for detail, kind in zip(means, kinds):
        # "Sem pagamento" and "pagamento posterior" carry no value paid now.
        if PAYMENT_MEANS[kind] and money(text(detail, N + "vPag")) != 0:
            return refusal("904")
    paid = sum((money(text(m, N + "vPag")) for m in means), Decimal("0"))
    total = money(text(inf, N + "total/" + N + "ICMSTot/" + N + "vNF"))
    exempt = text(inf, N + "ide/" + N + "finNFe") in ("3", "4") or any(PAYMENT_MEANS[kind] for kind in kinds)
    if paid < total and not exempt:
        return refusal("865")
    if paid > total and inf.find(N + "pag/" + N + "vTroco") is None:
        return refusal("866")
    return None


def cest_refusal(inf):
    """Whether an item with ICMS-ST (CST 10, 30, 60, 70 or CSOSN 201, 202, 203, 500; a 90 or 900
    that writes its ST) has no CEST."""
    for det in inf.findall(N + "det"):
        with_st = False
        for group in list(det.find(N + "imposto/" + N + "ICMS") or []):
            situation = text(group, N + "CST") or text(group, N + "CSOSN")
            if situation in ("10", "30", "60", "70", "201", "202", "203", "500"):
                with_st = True
            elif situation in ("90", "900"):
                with_st = any(group.find(N + name) is not None for name in ("modBCST", "vBCST", "vICMSST"))
        if with_st and not text(det, N + "prod/" + N + "CEST"):
            return True
    return False


def ibscbs_refusal(inf, year):
    """The rules of each item's imposto/IBSCBS (layout 4.00, NT 2025.002 rules UB), item by item in
    the group's order: a classification of another situation than its CST, or not in the table
    (1024); in a document emitted in 2026 (`year`), a rate of gIBSCBS other than the year's (1026,
    1036, 1037)."""
    for det in inf.findall(N + "det"):
        group = det.find(N + "imposto/" + N + "IBSCBS")
        if group is None:
            continue
        if CLASSIFICATIONS.get(text(group, N + "cClassTrib")) != text(group, N + "CST"):
            return refusal("1024")
        taxed = group.find(N + "gIBSCBS")
        if taxed is None or year != "2026":
            continue
        for path, rate, code in RATES_2026:
            if money(text(taxed, N + path)) != rate:
                return refusal(code)
    return None


def signed_here_refusal(raw, element_name, inf, context, state_member, state_code):
    """What an event and an inutilização are refused for first: their signature (297), another
    environment (252), another state than the service's (`state_code` for `state_member`)."""
    refused = signature_refusal(raw, element_name, inf)
    if refused:
        return refused
    if text(inf, N + "tpAmb") != context["tpAmb"]:
        return refusal("252")
    if text(inf, N + state_member) != context["cUF"]:
        return refusal(state_code)
    return None


def event_refusal(raw, evento, context):
    """The authority's answer to one evento of an envEvento (`raw` as sent), before its registration
    rules (unknown key, duplicate, cancelled)."""
    inf = evento.find(N + "infEvento")
    refused = signed_here_refusal(raw, "infEvento", inf, context, "cOrgao", "250")
    if refused:
        return refused
    key = text(inf, N + "chNFe")
    if not key_digit_right(key):
        return refusal("236")
    author = text(inf, N + "CNPJ")
    if inf.find(N + "CNPJ") is not None:
        if not cnpj_valid(author):
            return refusal("489")
        if author != key[6:20]:
            return refusal("574")
        if signer_cnpj(raw)[:8] != author[:8]:
            return refusal("213", "event 213")
    elif not cpf_valid(text(inf, N + "CPF")):
        return refusal("490")
    return None


def inutilizacao_refusal(raw, inut, context):
    """The authority's answer to an inutNFe (`raw` as sent) before it voids the range."""
    inf = inut.find(N + "infInut")
    refused = signed_here_refusal(raw, "infInut", inf, context, "cUF", "226")
    if refused:
        return refused
    cnpj = text(inf, N + "CNPJ")
    if not cnpj_valid(cnpj):
        return refusal("207")
    if signer_cnpj(raw)[:8] != cnpj[:8]:
        return refusal("213")
    return None


# The taxes of gIBSCBS: (group, its nominal rate, its value).
IBSCBS_TAXES = (("gIBSUF", "pIBSUF", "vIBSUF"), ("gIBSMun", "pIBSMun", "vIBSMun"), ("gCBS", "pCBS", "vCBS"))
CENT = Decimal("0.01")


def ibscbs_deferral_refusal(inf):
    """The deferral of each item's IBS and CBS (gDif of gIBSUF, gIBSMun, gCBS; NT 2025.002): the tax
    before the deferral is vBC times the rate (the effective rate pAliqEfet where gRed is there);
    vDif must be that tax times pDif/100 and the group's value the tax less vDif, each within 0.01.
    The rejection codes the authorities answer for these two rules in the NF-e could not be confirmed
    from public sources (the other documents' tables number them differently): the loopback answers
    999, the code for an error the table does not catalogue, naming the member."""
    for det in inf.findall(N + "det"):
        taxed = det.find(N + "imposto/" + N + "IBSCBS/" + N + "gIBSCBS")
        if taxed is None:
            continue
        base = money(text(taxed, N + "vBC"))
        for group_name, rate_name, value_name in IBSCBS_TAXES:
            group = taxed.find(N + group_name)
            deferral = group.find(N + "gDif") if group is not None else None
            if deferral is None:
                continue
            reduced = group.find(N + "gRed")
            rate = money(text(reduced, N + "pAliqEfet") if reduced is not None else text(group, N + rate_name))
            tax = base * rate / 100
            deferred = money(text(deferral, N + "vDif"))
            if abs(deferred - tax * money(text(deferral, N + "pDif")) / 100) > CENT:
                return ("999", "Rejeição: Erro não catalogado (%s/gDif/vDif difere do tributo vezes pDif)"
                        % group_name)
            if abs(money(text(group, N + value_name)) - (tax - deferred)) > CENT:
                return ("999", "Rejeição: Erro não catalogado (%s/%s difere do tributo menos o diferimento)"
                        % (group_name, value_name))
    return None

#include "engine/reports/report_parameters.h"

#include "common/qvnfe_error.h"
#include "engine/database/database_error.h"
#include "engine/database/sql_statement.h"
#include "engine/events/authority_texts.h"
#include "engine/events/event_documents.h"
#include "engine/invoice/rastro_medicamento.h"
#include "engine/orders/meio_pagamento.h"
#include "engine/text_helpers.h"
#include "messages/retEnvEvento_v100.h"
#include "nfe_model/nfe_v310.h"
#include "nfe_model/xml_node.h"

#include <exception>
#include <optional>

#include <libxml/tree.h>

namespace {

// The item's description with its batches after it, as the manual's DANFE model shows traced goods.
QString descricaoComLotes(IXMLProd &prod) {
    QList<LoteDoDocumento> lotes;
    const auto lista = prod.Get_rastro();
    for (int i = 0; i < lista->Count(); ++i) {
        const auto rastro = lista->Get_Item(i);
        lotes.append({rastro->Get_nLote(), rastro->Get_qLote(), rastro->Get_dFab(), rastro->Get_dVal()});
    }
    const QString texto = LotesNaDescricao(lotes);
    return texto.isEmpty() ? prod.Get_xProd() : prod.Get_xProd() + QLatin1Char(' ') + texto;
}

const QString kCr = QStringLiteral("\r");

// A failure while the parameters are built; its text is the reason shown after the "-1" text.
class ParameterError : public QvNFeError {
public:
    using QvNFeError::QvNFeError;
};

QString moeda(const QString &what, const QString &text) {
    if (const std::optional<QString> formatted = formatoMoeda(text)) return *formatted;
    throw ParameterError(QStringLiteral("%1: \"%2\" não é um número").arg(what, text));
}

// The text of total/IBSCBSTot/<grupo>/<membro> of the document; nothing where it has none (read
// without making the elements).
std::optional<QString> TotalIBSCBSDoDocumento(IXMLTotal &total, const char *grupo, const char *membro) {
    const auto filho = [](xmlNode *no, const char *nome) -> xmlNode * {
        for (xmlNode *c = no ? no->children : nullptr; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar *>(nome))) return c;
        }
        return nullptr;
    };
    xmlNode *valor = filho(filho(filho(dynamic_cast<TXMLNode &>(total).DomNode(), "IBSCBSTot"), grupo), membro);
    if (!valor) return std::nullopt;
    xmlChar *texto = xmlNodeGetContent(valor);
    const QString lido = QString::fromUtf8(reinterpret_cast<const char *>(texto));
    xmlFree(texto);
    return lido;
}

QString quantidade(const QString &what, const QString &text) {
    if (const std::optional<QString> formatted = formatoQuantidade(text)) return *formatted;
    throw ParameterError(QStringLiteral("%1: \"%2\" não é um número").arg(what, text));
}

// An optional value of the document (a weight, an original amount): empty stays empty.
QString moedaOpcional(const QString &what, const QString &text) {
    return text.trimmed().isEmpty() ? QString() : moeda(what, text);
}

QString quantidadeOpcional(const QString &what, const QString &text) {
    return text.trimmed().isEmpty() ? QString() : quantidade(what, text);
}

// A tax value that the document may leave out prints as zero.
QString moedaOuZero(const QString &what, const QString &text) {
    return text.trimmed().isEmpty() ? QStringLiteral("0,00") : moeda(what, text);
}

// "Retirada: " / "Entrega: " and the place, with whichever document the group holds.
QString textoLocal(const QString &prefixo, const std::shared_ptr<IXMLTLocal> &local) {
    QString documento = mascaraCpfCnpj(local->Get_CNPJ());
    if (local->Get_CNPJ().isEmpty()) documento = mascaraCpfCnpj(local->Get_CPF());
    return prefixo + documento + QStringLiteral(" / ") + local->Get_xLgr() + QStringLiteral(", ") + local->Get_nro() +
           QStringLiteral(", ") + local->Get_xCpl() + QStringLiteral(". Bairro:") + local->Get_xBairro() +
           QStringLiteral(". Munípio:") + local->Get_xMun() + QStringLiteral(". UF:") + local->Get_UF();
}

QString cpfOuCnpj(const QString &cpf, const QString &cnpj) { return mascaraCpfCnpj(cpf.isEmpty() ? cnpj : cpf); }

void itemIcms(const std::shared_ptr<IXMLICMS> &icms, QMap<QString, QString> &item) {
    const QString what = QStringLiteral("ICMS do item %1").arg(item.value(QStringLiteral("cProd_Prod")));
    auto set = [&](const QString &cst, const QString &vBC, const QString &vICMS, const QString &pICMS) {
        item[QStringLiteral("cst_Prod")] = cst;
        item[QStringLiteral("Base_ICMS")] = moedaOuZero(what, vBC);
        item[QStringLiteral("Total_ICMS")] = moedaOuZero(what, vICMS);
        item[QStringLiteral("Aliq_ICMS")] = moedaOuZero(what, pICMS);
    };
    set(QStringLiteral("000"), QString(), QString(), QString());
    // The DANFE shows the goods' origin before the situation ("000", "060", "0102"): each present
    // group replaces what an earlier one gave; ICMS30, 40 and 60 only give their situation.
    const auto comOrigem = [](const auto &g, const QString &situacao) { return g->Get_orig() + situacao; };
    if (auto g = icms->Get_ICMS00(); !g->Get_CST().isEmpty())
        set(comOrigem(g, g->Get_CST()), g->Get_vBC(), g->Get_vICMS(), g->Get_pICMS());
    if (auto g = icms->Get_ICMS10(); !g->Get_CST().isEmpty())
        set(comOrigem(g, g->Get_CST()), g->Get_vBC(), g->Get_vICMS(), g->Get_pICMS());
    if (auto g = icms->Get_ICMS20(); !g->Get_CST().isEmpty())
        set(comOrigem(g, g->Get_CST()), g->Get_vBC(), g->Get_vICMS(), g->Get_pICMS());
    if (auto g = icms->Get_ICMS30(); !g->Get_CST().isEmpty()) item[QStringLiteral("cst_Prod")] = comOrigem(g, g->Get_CST());
    if (auto g = icms->Get_ICMS40(); !g->Get_CST().isEmpty()) item[QStringLiteral("cst_Prod")] = comOrigem(g, g->Get_CST());
    if (auto g = icms->Get_ICMS51(); !g->Get_CST().isEmpty())
        set(comOrigem(g, g->Get_CST()), g->Get_vBC(), g->Get_vICMS(), g->Get_pICMS());
    if (auto g = icms->Get_ICMS60(); !g->Get_CST().isEmpty()) item[QStringLiteral("cst_Prod")] = comOrigem(g, g->Get_CST());
    if (auto g = icms->Get_ICMS70(); !g->Get_CST().isEmpty())
        set(comOrigem(g, g->Get_CST()), g->Get_vBC(), g->Get_vICMS(), g->Get_pICMS());
    if (auto g = icms->Get_ICMS90(); !g->Get_CST().isEmpty())
        set(comOrigem(g, g->Get_CST()), g->Get_vBC(), g->Get_vICMS(), g->Get_pICMS());
    // Simples Nacional: the CSOSN, and the own ICMS of ICMSSN900.
    if (auto g = icms->Get_ICMSSN101(); !g->Get_CSOSN().isEmpty()) set(comOrigem(g, g->Get_CSOSN()), {}, {}, {});
    if (auto g = icms->Get_ICMSSN102(); !g->Get_CSOSN().isEmpty()) set(comOrigem(g, g->Get_CSOSN()), {}, {}, {});
    if (auto g = icms->Get_ICMSSN201(); !g->Get_CSOSN().isEmpty()) set(comOrigem(g, g->Get_CSOSN()), {}, {}, {});
    if (auto g = icms->Get_ICMSSN202(); !g->Get_CSOSN().isEmpty()) set(comOrigem(g, g->Get_CSOSN()), {}, {}, {});
    if (auto g = icms->Get_ICMSSN500(); !g->Get_CSOSN().isEmpty()) set(comOrigem(g, g->Get_CSOSN()), {}, {}, {});
    if (auto g = icms->Get_ICMSSN900(); !g->Get_CSOSN().isEmpty())
        set(comOrigem(g, g->Get_CSOSN()), g->Get_vBC(), g->Get_vICMS(), g->Get_pICMS());
}

// "Meio de Pagamento: 03 - Cartão de Crédito / Vlr: 100,00", every means of the document in its
// order ("; " between them): layout 4.00 lists them as pag/detPag, 3.10 as repeated pag. Empty when
// the document names none.
QString meiosPagamento(IXMLInfNFe &inf) {
    QStringList meios;
    const auto meio = [&meios](const QString &tPag, const QString &xPag, const QString &vPag) {
        QString texto = TextoMeioPagamento(tPag, xPag);
        if (!vPag.trimmed().isEmpty()) texto += QStringLiteral(" / Vlr: ") + moeda(QStringLiteral("vPag"), vPag);
        meios << texto;
    };
    const auto pags = inf.Get_pag();
    for (int i = 0; i < pags->Count(); ++i) {
        const auto pag = pags->Get_Item(i);
        if (!pag->Get_tPag().isEmpty()) meio(pag->Get_tPag(), QString(), pag->Get_vPag());
        const auto detalhes = pag->Get_detPag();
        for (int d = 0; d < detalhes->Count(); ++d) {
            const auto det = detalhes->Get_Item(d);
            meio(det->Get_tPag(), det->Get_xPag(), det->Get_vPag());
        }
    }
    return meios.isEmpty() ? QString() : QStringLiteral("Meio de Pagamento: ") + meios.join(QStringLiteral("; "));
}

// Reading through the bindings adds the groups a document lacks to the copy in memory, so the
// document is read from a copy that nobody saves.
ReportParameters danfeParameters(const QString &nfeFile, const Pedido &pedido, const QString &logoPath,
                                 const QString &protocolo) {
    ReportParameters p;
    QMap<QString, QString> &v = p.values;
    const std::shared_ptr<IXMLTNFe> nfe = LoadNFe(nfeFile);
    const auto inf = nfe->Get_infNFe();
    const auto ide = inf->Get_ide();
    const auto emitente = inf->Get_emit();
    const auto ender = emitente->Get_enderEmit();
    const auto dest = inf->Get_dest();
    const auto enderDest = dest->Get_enderDest();

    v[QStringLiteral("nNF")] = ide->Get_nNF();
    // A Simples Nacional issuer (CRT 1, and 4 the MEI) tells its items' ICMS by CSOSN.
    const QString regime = emitente->Get_CRT();
    v[QStringLiteral("Titulo_CST")] =
        regime == QLatin1String("1") || regime == QLatin1String("4") ? QStringLiteral("CSOSN") : QStringLiteral("CST");
    v[QStringLiteral("Serie")] = ide->Get_serie();
    v[QStringLiteral("tpNF")] = ide->Get_tpNF();
    v[QStringLiteral("Destaque_NF")] = QStringLiteral("RECEBEMOS DE ") + emitente->Get_xNome() +
                                       QStringLiteral(" OS PRODUTOS CONSTANTES DA NOTA FISCAL INDICADA AO LADO");
    v[QStringLiteral("End_Cab")] = ender->Get_xLgr() + QStringLiteral(", ") + ender->Get_nro() + QStringLiteral(" - ") +
                                   ender->Get_xCpl() + QStringLiteral(" - ") + ender->Get_xBairro() +
                                   QStringLiteral(" - ") + ender->Get_xMun() + QStringLiteral(" - ") + ender->Get_UF() +
                                   QStringLiteral("- CEP: ") + ender->Get_CEP() + QStringLiteral(" - Fone: ") +
                                   ender->Get_fone();
    const QString chave = inf->Get_Id().mid(3);
    QStringList grupos;
    for (int i = 0; i < chave.size(); i += 4) grupos << chave.mid(i, 4);
    v[QStringLiteral("chave_acesso")] = grupos.join(QLatin1Char(' '));
    v[QStringLiteral("barra_chave_acesso")] = chave;
    v[QStringLiteral("contingencia")] = QString();
    v[QStringLiteral("barra_dados_nfe")] = QString();
    v[QStringLiteral("dados_nfe")] = protocolo;
    v[QStringLiteral("Nome")] = emitente->Get_xNome();
    v[QStringLiteral("End")] = ender->Get_xLgr();
    v[QStringLiteral("Compl")] = ender->Get_xCpl();
    v[QStringLiteral("Bairro")] = ender->Get_xBairro();
    v[QStringLiteral("nro")] = ender->Get_nro();
    v[QStringLiteral("Mun")] = ender->Get_xMun();
    v[QStringLiteral("UF")] = ender->Get_UF();
    v[QStringLiteral("CEP")] = ender->Get_CEP();
    v[QStringLiteral("FONE")] = ender->Get_fone();
    v[QStringLiteral("pFoto")] = logoPath;
    v[QStringLiteral("NatOp_Ide")] = ide->Get_natOp();
    v[QStringLiteral("CNPJ_Emit")] = mascaraCpfCnpj(emitente->Get_CNPJ());
    v[QStringLiteral("IE_Emit")] = emitente->Get_IE();
    v[QStringLiteral("IE_Subst")] = emitente->Get_IEST();
    v[QStringLiteral("xNome_Dest")] = dest->Get_xNome();
    v[QStringLiteral("CPF_CNPJ_Dest")] = cpfOuCnpj(dest->Get_CPF(), dest->Get_CNPJ());
    v[QStringLiteral("XLgr_Dest")] = enderDest->Get_xLgr();
    v[QStringLiteral("XBairro_Dest")] = enderDest->Get_xBairro();
    v[QStringLiteral("CEP_Dest")] = enderDest->Get_CEP();
    v[QStringLiteral("XMun_Dest")] = enderDest->Get_xMun();
    v[QStringLiteral("Fone_Dest")] = enderDest->Get_fone();
    v[QStringLiteral("UF_Dest")] = enderDest->Get_UF();
    v[QStringLiteral("IE_Dest")] = dest->Get_IE();
    v[QStringLiteral("DEmi_Ide")] = dataDocumento(ide->Get_dhEmi());
    v[QStringLiteral("DSaiEnt_Ide")] = dataDocumento(ide->Get_dhSaiEnt());
    v[QStringLiteral("HSaiEnt_Ide")] = ide->Get_dhSaiEnt().mid(11, 8);

    const auto tot = inf->Get_total()->Get_ICMSTot();
    const std::pair<const char *, QString> totais[] = {
        {"vBC_ICMSTot", tot->Get_vBC()},     {"vICMS_ICMSTot", tot->Get_vICMS()},
        {"vBCST_ICMSTot", tot->Get_vBCST()}, {"vST_ICMSTot", tot->Get_vST()},
        {"vProd_ICMSTot", tot->Get_vProd()}, {"vFrete_ICMSTot", tot->Get_vFrete()},
        {"vSeg_ICMSTot", tot->Get_vSeg()},   {"vDesc_ICMSTot", tot->Get_vDesc()},
        {"vNF_ICMSTot", tot->Get_vNF()},     {"vOutro_ICMSTot", tot->Get_vOutro()},
        {"vIPI_ICMSTot", tot->Get_vIPI()},
    };
    for (const auto &[name, text] : totais) v[QLatin1String(name)] = moeda(QLatin1String(name), text);
    // The FCP of layout 4.00: its boxes take the place of the plain row only when there is some.
    const QString zero = QStringLiteral("0,00");
    const QString vFCP = moedaOuZero(QStringLiteral("vFCP_ICMSTot"), tot->Get_vFCP());
    const QString vFCPST = moedaOuZero(QStringLiteral("vFCPST_ICMSTot"), tot->Get_vFCPST());
    v[QStringLiteral("vFCP_ICMSTot")] = vFCP;
    v[QStringLiteral("vFCPST_ICMSTot")] = vFCPST;
    // The FCP of the ST withheld before (60, 500) shows beside them, as the DANFE's manual has it.
    const QString vFCPSTRet = moedaOuZero(QStringLiteral("vFCPSTRet_ICMSTot"), tot->Get_vFCPSTRet());
    v[QStringLiteral("vFCPSTRet_ICMSTot")] = vFCPSTRet;
    v[QStringLiteral("FCP_ICMSTot")] =
        vFCP != zero || vFCPST != zero || vFCPSTRet != zero ? QStringLiteral("1") : QString();
    // The relieved ICMS, without which an invoice with relief does not add up on paper: its box
    // joins the second row when there is some.
    const QString vICMSDeson = moedaOuZero(QStringLiteral("vICMSDeson_ICMSTot"), tot->Get_vICMSDeson());
    v[QStringLiteral("vICMSDeson_ICMSTot")] = vICMSDeson;
    v[QStringLiteral("Deson_ICMSTot")] = vICMSDeson != zero ? QStringLiteral("1") : QString();
    // The reform's IBS and CBS, where the document totals them (IBSCBSTot), on the block's heading line.
    const auto ibs = TotalIBSCBSDoDocumento(*inf->Get_total(), "gIBS", "vIBS");
    const auto cbs = TotalIBSCBSDoDocumento(*inf->Get_total(), "gCBS", "vCBS");
    v[QStringLiteral("IBSCBS_Tot")] =
        ibs && cbs ? QStringLiteral("V. TOTAL IBS: %1   V. TOTAL CBS: %2")
                         .arg(moeda(QStringLiteral("vIBS"), *ibs), moeda(QStringLiteral("vCBS"), *cbs))
                   : QString();

    const auto transp = inf->Get_transp();
    const auto transporta = transp->Get_transporta();
    v[QStringLiteral("xNome_Transporta")] = transporta->Get_xNome();
    v[QStringLiteral("xEnder_Transporta")] = transporta->Get_xEnder();
    v[QStringLiteral("xMun_Transporta")] = transporta->Get_xMun();
    v[QStringLiteral("CNPJ_Transporta")] = cpfOuCnpj(transporta->Get_CPF(), transporta->Get_CNPJ());
    v[QStringLiteral("IE_Transporta")] = transporta->Get_IE();
    v[QStringLiteral("UF_Transporta")] = transporta->Get_UF();
    bool inteiro = false;
    const int modFrete = transp->Get_modFrete().trimmed().toInt(&inteiro);
    if (!inteiro) throw ParameterError(QStringLiteral("modFrete: \"%1\" não é um número").arg(transp->Get_modFrete()));
    switch (modFrete) {
        case 0:
            v[QStringLiteral("modFrete")] = QStringLiteral("0 - Emitente");
            break;
        case 1:
            v[QStringLiteral("modFrete")] = QStringLiteral("1 - Destinatário");
            break;
        case 2:
            v[QStringLiteral("modFrete")] = QStringLiteral("2 - Terceiros");
            break;
        case 9:
            v[QStringLiteral("modFrete")] = QStringLiteral("9 - Sem Frete");
            break;
        default:
            break;
    }
    const auto veiculo = transp->Get_veicTransp();
    v[QStringLiteral("antt")] = veiculo->Get_RNTC();
    v[QStringLiteral("placa_VeicTransp")] = veiculo->Get_placa();
    v[QStringLiteral("UF_Veic_Transporta")] = veiculo->Get_UF();
    const auto vols = transp->Get_vol();
    if (vols->Count() > 0) {
        const auto vol = vols->Get_Item(0);
        v[QStringLiteral("qVol_Transporta")] = vol->Get_qVol();
        v[QStringLiteral("esp_Transporta")] = vol->Get_esp();
        v[QStringLiteral("marca_Transporta")] = vol->Get_marca();
        v[QStringLiteral("nvol")] = vol->Get_nVol();
        v[QStringLiteral("pesoB")] = quantidadeOpcional(QStringLiteral("pesoB"), vol->Get_pesoB());
        v[QStringLiteral("pesoL")] = quantidadeOpcional(QStringLiteral("pesoL"), vol->Get_pesoL());
    }

    const auto cobr = inf->Get_cobr();
    const auto fat = cobr->Get_fat();
    QStringList cobranca;
    if (!fat->Get_nFat().isEmpty() && !fat->Get_vLiq().isEmpty()) {
        cobranca << QStringLiteral("Pagto a Prazo / Num.: ") + fat->Get_nFat() + QStringLiteral(" / V. Orig.: ") +
                        moedaOpcional(QStringLiteral("vOrig"), fat->Get_vOrig()) + QStringLiteral(" / V. Liq.: ") +
                        moeda(QStringLiteral("vLiq"), fat->Get_vLiq());
    }
    // The payment's means go with the bill, in the parameter every DANFE layout already shows, so
    // that a layout the user keeps from before prints them too.
    const QString meios = meiosPagamento(*inf);
    if (!meios.isEmpty()) cobranca << meios;
    if (!cobranca.isEmpty()) v[QStringLiteral("Fat_Cobr")] = cobranca.join(QStringLiteral(" / "));
    const auto dups = cobr->Get_dup();
    for (int i = 0; i < dups->Count(); ++i) {
        const auto dup = dups->Get_Item(i);
        p.duplicatas.append(
            {{QStringLiteral("nDup"), QStringLiteral("Dup. Num.: ") + dup->Get_nDup() + QStringLiteral(" / Venc.: ") +
                                          dataDocumento(dup->Get_dVenc()) + QStringLiteral(" / Vlr: ") +
                                          moeda(QStringLiteral("vDup"), dup->Get_vDup())}});
    }

    const auto dets = inf->Get_det();
    p.itens.reserve(dets->Count());
    for (int i = 0; i < dets->Count(); ++i) {
        const auto det = dets->Get_Item(i);
        const auto prod = det->Get_prod();
        QMap<QString, QString> item;
        item[QStringLiteral("cProd_Prod")] = prod->Get_cProd();
        item[QStringLiteral("xDesc_Prod")] = descricaoComLotes(*prod);
        item[QStringLiteral("NCM_Prod")] = prod->Get_NCM();
        item[QStringLiteral("CFOP_Prod")] = prod->Get_CFOP();
        item[QStringLiteral("uCom_Prod")] = prod->Get_uCom();
        const QString what = QStringLiteral("item %1").arg(i + 1);
        item[QStringLiteral("qCom_Prod")] = quantidade(what + QStringLiteral(" qCom"), prod->Get_qCom());
        item[QStringLiteral("UnCom_Prod")] = moeda(what + QStringLiteral(" vUnCom"), prod->Get_vUnCom());
        item[QStringLiteral("Total_Prod")] = moeda(what + QStringLiteral(" vProd"), prod->Get_vProd());
        const auto imposto = det->Get_imposto();
        itemIcms(imposto->Get_ICMS(), item);
        const auto ipiTrib = imposto->Get_IPI()->Get_IPITrib();
        item[QStringLiteral("Total_IPI")] = moedaOuZero(what + QStringLiteral(" vIPI"), ipiTrib->Get_vIPI());
        item[QStringLiteral("Aliq_IPI")] = moedaOuZero(what + QStringLiteral(" pIPI"), ipiTrib->Get_pIPI());
        p.itens.append(item);
    }

    const auto issqn = inf->Get_total()->Get_ISSQNtot();
    v[QStringLiteral("Total_Servicos_ISSQN")] = issqn->Get_vServ();
    v[QStringLiteral("vBC_ISSQN")] = issqn->Get_vBC();
    v[QStringLiteral("Valor_ISSQN")] = issqn->Get_vISS();

    QStringList locais;
    if (pedido.END_RETIRADA_DIF) locais << textoLocal(QStringLiteral("Retirada: "), inf->Get_retirada());
    if (pedido.END_ENTREGA_DIF) locais << textoLocal(QStringLiteral("Entrega: "), inf->Get_entrega());
    QStringList reboques;
    if (!pedido.TRANSP_REBOQUE_P1.isEmpty() || !pedido.TRANSP_REBOQUE_P2.isEmpty()) {
        const auto lista = transp->Get_reboque();
        for (int i = 0; i < lista->Count() && i < 2; ++i) {
            const auto reboque = lista->Get_Item(i);
            reboques << QStringLiteral("Placa Reboque:") + reboque->Get_placa() + QStringLiteral(". UF:") +
                            reboque->Get_UF();
        }
    }
    const auto infAdic = inf->Get_infAdic();
    v[QStringLiteral("info_cpl")] = LinhasDoDanfe(infAdic->Get_infCpl()) + kCr + locais.join(kCr) + kCr + reboques.join(kCr);
    v[QStringLiteral("InfAdFisco")] = infAdic->Get_infAdFisco();
    return p;
}

}  // namespace

QString formatoBrasileiro(Decimal value, int decimals) {
    const QString plain = value.toString(decimals);  // "-1234.50"
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString digits = negative ? plain.mid(1) : plain;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString integer = point < 0 ? digits : digits.left(point);
    QString grouped;
    for (qsizetype i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0) grouped += QLatin1Char('.');
        grouped += integer[i];
    }
    if (point >= 0) grouped += QLatin1Char(',') + digits.mid(point + 1);
    const bool zero = value.scaled(decimals) == 0;
    return negative && !zero ? QLatin1Char('-') + grouped : grouped;
}

std::optional<QString> formatoMoeda(const QString &documentText) {
    const std::optional<Decimal> value = Decimal::parse(documentText, 2);
    if (!value) return std::nullopt;
    return formatoBrasileiro(*value, 2);
}

std::optional<QString> formatoQuantidade(const QString &documentText) {
    const std::optional<Decimal> value = Decimal::parse(documentText, 3);
    if (!value) return std::nullopt;
    return formatoBrasileiro(*value, 3);
}

QString mascaraCpfCnpj(const QString &document) {
    // Registers keep the document punctuated or not; the mask goes on its digits.
    QString d = document.trimmed();
    d.remove(QLatin1Char('.')).remove(QLatin1Char('/')).remove(QLatin1Char('-'));
    if (d.size() == 14)
        return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12, 2);
    if (d.size() == 11) return d.mid(0, 3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
    return QString();
}

QString dataDocumento(const QString &d) { return d.mid(8, 2) + u'/' + d.mid(5, 2) + u'/' + d.mid(0, 4); }

QString dataHoraImpressa(const QDateTime &moment) {
    return moment.isValid() ? moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

QString textoProtocolo(const Pedido &pedido) {
    return pedido.NUM_PROT + QStringLiteral(" - ") + dataHoraImpressa(pedido.DATAHORA_AUTORIZACAO);
}

ReportParameters DanfeParameters(const QString &nfeFile, const Pedido &pedido, const QString &logoPath,
                                 const QString &protocolo) {
    try {
        return danfeParameters(nfeFile, pedido, logoPath, protocolo);
    } catch (const QvNFeError &e) {
        ReportParameters failed;
        failed.error = e.message();
        return failed;
    } catch (const std::exception &e) {
        ReportParameters failed;
        failed.error = QString::fromUtf8(e.what());
        return failed;
    }
}

EventoNfeRow LerEventoNfe(TDM1 &dm, int codEventoNfe) {
    BufferedQuery q;
    q.open(dm,
           QStringLiteral("select COD_EVENTO_NFE, COD_PEDIDOS, TP_EVENTO, NSEQEVENTO, CHAVE_NFE, DATAHORA_EVENTO, "
                          "DATAHORA_REGEVENTO, XCORRECAO, XCOND_USO, XJUSTIFICATIVA, XML_RETORNO, "
                          "NUM_PROT_RET_EVENTO "
                          "from EVENTO_NFE where COD_EVENTO_NFE = :COD_EVENTO_NFE"),
           {{QStringLiteral("COD_EVENTO_NFE"), codEventoNfe}});
    if (q.isEmpty()) throw DatabaseError(QStringLiteral("Evento %1 inexistente.").arg(codEventoNfe));
    RowReader r = q.reader();
    EventoNfeRow row;
    row.COD_EVENTO_NFE = r.integer(QStringLiteral("COD_EVENTO_NFE"));
    row.COD_PEDIDOS = r.integer(QStringLiteral("COD_PEDIDOS"));
    row.TP_EVENTO = r.text(QStringLiteral("TP_EVENTO")).trimmed();
    row.NSEQEVENTO = r.integer(QStringLiteral("NSEQEVENTO"));
    row.CHAVE_NFE = r.text(QStringLiteral("CHAVE_NFE")).trimmed();
    row.DATAHORA_EVENTO = r.dateTime(QStringLiteral("DATAHORA_EVENTO"));
    row.DATAHORA_REGEVENTO = r.dateTime(QStringLiteral("DATAHORA_REGEVENTO"));
    row.XCORRECAO = r.text(QStringLiteral("XCORRECAO"));
    row.XCOND_USO = r.text(QStringLiteral("XCOND_USO"));
    row.XJUSTIFICATIVA = r.text(QStringLiteral("XJUSTIFICATIVA"));
    row.XML_RETORNO = r.text(QStringLiteral("XML_RETORNO"));
    row.NUM_PROT_RET_EVENTO = r.text(QStringLiteral("NUM_PROT_RET_EVENTO")).trimmed();
    if (!r.ok()) throw DatabaseError(r.error());
    return row;
}

int UltimoEventoNfe(TDM1 &dm, int codPedidos, const QString &tpEvento) {
    BufferedQuery q;
    q.open(dm,
           QStringLiteral("select first 1 COD_EVENTO_NFE from EVENTO_NFE where COD_PEDIDOS = :COD_PEDIDOS "
                          "and TP_EVENTO = :TP_EVENTO order by NSEQEVENTO desc nulls last, COD_EVENTO_NFE desc"),
           {{QStringLiteral("COD_PEDIDOS"), codPedidos}, {QStringLiteral("TP_EVENTO"), tpEvento}});
    return q.isEmpty() ? 0 : q.reader().integer(QStringLiteral("COD_EVENTO_NFE"));
}

QString DescricaoUf(TDM1 &dm, int codUfIbge) {
    BufferedQuery q;
    q.open(dm, QStringLiteral("SELECT DESC_UF, COD_UF_IBGE FROM UF WHERE COD_UF_IBGE = :COD_UF"),
           {{QStringLiteral("COD_UF"), codUfIbge}});
    return q.isEmpty() ? QString() : q.reader().text(QStringLiteral("DESC_UF")).trimmed();
}

ReportParameters EventReportParameters(EventReportKind kind, const QString &answerFile, const Pedido &pedido,
                                       const EventoNfeRow &evento, const QString &descUf, const QString &logoPath,
                                       const QString &condUsoConfigurada) {
    ReportParameters p;
    try {
        using namespace retEnvEvento_v100;
        const std::shared_ptr<IXMLTRetEnvEvento> answer = LoadRetEnvEvento(answerFile);
        const bool carta = kind == EventReportKind::CartaCorrecao;
        const QString tpEvento = carta ? QStringLiteral("110110") : QStringLiteral("110111");
        const QString chave = evento.CHAVE_NFE.isEmpty() ? pedido.CHAVE_NFE : evento.CHAVE_NFE;
        std::shared_ptr<IXMLInfEvento> inf;
        const auto lista = answer->Get_retEvento();
        for (int i = 0; i < lista->Count() && !inf; ++i) {
            const auto candidate = lista->Get_Item(i)->Get_infEvento();
            if (candidate->Get_chNFe().trimmed() == chave && candidate->Get_tpEvento().trimmed() == tpEvento &&
                candidate->Get_nSeqEvento().trimmed().toInt() == evento.NSEQEVENTO) {
                inf = candidate;
            }
        }
        // Registered by the authority while its answer never reached this computer: the answer on
        // file is the duplicate, and no protocol is at hand.
        const bool semProtocolo =
            evento.NUM_PROT_RET_EVENTO.isEmpty() && (!inf || inf->Get_nProt().trimmed().isEmpty());
        if (!inf && !semProtocolo) {
            p.error = QStringLiteral("a resposta não traz o evento %1 nº %2 da chave %3")
                          .arg(tpEvento)
                          .arg(evento.NSEQEVENTO)
                          .arg(chave);
            return p;
        }
        QMap<QString, QString> &v = p.values;
        v[QStringLiteral("Nome")] = pedido.NOME_EMITENTE;
        v[QStringLiteral("pFoto")] = logoPath;
        v[QStringLiteral("End_Cab")] = pedido.ENDERECO_EMITENTE + QStringLiteral(", ") + pedido.NRO_EMITENTE +
                                       QStringLiteral(" - ") + pedido.COMPLEMENTO_EMITENTE + QStringLiteral(" - ") +
                                       pedido.BAIRRO_EMITENTE + QStringLiteral(" - ") + pedido.CIDADE_EMITENTE +
                                       QStringLiteral(" - ") + pedido.UF_EMITENTE + QStringLiteral(" CEP: ") +
                                       pedido.CEP_EMITENTE + QStringLiteral(" FONE: ") + pedido.FONE_EMITENTE;
        v[QStringLiteral("chave_acesso")] = pedido.CHAVE_NFE;
        v[QStringLiteral("Org_Rec")] = (pedido.UF_EMITENTE_NFE ? QString::number(*pedido.UF_EMITENTE_NFE) : QString()) +
                                       QStringLiteral(" - ") + descUf;
        v[QStringLiteral("Ambiente")] = answer->Get_tpAmb().trimmed() == QLatin1String("1")
                                            ? QStringLiteral("1 - Produção")
                                            : QStringLiteral("2 - Homologação");
        v[QStringLiteral("Versao")] = answer->Get_versao();
        v[QStringLiteral("Id_Evento")] = semProtocolo ? IdEvento(tpEvento, chave, evento.NSEQEVENTO) : inf->Get_Id();
        v[QStringLiteral("CNPJCPF")] = mascaraCpfCnpj(pedido.CNPJ_EMITENTE);
        v[QStringLiteral("Data_Evento")] = dataHoraImpressa(evento.DATAHORA_EVENTO);
        v[QStringLiteral("Tipo_Evento")] =
            carta ? QStringLiteral("110110 - Carta de Correção") : QStringLiteral("110111 - Cancelamento");
        if (carta) v[QStringLiteral("Seq_Evento")] = inf ? inf->Get_nSeqEvento() : QString::number(evento.NSEQEVENTO);
        v[QStringLiteral("Desc_Evento")] = carta ? QStringLiteral("Carta de Correção") : QStringLiteral("Cancelamento");
        v[QStringLiteral("Versao_Detalhes")] = answer->Get_versao();
        v[QStringLiteral("Texto_Carta")] = carta ? evento.XCORRECAO : evento.XJUSTIFICATIVA;
        if (semProtocolo) {
            v[QStringLiteral("Men_Aut")] = TextoRegistradoSemProtocolo(inf ? inf->Get_cStat().trimmed() : QString());
            v[QStringLiteral("Protocolo")] = QStringLiteral("Não disponível");
        } else {
            v[QStringLiteral("Men_Aut")] = inf->Get_cStat() + QStringLiteral(" - ") + inf->Get_xMotivo();
            v[QStringLiteral("Protocolo")] = inf->Get_nProt();
        }
        v[QStringLiteral("Data_Aut")] = dataHoraImpressa(evento.DATAHORA_REGEVENTO);
        if (carta)
            v[QStringLiteral("Cond_Uso")] =
                evento.XCOND_USO.trimmed().isEmpty() ? condUsoConfigurada : evento.XCOND_USO;
    } catch (const QvNFeError &e) {
        p = ReportParameters();
        p.error = e.message();
    } catch (const std::exception &e) {
        p = ReportParameters();
        p.error = QString::fromUtf8(e.what());
    }
    return p;
}

// The import inverts the generation: a document the program wrote, imported and saved, generates
// the same items. Each ICMS group goes to the columns the generation writes it from.
#include "engine/importing/ler_nfe_importacao.h"

#include "common/qvnfe_error.h"
#include "engine/database/sql_statement.h"
#include "engine/text_helpers.h"
#include "nfe_model/nfe_v310.h"

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>

#include <exception>
#include <functional>

namespace {

struct ErroImportacao {
    QString mensagem;
};

[[noreturn]] void Falhar(const QString &mensagem) { throw ErroImportacao{mensagem}; }

// A group is in the document when its element has children (reading an absent one makes it empty).
template <class G>
bool Presente(const std::shared_ptr<G> &grupo) {
    return grupo && grupo->HasChildNodes();
}

// Reads the values of one place of the document, naming it in what it refuses.
class Leitor {
public:
    explicit Leitor(QString onde) : onde_(std::move(onde)) {}

    // A whole number the layout requires.
    int Inteiro(const QString &texto, const char *campo) const {
        const auto numero = NumeroInteiro(texto.trimmed());
        if (!numero) Falhar(Onde(campo) + QStringLiteral(" não é um número inteiro: \"%1\".").arg(texto));
        return *numero;
    }
    // An optional whole number: nothing when empty.
    std::optional<int> InteiroOpcional(const QString &texto, const char *campo) const {
        if (texto.trimmed().isEmpty()) return std::nullopt;
        return Inteiro(texto, campo);
    }
    // A decimal in the layout's form (digits, a point); empty gives `vazio`.
    std::optional<Decimal> Valor(const QString &texto, const char *campo,
                                 std::optional<Decimal> vazio = Decimal()) const {
        static const QRegularExpression forma(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        const QString t = texto.trimmed();
        if (t.isEmpty()) return vazio;
        const auto valor = forma.match(t).hasMatch() ? Decimal::parse(t) : std::nullopt;
        if (!valor) Falhar(Onde(campo) + QStringLiteral(" não é um número: \"%1\".").arg(texto));
        return valor;
    }
    // A code inside a group that is present: empty gives "0".
    static QString Codigo(const QString &texto) {
        const QString t = texto.trimmed();
        return t.isEmpty() ? QStringLiteral("0") : t;
    }
    QDateTime DataHora(const QString &texto, const char *campo, bool obrigatoria) const {
        const QString t = texto.trimmed();
        if (t.isEmpty() && !obrigatoria) return {};
        // The wall-clock date and time as written; the offset is the issuer's zone.
        const QDateTime momento = QDateTime::fromString(t.left(19), Qt::ISODate);
        if (!momento.isValid() || t.size() < 19) {
            Falhar(Onde(campo) + QStringLiteral(" não é uma data e hora: \"%1\".").arg(texto));
        }
        return momento;
    }
    [[noreturn]] void Recusar(const QString &motivo) const { Falhar(onde_ + QStringLiteral(": ") + motivo); }

private:
    QString Onde(const char *campo) const { return onde_ + QStringLiteral(": o campo ") + QString::fromLatin1(campo); }
    QString onde_;
};

// The position of the emission type in the window's list ("", Normal, FS-IA, EPEC, FS-DA, SVC-AN,
// SVC-RS), as the order stores it; the layout codes them 1, 2, 4, 5, 6 and 7.
int ItemDaFormaDeEmissao(int codigo, const Leitor &nota) {
    static const QMap<int, int> itens = {{1, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}};
    if (!itens.contains(codigo)) {
        nota.Recusar(QStringLiteral("a forma de emissão (tpEmis) %1 não é aceita pelo sistema.").arg(codigo));
    }
    return itens.value(codigo);
}

int EmitenteCadastrado(TDM1 &dm, const QString &documento) {
    const QString digitos = SomenteDigitos(documento);
    BufferedQuery emitentes;
    QString erro;
    if (!emitentes.open(dm,
                        QStringLiteral("select COD_SINTEGRA_INFO, CGC from SINTEGRA_INFO order by COD_SINTEGRA_INFO"),
                        {}, &erro)) {
        Falhar(erro);
    }
    if (!digitos.isEmpty()) {
        for (emitentes.first(); !emitentes.eof(); emitentes.next()) {
            RowReader r = emitentes.reader();
            if (SomenteDigitos(r.text(QStringLiteral("CGC"))) == digitos) {
                return r.integer(QStringLiteral("COD_SINTEGRA_INFO"));
            }
        }
    }
    Falhar(QStringLiteral("O emitente da nota (CNPJ %1) não está cadastrado. Cadastre o emitente antes de "
                          "importar a nota.")
               .arg(documento));
}

std::optional<int> CodigoDaUF(TDM1 &dm, const QString &sigla) {
    if (sigla.trimmed().isEmpty()) return std::nullopt;
    BufferedQuery uf;
    QString erro;
    if (!uf.open(dm, QStringLiteral("SELECT COD_UF_IBGE FROM UF WHERE DESC_UF = :DESC_UF"),
                 {{QStringLiteral("DESC_UF"), sigla.trimmed()}}, &erro)) {
        Falhar(erro);
    }
    if (uf.isEmpty()) return std::nullopt;
    return uf.reader().integer(QStringLiteral("COD_UF_IBGE"));
}

void LerCabecalho(IXMLInfNFe &inf, TDM1 &dm, NFeImportada &nota) {
    const Leitor l(QStringLiteral("Nota"));
    Pedido &p = nota.cabecalho;
    IXMLInfAdic &adic = *inf.Get_infAdic();
    p.INFADFISCO = adic.Get_infAdFisco();
    p.INFO_COMPLEMENTAR = adic.Get_infCpl();

    IXMLIde &ide = *inf.Get_ide();
    const int uf = l.Inteiro(ide.Get_cUF(), "cUF");
    p.UF_EMITENTE_NFE = uf;
    p.COD_UF_EMITENTE = uf;
    p.NATUREZA_OP = ide.Get_natOp();
    p.FORMA_PGT = l.Inteiro(ide.Get_indPag(), "indPag");
    p.MODELO_NF = ide.Get_mod();
    p.SERIE_NF = ide.Get_serie();
    p.DATAHORA_EMISSAO = l.DataHora(ide.Get_dhEmi(), "dhEmi", true);
    p.DATAHORA_SAIDAENTRADA = l.DataHora(ide.Get_dhSaiEnt(), "dhSaiEnt", false);
    p.TP_NF = l.Inteiro(ide.Get_tpNF(), "tpNF");
    p.IDDEST = l.Inteiro(ide.Get_idDest(), "idDest");
    p.TIPO_EMIS_NFE = ItemDaFormaDeEmissao(l.Inteiro(ide.Get_tpEmis(), "tpEmis"), l);
    nota.operacaoComExterior = *p.IDDEST == 3;

    IXMLEmit &emitente = *inf.Get_emit();
    IXMLTEnderEmi &enderEmit = *emitente.Get_enderEmit();
    const QString documentoEmitente = emitente.Get_CNPJ().isEmpty() ? emitente.Get_CPF() : emitente.Get_CNPJ();
    p.COD_MUNFG = l.Inteiro(enderEmit.Get_cMun(), "cMun");
    p.COD_MUN_EMITENTE = p.COD_MUNFG;
    p.NOME_EMITENTE = emitente.Get_xNome();
    p.NOME_FANTASIA_EMITENTE = emitente.Get_xFant();
    p.CNPJ_EMITENTE = documentoEmitente;
    p.IE_EMITENTE = emitente.Get_IE();
    p.IM_EMITENTE = emitente.Get_IM();
    p.CNAE_EMITENTE = emitente.Get_CNAE();
    p.CRT_EMITENTE = l.Inteiro(emitente.Get_CRT(), "CRT");
    p.ENDERECO_EMITENTE = enderEmit.Get_xLgr();
    p.COMPLEMENTO_EMITENTE = enderEmit.Get_xCpl();
    p.NRO_EMITENTE = enderEmit.Get_nro();
    p.BAIRRO_EMITENTE = enderEmit.Get_xBairro();
    p.CEP_EMITENTE = enderEmit.Get_CEP();
    p.CIDADE_EMITENTE = enderEmit.Get_xMun();
    p.UF_EMITENTE = enderEmit.Get_UF();
    p.COD_PAIS_EMITENTE = l.InteiroOpcional(enderEmit.Get_cPais(), "cPais");
    p.PAIS_EMITENTE = enderEmit.Get_xPais();
    p.FONE_EMITENTE = enderEmit.Get_fone();

    IXMLDest &dest = *inf.Get_dest();
    IXMLTEndereco &enderDest = *dest.Get_enderDest();
    p.COD_CLI_DESTINATARIO = 0;
    p.NOME_DESTINATARIO = dest.Get_xNome();
    p.CNPJ_DESTINATARIO = dest.Get_CPF().isEmpty() ? dest.Get_CNPJ() : dest.Get_CPF();
    p.IE_DESTINATARIO = dest.Get_IE();
    p.EMAIL_DESTINATARIO = dest.Get_email();
    p.ENDERECO_DESTINATARIO = enderDest.Get_xLgr();
    p.NRO_DESTINATARIO = enderDest.Get_nro();
    p.CEP_DESTINATARIO = enderDest.Get_CEP();
    p.COMPLEMENTO_DESTINATARIO = enderDest.Get_xCpl();
    p.FONE_DESTINATARIO = enderDest.Get_fone();
    p.BAIRRO_DESTINATARIO = enderDest.Get_xBairro();
    p.COD_MUN_DESTINATARIO = l.InteiroOpcional(enderDest.Get_cMun(), "cMun do destinatário");
    p.CIDADE_DESTINATARIO = enderDest.Get_xMun();
    p.UF_DESTINATARIO = enderDest.Get_UF();
    p.COD_UF_DESTINATARIO = CodigoDaUF(dm, enderDest.Get_UF());
    p.COD_PAIS_DESTINATARIO = l.InteiroOpcional(enderDest.Get_cPais(), "cPais do destinatário");
    p.PAIS_DESTINATARIO = enderDest.Get_xPais();

    IXMLTransp &transp = *inf.Get_transp();
    IXMLTransporta &transporta = *transp.Get_transporta();
    IXMLTVeiculo &veiculo = *transp.Get_veicTransp();
    p.TRANSP_NOME = transporta.Get_xNome();
    p.TRANSP_PLACA_VEICULO = veiculo.Get_placa();
    p.TRANSP_UF_VEICULO = veiculo.Get_UF();
    p.TRANSP_CNPJ_CPF = transporta.Get_CPF().isEmpty() ? transporta.Get_CNPJ() : transporta.Get_CPF();
    p.TRANSP_ENDER = transporta.Get_xEnder();
    p.TRANSP_MUNICIPIO = transporta.Get_xMun();
    p.TRANSP_UF = transporta.Get_UF();
    p.TRANSP_IE = transporta.Get_IE();
    if (transp.Get_vol()->Count() > 0) {
        IXMLVol &vol = *transp.Get_vol()->Get_Item(0);
        p.TRANSP_QNT = vol.Get_qVol();
        p.TRANSP_ESPECIE = vol.Get_esp();
        p.TRANSP_MARCA = vol.Get_marca();
        p.TRANSP_NRO = l.InteiroOpcional(vol.Get_nVol(), "nVol");
        p.TRANSP_PESO_B = l.Valor(vol.Get_pesoB(), "pesoB");
        p.TRANSP_PESO_L = l.Valor(vol.Get_pesoL(), "pesoL");
    }
    // The order's freight, which the generation shares out over the items again.
    p.VALOR_FRETE = l.Valor(inf.Get_total()->Get_ICMSTot()->Get_vFrete(), "vFrete");

    p.COD_EMITENTE = EmitenteCadastrado(dm, documentoEmitente);
}

void LerICMS(IXMLICMS &icms, ItemPedido &i, const Leitor &l) {
    const auto comum = [&](auto &g) {
        i.ORIGEM_MERCADORIA = l.Inteiro(Leitor::Codigo(g.Get_orig()), "orig");
        i.MODBC_ICMS = Leitor::Codigo(g.Get_modBC());
        i.BASE_ICMS = l.Valor(g.Get_vBC(), "vBC");
        i.ALIQUOTA_ICMS = l.Valor(g.Get_pICMS(), "pICMS");
        i.VALOR_ICMS = l.Valor(g.Get_vICMS(), "vICMS");
    };
    int grupos = 0;
    if (const auto g = icms.Get_ICMS00(); Presente(g)) {
        ++grupos;
        comum(*g);
        i.S_TRIB = QStringLiteral("00");
    }
    if (const auto g = icms.Get_ICMS10(); Presente(g)) {
        ++grupos;
        comum(*g);
        i.S_TRIB = QStringLiteral("10");
        i.MODBCST = l.Inteiro(Leitor::Codigo(g->Get_modBCST()), "modBCST");
        i.PERC_MVAST = l.Valor(g->Get_pMVAST(), "pMVAST", std::nullopt);
        i.PERC_REDBCST = l.Valor(g->Get_pRedBCST(), "pRedBCST", std::nullopt);
        i.VALOR_BCST = l.Valor(g->Get_vBCST(), "vBCST");
        i.ALIQ_ICMSST = l.Valor(g->Get_pICMSST(), "pICMSST");
        i.VALOR_ICMSST = l.Valor(g->Get_vICMSST(), "vICMSST");
        // The item editor's ST group shows the ICMSSN_ columns, for situation 10 as well.
        i.ICMSSN_MODBCST = i.MODBCST;
        i.ICMSSN_PMVAST = i.PERC_MVAST;
        i.ICMSSN_PREDBCST = i.PERC_REDBCST;
        i.ICMSSN_VBCST = i.VALOR_BCST;
        i.ICMSSN_PICMSST = i.ALIQ_ICMSST;
        i.ICMSSN_VICMSST = i.VALOR_ICMSST;
    }
    const auto csosn = [&](const QString &codigo, const QStringList &aceitos) {
        const QString c = codigo.trimmed();
        if (!aceitos.contains(c)) {
            l.Recusar(QStringLiteral("a situação tributária do ICMS (CSOSN) %1 não é aceita pelo sistema.")
                          .arg(c.isEmpty() ? QStringLiteral("vazia") : c));
        }
        i.S_TRIB = c;
    };
    if (const auto g = icms.Get_ICMSSN101(); Presente(g)) {
        ++grupos;
        csosn(g->Get_CSOSN(), {QStringLiteral("101")});
        i.ORIGEM_MERCADORIA = l.Inteiro(Leitor::Codigo(g->Get_orig()), "orig");
        // The Simples credit, kept where the generation writes it from.
        i.ALIQUOTA_ICMS = l.Valor(g->Get_pCredSN(), "pCredSN");
        i.VALOR_ICMS = l.Valor(g->Get_vCredICMSSN(), "vCredICMSSN");
        i.BASE_ICMS = Decimal();
        i.MODBC_ICMS = QStringLiteral("0");
    }
    if (const auto g = icms.Get_ICMSSN102(); Presente(g)) {
        ++grupos;
        csosn(g->Get_CSOSN(), {QStringLiteral("102"), QStringLiteral("400")});
        i.ORIGEM_MERCADORIA = l.Inteiro(Leitor::Codigo(g->Get_orig()), "orig");
        i.BASE_ICMS = i.ALIQUOTA_ICMS = i.VALOR_ICMS = Decimal();
        i.MODBC_ICMS = QStringLiteral("0");
    }
    if (const auto g = icms.Get_ICMSSN202(); Presente(g)) {
        ++grupos;
        csosn(g->Get_CSOSN(), {QStringLiteral("202")});
        i.ORIGEM_MERCADORIA = l.Inteiro(Leitor::Codigo(g->Get_orig()), "orig");
        // The ST base mode, base, rate and value in the ordinary ICMS columns.
        i.MODBC_ICMS = Leitor::Codigo(g->Get_modBCST());
        i.ICMSSN_MODBCST = l.Inteiro(i.MODBC_ICMS, "modBCST");
        i.ICMSSN_PMVAST = l.Valor(g->Get_pMVAST(), "pMVAST", std::nullopt);
        i.ICMSSN_PREDBCST = l.Valor(g->Get_pRedBCST(), "pRedBCST", std::nullopt);
        i.BASE_ICMS = l.Valor(g->Get_vBCST(), "vBCST");
        i.ALIQUOTA_ICMS = l.Valor(g->Get_pICMSST(), "pICMSST");
        i.VALOR_ICMS = l.Valor(g->Get_vICMSST(), "vICMSST");
    }
    if (const auto g = icms.Get_ICMSSN900(); Presente(g)) {
        ++grupos;
        csosn(g->Get_CSOSN(), {QStringLiteral("900")});
        i.ORIGEM_MERCADORIA = l.Inteiro(Leitor::Codigo(g->Get_orig()), "orig");
        i.MODBC_ICMS = g->Get_modBC().trimmed().isEmpty() ? QStringLiteral("-1") : g->Get_modBC().trimmed();
        i.BASE_ICMS = l.Valor(g->Get_vBC(), "vBC");
        i.ICMSSN_PREDBC = l.Valor(g->Get_pRedBC(), "pRedBC", std::nullopt);
        i.ALIQUOTA_ICMS = l.Valor(g->Get_pICMS(), "pICMS");
        i.VALOR_ICMS = l.Valor(g->Get_vICMS(), "vICMS");
        i.ICMSSN_MODBCST = g->Get_modBCST().trimmed().isEmpty() ? -1 : l.Inteiro(g->Get_modBCST(), "modBCST");
        i.ICMSSN_PMVAST = l.Valor(g->Get_pMVAST(), "pMVAST", std::nullopt);
        i.ICMSSN_PREDBCST = l.Valor(g->Get_pRedBCST(), "pRedBCST", std::nullopt);
        i.ICMSSN_VBCST = l.Valor(g->Get_vBCST(), "vBCST", std::nullopt);
        i.ICMSSN_PICMSST = l.Valor(g->Get_pICMSST(), "pICMSST", std::nullopt);
        i.ICMSSN_VICMSST = l.Valor(g->Get_vICMSST(), "vICMSST", std::nullopt);
        i.ICMSSN_PCREDSN = l.Valor(g->Get_pCredSN(), "pCredSN", std::nullopt);
        i.ICMSSN_VCREDICMSSN = l.Valor(g->Get_vCredICMSSN(), "vCredICMSSN", std::nullopt);
    }
    if (grupos != 1) {
        l.Recusar(grupos == 0 ? QStringLiteral("o grupo do ICMS não é aceito pelo sistema (aceitos: ICMS00, ICMS10, "
                                               "ICMSSN101, ICMSSN102, ICMSSN202 e ICMSSN900).")
                              : QStringLiteral("o item tem mais de um grupo de ICMS."));
    }
}

void LerIPI(IXMLImposto &imposto, ItemPedido &i, const Leitor &l) {
    static const QStringList tributadas = {QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("50"),
                                           QStringLiteral("99")};
    static const QStringList naoTributadas = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                              QStringLiteral("04"), QStringLiteral("51"), QStringLiteral("54"),
                                              QStringLiteral("55")};
    const auto ipi = imposto.Get_IPI();
    if (!Presente(ipi)) return;
    i.COD_ENQ_IPI = ipi->Get_cEnq();
    i.CLASSE_ENQ_IPI = ipi->Get_clEnq();
    if (const auto g = ipi->Get_IPITrib(); Presente(g)) {
        i.CST_IPI = Leitor::Codigo(g->Get_CST());
        if (!tributadas.contains(i.CST_IPI)) {
            l.Recusar(QStringLiteral("a situação tributária do IPI %1 não é aceita no grupo IPITrib.").arg(i.CST_IPI));
        }
        if (g->Get_vBC().trimmed().isEmpty() && !g->Get_qUnid().trimmed().isEmpty()) {
            l.Recusar(QStringLiteral("o IPI por unidade (qUnid, vUnid) não é aceito pelo sistema."));
        }
        i.BASE_IPI = l.Valor(g->Get_vBC(), "vBC do IPI");
        i.ALIQUOTA_IPI = l.Valor(g->Get_pIPI(), "pIPI");
        i.VALOR_IPI = l.Valor(g->Get_vIPI(), "vIPI");
    } else if (const auto nt = ipi->Get_IPINT(); Presente(nt)) {
        i.CST_IPI = Leitor::Codigo(nt->Get_CST());
        if (!naoTributadas.contains(i.CST_IPI)) {
            l.Recusar(QStringLiteral("a situação tributária do IPI %1 não é aceita no grupo IPINT.").arg(i.CST_IPI));
        }
    }
}

// PISAliq, PISOutr (COFINSAliq, COFINSOutr) by rate: the groups the generation writes.
template <class Aliq, class Outr, class NT, class Qtde>
void LerContribuicao(const std::shared_ptr<Aliq> &aliq, const std::shared_ptr<Outr> &outr,
                     const std::shared_ptr<NT> &nt, const std::shared_ptr<Qtde> &qtde, const char *tributo,
                     const Leitor &l, QString &cst, std::optional<Decimal> &base, std::optional<Decimal> &aliquota,
                     std::optional<Decimal> &valor, const std::function<QString(Aliq &)> &pAliq,
                     const std::function<QString(Aliq &)> &vAliq, const std::function<QString(Outr &)> &pOutr,
                     const std::function<QString(Outr &)> &vOutr) {
    const QString nome = QString::fromLatin1(tributo);
    if (Presente(nt) || Presente(qtde)) {
        l.Recusar(
            QStringLiteral("o grupo do %1 (%2) não é aceito pelo sistema (aceitos: %1Aliq e %1Outr por alíquota).")
                .arg(nome, Presente(nt) ? nome + QStringLiteral("NT") : nome + QStringLiteral("Qtde")));
    }
    if (Presente(aliq)) {
        cst = Leitor::Codigo(aliq->Get_CST());
        base = l.Valor(aliq->Get_vBC(), "vBC");
        aliquota = l.Valor(pAliq(*aliq), "alíquota");
        valor = l.Valor(vAliq(*aliq), "valor");
        if (cst != QLatin1String("01")) {
            l.Recusar(QStringLiteral("a situação tributária do %1 %2 não é aceita pelo sistema.").arg(nome, cst));
        }
    } else if (Presente(outr)) {
        cst = Leitor::Codigo(outr->Get_CST());
        if (outr->Get_vBC().trimmed().isEmpty() && !outr->Get_qBCProd().trimmed().isEmpty()) {
            l.Recusar(QStringLiteral("o %1 por quantidade não é aceito pelo sistema.").arg(nome));
        }
        base = l.Valor(outr->Get_vBC(), "vBC");
        aliquota = l.Valor(pOutr(*outr), "alíquota");
        valor = l.Valor(vOutr(*outr), "valor");
        if (cst != QLatin1String("49") && cst != QLatin1String("98") && cst != QLatin1String("99")) {
            l.Recusar(QStringLiteral("a situação tributária do %1 %2 não é aceita pelo sistema.").arg(nome, cst));
        }
    }
}

ItemPedido LerItem(IXMLDet &det, int posicao) {
    IXMLProd &prod = *det.Get_prod();
    const Leitor l(QStringLiteral("Item %1 (código %2)").arg(posicao).arg(prod.Get_cProd()));
    ItemPedido i;
    i.COD_PRODUTOS = 0;
    i.REF_PRODUTOS = prod.Get_cProd();
    i.PRODUTO = prod.Get_xProd();
    i.CEAN = prod.Get_cEAN();
    i.NCM = prod.Get_NCM();
    i.CFOP = QString::number(l.Inteiro(prod.Get_CFOP(), "CFOP"));
    i.APR_UND = prod.Get_uCom();
    i.QUANTIDADE = l.Valor(prod.Get_qCom(), "qCom");
    i.PRC_VENDA = l.Valor(prod.Get_vUnCom(), "vUnCom");
    i.VALOR_UNIT_COM = i.PRC_VENDA;
    i.SUBTOTAL = l.Valor(prod.Get_vProd(), "vProd");
    i.CEANTRIB = prod.Get_cEANTrib();
    i.UN_TRIB = prod.Get_uTrib();
    i.QTD_TRIB = l.Valor(prod.Get_qTrib(), "qTrib");
    i.VALOR_UNTRIB = l.Valor(prod.Get_vUnTrib(), "vUnTrib");
    i.VALOR_DESCONTO = l.Valor(prod.Get_vDesc(), "vDesc");
    i.VALOR_OUTROS = l.Valor(prod.Get_vOutro(), "vOutro");
    i.IND_TOT = l.Inteiro(prod.Get_indTot(), "indTot");
    // The discount rate of the line's value, as the item editor computes it; none for a line of 0.
    i.PERC_DESCONTO = Decimal();
    if (!i.SUBTOTAL->isZero()) {
        i.PERC_DESCONTO = Decimal::quotient(*Decimal::product(*i.VALOR_DESCONTO, Decimal::fromInteger(100)),
                                            *i.SUBTOTAL, Decimal::kScale);
    }

    IXMLImposto &imposto = *det.Get_imposto();
    i.VTOTTRIB = l.Valor(imposto.Get_vTotTrib(), "vTotTrib");
    LerICMS(*imposto.Get_ICMS(), i, l);
    LerIPI(imposto, i, l);
    i.BASE_II = i.VALOR_II = i.VALOR_DESP_ADU = i.VALOR_IOF = Decimal();
    if (const auto ii = imposto.Get_II(); Presente(ii)) {
        i.BASE_II = l.Valor(ii->Get_vBC(), "vBC do II");
        i.VALOR_DESP_ADU = l.Valor(ii->Get_vDespAdu(), "vDespAdu");
        i.VALOR_II = l.Valor(ii->Get_vII(), "vII");
        i.VALOR_IOF = l.Valor(ii->Get_vIOF(), "vIOF");
    }
    const auto pis = imposto.Get_PIS();
    i.VALOR_BC_PIS = i.ALIQ_PIS = i.VALOR_PIS = Decimal();
    LerContribuicao<IXMLPISAliq, IXMLPISOutr>(
        pis->Get_PISAliq(), pis->Get_PISOutr(), pis->Get_PISNT(), pis->Get_PISQtde(), "PIS", l, i.CST_PIS,
        i.VALOR_BC_PIS, i.ALIQ_PIS, i.VALOR_PIS, [](IXMLPISAliq &g) { return g.Get_pPIS(); },
        [](IXMLPISAliq &g) { return g.Get_vPIS(); }, [](IXMLPISOutr &g) { return g.Get_pPIS(); },
        [](IXMLPISOutr &g) { return g.Get_vPIS(); });
    const auto cofins = imposto.Get_COFINS();
    i.VALOR_BC_COFINS = i.ALIQ_COFINS = i.VALOR_COFINS = Decimal();
    LerContribuicao<IXMLCOFINSAliq, IXMLCOFINSOutr>(
        cofins->Get_COFINSAliq(), cofins->Get_COFINSOutr(), cofins->Get_COFINSNT(), cofins->Get_COFINSQtde(), "COFINS",
        l, i.CST_COFINS, i.VALOR_BC_COFINS, i.ALIQ_COFINS, i.VALOR_COFINS,
        [](IXMLCOFINSAliq &g) { return g.Get_pCOFINS(); }, [](IXMLCOFINSAliq &g) { return g.Get_vCOFINS(); },
        [](IXMLCOFINSOutr &g) { return g.Get_pCOFINS(); }, [](IXMLCOFINSOutr &g) { return g.Get_vCOFINS(); });
    return i;
}

}  // namespace

NFeImportada LerNFeImportacao(const QString &arquivo, TDM1 &dm) {
    NFeImportada lida;
    try {
        std::shared_ptr<IXMLTNFe> documento;
        try {
            documento = LoadNFe(arquivo);
        } catch (const QvNFeError &e) {
            Falhar(QStringLiteral("O arquivo não é uma NF-e que o sistema possa importar: ") + e.message());
        }
        IXMLInfNFe &inf = *documento->Get_infNFe();
        LerCabecalho(inf, dm, lida);
        const int quantidade = inf.Get_det()->Count();
        for (int d = 0; d < quantidade; ++d) lida.itens.append(LerItem(*inf.Get_det()->Get_Item(d), d + 1));
    } catch (const ErroImportacao &erro) {
        NFeImportada falha;
        falha.error = erro.mensagem;
        return falha;
    } catch (const std::exception &e) {
        NFeImportada falha;
        falha.error = QString::fromUtf8(e.what());
        return falha;
    }
    return lida;
}

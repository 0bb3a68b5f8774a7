#include "engine/invoice/tax_groups.h"

#include <algorithm>

namespace {

using C = CampoICMS;
using I = ItemPedido;
using M = MembroGrupo;
using Membros = QList<MembroGrupo>;

// The members several groups share, in the layout's order.
M Codigo(const char *elemento, int opcional = kNenhum) { return {.elemento = elemento, .opcional = opcional}; }

Membros Proprio(int opcional = kNenhum) {
    return {{"modBC", kAmbos, opcional, C::ModalidadeBC},
            {"vBC", kAmbos, opcional, C::BaseICMS, &I::BASE_ICMS},
            {"pICMS", kAmbos, opcional, C::AliquotaICMS, &I::ALIQUOTA_ICMS, true},
            {"vICMS", kAmbos, opcional, C::ValorICMS, &I::VALOR_ICMS}};
}
// The FCP of the own operation (4.00); ICMS00 takes its base from the ICMS.
Membros FCP(bool base = true) {
    Membros m;
    if (base) m << M{"vBCFCP", k400, k400, C::BaseFCP, &I::BASE_FCP};
    m << M{"pFCP", k400, k400, C::AliquotaFCP, &I::PERC_FCP, true} << M{"vFCP", k400, k400, C::ValorFCP, &I::VALOR_FCP};
    return m;
}
// The ST, from the columns that keep it for the group, and its FCP (4.00).
struct FonteST {
    M::Coluna pMVAST, pRedBCST, vBCST, pICMSST, vICMSST;
};
const FonteST kST10{&I::PERC_MVAST, &I::PERC_REDBCST, &I::VALOR_BCST, &I::ALIQ_ICMSST, &I::VALOR_ICMSST};
// The ordinary ICMS columns of a 202 item carry its ST base, rate and value.
const FonteST kST202{&I::ICMSSN_PMVAST, &I::ICMSSN_PREDBCST, &I::BASE_ICMS, &I::ALIQUOTA_ICMS, &I::VALOR_ICMS};
const FonteST kST900{&I::ICMSSN_PMVAST, &I::ICMSSN_PREDBCST, &I::ICMSSN_VBCST, &I::ICMSSN_PICMSST,
                     &I::ICMSSN_VICMSST};
Membros ST(const FonteST &f, int opcional = kNenhum) {
    return {{"modBCST", kAmbos, opcional, C::GrupoST},
            {"pMVAST", kAmbos, kAmbos, C::GrupoST, f.pMVAST},
            {"pRedBCST", kAmbos, kAmbos, C::GrupoST, f.pRedBCST, true},
            {"vBCST", kAmbos, opcional, C::GrupoST, f.vBCST},
            {"pICMSST", kAmbos, opcional, C::GrupoST, f.pICMSST, true},
            {"vICMSST", kAmbos, opcional, C::GrupoST, f.vICMSST},
            {"vBCFCPST", k400, k400, C::BaseFCPST, &I::BASE_FCPST},
            {"pFCPST", k400, k400, C::AliquotaFCPST, &I::PERC_FCPST, true},
            {"vFCPST", k400, k400, C::ValorFCPST, &I::VALOR_FCPST}};
}
// The relief and its reason; 4.00 says the total deducts it.
Membros Desoneracao() {
    return {{"vICMSDeson", kAmbos, kAmbos, C::ValorDesonerado, &I::VALOR_ICMS_DESON},
            {"motDesICMS", kAmbos, kAmbos, C::MotivoDesoneracao},
            {"indDeduzDeson", k400, k400}};
}
// The ICMS charged before by substitution, its FCP, and the effective ICMS of the operation to the
// final consumer (4.00), which the table alone carries.
Membros Retido() {
    return {{"vBCSTRet", kAmbos, kAmbos, C::BaseSTRetido, &I::VALOR_BCST_RET},
            {"pST", k400, k400, C::AliquotaSTRetido, &I::PERC_ST_RET, true},
            {"vICMSSubstituto", k400, k400, C::ICMSSubstituto, &I::VALOR_ICMS_SUBSTITUTO},
            {"vICMSSTRet", kAmbos, kAmbos, C::ICMSSTRetido, &I::VALOR_ICMSST_RET},
            {"vBCFCPSTRet", k400, k400, C::BaseFCPSTRetido, &I::BASE_FCPST_RET},
            {"pFCPSTRet", k400, k400, C::AliquotaFCPSTRetido, &I::PERC_FCPST_RET, true},
            {"vFCPSTRet", k400, k400, C::ValorFCPSTRetido, &I::VALOR_FCPST_RET},
            {"pRedBCEfet", k400, k400, {}, &I::PERC_REDBC_EFET, true, 1, "% Red. BC Efetiva"},
            {"vBCEfet", k400, k400, {}, &I::BASE_ICMS_EFET, false, 1, "Base ICMS Efetiva"},
            {"pICMSEfet", k400, k400, {}, &I::ALIQUOTA_ICMS_EFET, true, 1, "Alíquota ICMS Efetiva"},
            {"vICMSEfet", k400, k400, {}, &I::VALOR_ICMS_EFET, false, 1, "Valor ICMS Efetivo"}};
}
Membros CreditoSN(int opcional = kNenhum) {
    return {{"pCredSN", kAmbos, opcional, C::AliquotaCreditoSN, &I::ICMSSN_PCREDSN, true},
            {"vCredICMSSN", kAmbos, opcional, C::ValorCreditoSN, &I::ICMSSN_VCREDICMSSN}};
}

GrupoImposto ICMS(GrupoICMS grupo, const char *nome, QStringList situacoes, Membros membros) {
    return {.tributo = Tributo::ICMS,
            .nome = nome,
            .situacoes = std::move(situacoes),
            .membros = std::move(membros),
            .icms = grupo};
}

QList<GrupoImposto> Tabela() {
    using G = GrupoICMS;
    const M orig = Codigo("orig"), cst = Codigo("CST"), csosn = Codigo("CSOSN");
    const QStringList motivos40{"1", "3", "4", "5", "6", "7", "8", "9", "10", "11", "16", "90"};
    QList<GrupoImposto> t;

    t << ICMS(G::ICMS00, "ICMS00", {"00"}, Membros{orig, cst} + Proprio() + FCP(false));
    t << ICMS(G::ICMS10, "ICMS10", {"10"}, Membros{orig, cst} + Proprio() + FCP() + ST(kST10));
    t.last().st = ColunasST::Do10;

    t << ICMS(G::ICMS20, "ICMS20", {"20"},
              Membros{orig, cst, {"modBC", kAmbos, kNenhum, C::ModalidadeBC},
                      {"pRedBC", kAmbos, kNenhum, C::ReducaoBC, &I::PERC_REDBC, true}} +
                  Proprio().mid(1) + FCP() + Desoneracao());
    t.last().motivos = {"3", "9", "10", "11", "12"};

    t << ICMS(G::ICMS30, "ICMS30", {"30"}, Membros{orig, cst} + ST(kST10) + Desoneracao());
    t.last().st = ColunasST::Do10;
    t.last().icmsProprio = false;
    t.last().semBaseICMS = true;
    t.last().motivos = {"6", "7", "9"};

    t << ICMS(G::ICMS40, "ICMS40", {"40", "41", "50"}, Membros{orig, cst} + Desoneracao());
    t.last().icmsProprio = false;
    t.last().semBaseICMS = true;
    t.last().motivos = motivos40;

    // Every member of 51 but the code may be left out.
    t << ICMS(G::ICMS51, "ICMS51", {"51"},
              Membros{orig, cst, {"modBC", kAmbos, kAmbos, C::ModalidadeBC},
                      {"pRedBC", kAmbos, kAmbos, C::ReducaoBC, &I::PERC_REDBC, true},
                      {"vBC", kAmbos, kAmbos, C::BaseICMS, &I::BASE_ICMS},
                      {"pICMS", kAmbos, kAmbos, C::AliquotaICMS, &I::ALIQUOTA_ICMS, true},
                      {"vICMSOp", kAmbos, kAmbos, C::ValorOperacao, &I::VALOR_ICMS_OP},
                      {"pDif", kAmbos, kAmbos, C::Diferimento, &I::PERC_DIF, true},
                      {"vICMSDif", kAmbos, kAmbos, C::ValorDiferido, &I::VALOR_ICMS_DIF},
                      {"vICMS", kAmbos, kAmbos, C::ValorICMS, &I::VALOR_ICMS}} +
                  FCP());
    t.last().diferimento = Quando::Sempre;

    t << ICMS(G::ICMS60, "ICMS60", {"60"}, Membros{orig, cst} + Retido());
    t.last().icmsProprio = false;
    t.last().semBaseICMS = true;

    t << ICMS(G::ICMS70, "ICMS70", {"70"},
              Membros{orig, cst, {"modBC", kAmbos, kNenhum, C::ModalidadeBC},
                      {"pRedBC", kAmbos, kNenhum, C::ReducaoBC, &I::PERC_REDBC, true}} +
                  Proprio().mid(1) + FCP() + ST(kST10) + Desoneracao());
    t.last().st = ColunasST::Do10;
    t.last().motivos = {"3", "9", "12"};

    // 90 carries its own ICMS and its ST only where there is a tax; its deferral came with 4.00.
    t << ICMS(G::ICMS90, "ICMS90", {"90"},
              Membros{orig, cst, {"modBC", kAmbos, kAmbos, C::ModalidadeBC},
                      {"vBC", kAmbos, kAmbos, C::BaseICMS, &I::BASE_ICMS},
                      {"pRedBC", kAmbos, kAmbos, C::ReducaoBC, &I::PERC_REDBC, true},
                      {"pICMS", kAmbos, kAmbos, C::AliquotaICMS, &I::ALIQUOTA_ICMS, true},
                      {"vICMSOp", k400, k400, C::ValorOperacao, &I::VALOR_ICMS_OP},
                      {"pDif", k400, k400, C::Diferimento, &I::PERC_DIF, true},
                      {"vICMSDif", k400, k400, C::ValorDiferido, &I::VALOR_ICMS_DIF},
                      {"vICMS", kAmbos, kAmbos, C::ValorICMS, &I::VALOR_ICMS}} +
                  FCP() + ST(kST10, kAmbos) + Desoneracao());
    t.last().st = ColunasST::Do10;
    t.last().opcional = true;
    t.last().motivos = {"3", "9", "12"};
    t.last().diferimento = Quando::SeDigitado;

    t << ICMS(G::ICMSSN101, "ICMSSN101", {"101"}, Membros{orig, csosn} + CreditoSN());
    t.last().creditoSN = Quando::Sempre;

    t << ICMS(G::ICMSSN102, "ICMSSN102", {"102", "103", "300", "400"}, Membros{Codigo("orig", k400), csosn});
    t.last().semBaseICMS = true;

    // The ST deducts what the own operation would pay at its rate; 201 also grants the credit.
    t << ICMS(G::ICMSSN201, "ICMSSN201", {"201"}, Membros{orig, csosn} + ST(kST10) + CreditoSN());
    t.last().st = ColunasST::Do10;
    t.last().icmsProprio = false;
    t.last().camposDoEditor = {C::AliquotaICMS};
    t.last().creditoSN = Quando::Sempre;
    t.last().stDeduzOperacaoPropria = true;

    t << ICMS(G::ICMSSN202, "ICMSSN202", {"202", "203"}, Membros{orig, csosn} + ST(kST202));
    t.last().st = ColunasST::DoProprio;
    t.last().icmsProprio = false;
    t.last().stDeduzOperacaoPropria = true;

    t << ICMS(G::ICMSSN500, "ICMSSN500", {"500"}, Membros{orig, csosn} + Retido());
    t.last().icmsProprio = false;
    t.last().semBaseICMS = true;

    t << ICMS(G::ICMSSN900, "ICMSSN900", {"900"},
              Membros{Codigo("orig", k400), csosn, {"modBC", kAmbos, kAmbos, C::ModalidadeBC},
                      {"vBC", kAmbos, kAmbos, C::BaseICMS, &I::BASE_ICMS},
                      {"pRedBC", kAmbos, kAmbos, C::ReducaoBC, &I::ICMSSN_PREDBC, true},
                      {"pICMS", kAmbos, kAmbos, C::AliquotaICMS, &I::ALIQUOTA_ICMS, true},
                      {"vICMS", kAmbos, kAmbos, C::ValorICMS, &I::VALOR_ICMS}} +
                  ST(kST900, kAmbos) + CreditoSN(kAmbos));
    t.last().st = ColunasST::DoSimples;
    t.last().opcional = true;
    t.last().creditoSN = Quando::SeDigitado;

    // IPI: by value (the unit form, qUnid and vUnid, is not carried); the others carry the code.
    t << GrupoImposto{.tributo = Tributo::IPI,
                      .nome = "IPITrib",
                      .situacoes = {"00", "49", "50", "99"},
                      .membros = {Codigo("CST"),
                                  {"vBC", kAmbos, kAmbos, {}, &I::BASE_IPI},
                                  {"pIPI", kAmbos, kAmbos, {}, &I::ALIQUOTA_IPI, true},
                                  {"vIPI", kAmbos, kNenhum, {}, &I::VALOR_IPI}},
                      .ipi = GrupoIPI::Tributado};
    t << GrupoImposto{.tributo = Tributo::IPI,
                      .nome = "IPINT",
                      .situacoes = {"01", "02", "03", "04", "05", "51", "52", "53", "54", "55"},
                      .membros = {Codigo("CST")},
                      .ipi = GrupoIPI::NaoTributado};

    // PIS and COFINS share their situations and their groups' shapes.
    struct Contribuicao {
        Tributo tributo;
        const char *aliq, *qtde, *nt, *outr, *aliquota, *valor;
        M::Coluna base, taxa, quantidade, porUnidade, montante;
    };
    const Contribuicao contribuicoes[] = {
        {Tributo::PIS, "PISAliq", "PISQtde", "PISNT", "PISOutr", "pPIS", "vPIS", &I::VALOR_BC_PIS, &I::ALIQ_PIS,
         &I::QTD_BC_PIS, &I::VALOR_ALIQ_PIS, &I::VALOR_PIS},
        {Tributo::COFINS, "COFINSAliq", "COFINSQtde", "COFINSNT", "COFINSOutr", "pCOFINS", "vCOFINS",
         &I::VALOR_BC_COFINS, &I::ALIQ_COFINS, &I::QTD_BC_COFINS, &I::VALOR_ALIQ_COFINS, &I::VALOR_COFINS},
    };
    QStringList outras{"49"};
    for (int n : {50, 51, 52, 53, 54, 55, 56, 60, 61, 62, 63, 64, 65, 66, 67, 70, 71, 72, 73, 74, 75, 98, 99})
        outras << QString::number(n);
    for (const Contribuicao &c : contribuicoes) {
        const M base{"vBC", kAmbos, kNenhum, {}, c.base};
        const M aliquota{c.aliquota, kAmbos, kNenhum, {}, c.taxa, true};
        const M quantidade{"qBCProd", kAmbos, kNenhum, {}, c.quantidade};
        const M porUnidade{"vAliqProd", kAmbos, kNenhum, {}, c.porUnidade};
        const M valor{c.valor, kAmbos, kNenhum, {}, c.montante};
        // By rate or by quantity: either pair may be left out of the other-operations group.
        const auto escolha = [](M m) {
            m.opcional = kAmbos;
            return m;
        };
        t << GrupoImposto{.tributo = c.tributo,
                          .nome = c.aliq,
                          .situacoes = {"01", "02"},
                          .membros = {cst, base, aliquota, valor},
                          .contribuicao = GrupoContribuicao::Aliquota};
        t << GrupoImposto{.tributo = c.tributo,
                          .nome = c.qtde,
                          .situacoes = {"03"},
                          .membros = {cst, quantidade, porUnidade, valor},
                          .contribuicao = GrupoContribuicao::Quantidade};
        t << GrupoImposto{.tributo = c.tributo,
                          .nome = c.nt,
                          .situacoes = {"04", "05", "06", "07", "08", "09"},
                          .membros = {cst},
                          .contribuicao = GrupoContribuicao::NaoTributada};
        t << GrupoImposto{.tributo = c.tributo,
                          .nome = c.outr,
                          .situacoes = outras,
                          .membros = {cst, escolha(base), escolha(aliquota), escolha(quantidade), escolha(porUnidade),
                                      valor},
                          .contribuicao = GrupoContribuicao::Outras};
    }

    // The destination state's share: its FCP always in 3.10 (zero when none), where typed in 4.00.
    t << GrupoImposto{.tributo = Tributo::ICMSUFDest,
                      .nome = "ICMSUFDest",
                      .situacoes = {},
                      .membros = {{"vBCUFDest", kAmbos, kNenhum, {}, &I::BASE_ICMS_UFDEST},
                                  {"vBCFCPUFDest", k400, k400, {}, &I::BASE_FCP_UFDEST},
                                  {"pFCPUFDest", kAmbos, k400, {}, &I::PERC_FCP_UFDEST, true},
                                  {"pICMSUFDest", kAmbos, kNenhum, {}, &I::PERC_ICMS_UFDEST, true},
                                  {"pICMSInter", kAmbos, kNenhum, {}, &I::PERC_ICMS_INTER, true},
                                  {"pICMSInterPart", kAmbos, kNenhum, {}, &I::PERC_ICMS_INTER_PART, true},
                                  {"vFCPUFDest", kAmbos, k400, {}, &I::VALOR_FCP_UFDEST},
                                  {"vICMSUFDest", kAmbos, kNenhum, {}, &I::VALOR_ICMS_UFDEST},
                                  {"vICMSUFRemet", kAmbos, kNenhum, {}, &I::VALOR_ICMS_UFREMET}}};
    return t;
}

const QList<GrupoImposto> *gAtual = nullptr;

QString Normalizada(Tributo tributo, const QString &situacao) {
    QString codigo = situacao.trimmed();
    if ((tributo == Tributo::PIS || tributo == Tributo::COFINS) && codigo.size() == 1) codigo.prepend(QLatin1Char('0'));
    return codigo;
}

}  // namespace

const MembroGrupo *GrupoImposto::membro(const char *elemento, Leiaute leiaute) const {
    for (const MembroGrupo &m : membros) {
        if (qstrcmp(m.elemento, elemento) == 0 && (m.leiautes & BitDoLeiaute(leiaute))) return &m;
    }
    return nullptr;
}

MembroGrupo::Coluna GrupoImposto::coluna(const char *elemento) const {
    for (const MembroGrupo &m : membros) {
        if (qstrcmp(m.elemento, elemento) == 0) return m.coluna;
    }
    return nullptr;
}

QList<CampoICMS> GrupoImposto::campos(Leiaute leiaute) const {
    QList<CampoICMS> lista;
    for (const MembroGrupo &m : membros) {
        if (m.campo && (m.leiautes & BitDoLeiaute(leiaute)) && !lista.contains(*m.campo)) lista << *m.campo;
    }
    for (CampoICMS c : camposDoEditor) {
        if (!lista.contains(c)) lista << c;
    }
    return lista;
}

QList<MembroGrupo> GrupoImposto::membrosDaTabela(Leiaute leiaute) const {
    QList<MembroGrupo> lista;
    for (const MembroGrupo &m : membros) {
        if (m.bloco > 0 && (m.leiautes & BitDoLeiaute(leiaute))) lista << m;
    }
    return lista;
}

const QList<GrupoImposto> &GruposImposto() {
    static const QList<GrupoImposto> kTabela = Tabela();
    return gAtual ? *gAtual : kTabela;
}

const GrupoImposto *GrupoDaSituacao(Tributo tributo, const QString &situacao) {
    const QString codigo = Normalizada(tributo, situacao);
    if (codigo.isEmpty()) return nullptr;
    for (const GrupoImposto &g : GruposImposto()) {
        if (g.tributo == tributo && g.situacoes.contains(codigo)) return &g;
    }
    return nullptr;
}

const GrupoImposto *GrupoDeNome(const QString &nome) {
    for (const GrupoImposto &g : GruposImposto()) {
        if (nome == QLatin1String(g.nome)) return &g;
    }
    return nullptr;
}

QStringList SituacoesDoTributo(Tributo tributo, std::optional<bool> simples) {
    QStringList codigos;
    for (const GrupoImposto &g : GruposImposto()) {
        if (g.tributo != tributo) continue;
        if (simples && g.icms && (QLatin1String(g.nome).startsWith(QLatin1String("ICMSSN")) != *simples)) continue;
        for (const QString &s : g.situacoes) {
            if (!codigos.contains(s)) codigos << s;
        }
    }
    return codigos;
}

QString ListaDeSituacoes(QStringList situacoes, bool intervalos) {
    std::sort(situacoes.begin(), situacoes.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    QStringList partes;
    for (qsizetype i = 0; i < situacoes.size();) {
        qsizetype fim = i;
        while (fim + 1 < situacoes.size() && situacoes[fim + 1].toInt() == situacoes[fim].toInt() + 1) ++fim;
        if (intervalos && fim - i >= 2) {
            partes << situacoes[i] + QStringLiteral(" a ") + situacoes[fim];
        } else {
            for (qsizetype k = i; k <= fim; ++k) partes << situacoes[k];
        }
        i = fim + 1;
    }
    if (partes.size() < 2) return partes.join(QString());
    const QString ultima = partes.takeLast();
    return partes.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultima;
}

GruposImpostoSubstituidos::GruposImpostoSubstituidos(QList<GrupoImposto> grupos)
    : grupos_(std::move(grupos)), anterior_(gAtual) {
    gAtual = &grupos_;
}

GruposImpostoSubstituidos::~GruposImpostoSubstituidos() { gAtual = anterior_; }

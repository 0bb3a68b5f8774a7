#include "engine/invoice/tax_groups.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace {

using C = CampoICMS;
using I = ItemPedido;
using M = MembroGrupo;
using Membros = QList<MembroGrupo>;

// A code kept in `coluna`, written with `digitos` digits.
M CodigoEm(const char *elemento, M::Codigo coluna, int digitos, int opcional = kNenhum,
           std::optional<CampoICMS> campo = {}) {
    return {.elemento = elemento, .opcional = opcional, .campo = campo, .codigo = coluna, .digitos = digitos};
}
M Codigo(const char *elemento) { return {.elemento = elemento}; }
// Where a member's (or members') value is written, and which part it goes in with.
M Com(M m, Escrita escrita) {
    m.escrita = escrita;
    return m;
}
M Abrindo(M m, Abre abre = Abre::SeDigitado) {
    m.abre = abre;
    return m;
}
Membros NaParte(Membros membros, int parte) {
    for (M &m : membros) m.parte = parte;
    return membros;
}

// The members several groups share, in the layout's order.
M Origem(int opcional = kNenhum) {
    M m = CodigoEm("orig", &I::ORIGEM_MERCADORIA, 1, opcional);
    m.ausente = "0";
    return m;
}
M ModalidadeBC(int opcional, Escrita escrita) {
    return Com(CodigoEm("modBC", &I::MODBC_ICMS, 1, opcional, C::ModalidadeBC), escrita);
}
// The item's own ICMS: the base mode always written, the values as `escrita` says.
Membros Proprio(Escrita escrita) {
    return {ModalidadeBC(kNenhum, Escrita::Anulavel),
            Com({"vBC", kAmbos, kNenhum, C::BaseICMS, &I::BASE_ICMS}, escrita),
            Com({"pICMS", kAmbos, kNenhum, C::AliquotaICMS, &I::ALIQUOTA_ICMS, true}, escrita),
            Com({"vICMS", kAmbos, kNenhum, C::ValorICMS, &I::VALOR_ICMS}, escrita)};
}
// The FCP of the own operation (4.00), where its rate is typed; ICMS00 takes its base from the ICMS.
Membros FCP(bool base = true) {
    Membros m;
    if (base) m << M{"vBCFCP", k400, k400, C::BaseFCP, &I::BASE_FCP};
    m << Abrindo(Com({"pFCP", k400, k400, C::AliquotaFCP, &I::PERC_FCP, true}, Escrita::Exigida))
      << M{"vFCP", k400, k400, C::ValorFCP, &I::VALOR_FCP};
    return NaParte(m, kFCP);
}
// The ST, from the columns that keep it for the group, and its FCP (4.00) where its rate is typed.
struct FonteST {
    M::Codigo modBCST;
    M::Coluna pMVAST, pRedBCST, vBCST, pICMSST, vICMSST;
    Escrita modalidade, valores;  // how the base mode and the base, rate and value are written
    const char *semModalidade;    // what the base mode's column keeps where the document has none
};
const FonteST kST10{&I::MODBCST,       &I::PERC_MVAST,         &I::PERC_REDBCST,    &I::VALOR_BCST,
                    &I::ALIQ_ICMSST,   &I::VALOR_ICMSST,       Escrita::Anulavel,   Escrita::Anulavel,
                    nullptr};
// The ordinary ICMS columns of a 202 item carry its ST base mode, base, rate and value.
const FonteST kST202{&I::MODBC_ICMS,     &I::ICMSSN_PMVAST, &I::ICMSSN_PREDBCST, &I::BASE_ICMS,
                     &I::ALIQUOTA_ICMS,  &I::VALOR_ICMS,    Escrita::Anulavel,   Escrita::Exigida,
                     nullptr};
const FonteST kST900{&I::ICMSSN_MODBCST, &I::ICMSSN_PMVAST,  &I::ICMSSN_PREDBCST,  &I::ICMSSN_VBCST,
                     &I::ICMSSN_PICMSST, &I::ICMSSN_VICMSST, Escrita::SeDigitada,  Escrita::SeDigitada,
                     "-1"};
Membros ST(const FonteST &f, int opcional = kNenhum) {
    M modalidade = Com(CodigoEm("modBCST", f.modBCST, 1, opcional, C::GrupoST), f.modalidade);
    modalidade.ausente = f.semModalidade;
    const Membros st{modalidade,
                     Com({"pMVAST", kAmbos, kAmbos, C::GrupoST, f.pMVAST}, Escrita::SeDigitada),
                     Com({"pRedBCST", kAmbos, kAmbos, C::GrupoST, f.pRedBCST, true}, Escrita::SeDigitada),
                     Com({"vBCST", kAmbos, opcional, C::GrupoST, f.vBCST}, f.valores),
                     Com({"pICMSST", kAmbos, opcional, C::GrupoST, f.pICMSST, true}, f.valores),
                     Com({"vICMSST", kAmbos, opcional, C::GrupoST, f.vICMSST}, f.valores)};
    const Membros fcp{{"vBCFCPST", k400, k400, C::BaseFCPST, &I::BASE_FCPST},
                      Abrindo(Com({"pFCPST", k400, k400, C::AliquotaFCPST, &I::PERC_FCPST, true}, Escrita::Exigida)),
                      {"vFCPST", k400, k400, C::ValorFCPST, &I::VALOR_FCPST}};
    return NaParte(st, kST) + NaParte(fcp, kFCPST);
}
// The relief and its reason, where a value is typed; in 4.00 the item says whether its value and the
// total deduct it. A document without the indicator deducts nothing; an item kept before the choice
// was written as deducting it.
Membros Desoneracao() {
    M deduz = CodigoEm("indDeduzDeson", &I::IND_DEDUZ_DESON, 1, k400, C::DeduzDesonerado);
    deduz.leiautes = k400;
    deduz.ausente = "0";
    deduz.seNulo = "1";
    return NaParte({Abrindo({"vICMSDeson", kAmbos, kAmbos, C::ValorDesonerado, &I::VALOR_ICMS_DESON}),
                    CodigoEm("motDesICMS", &I::MOT_DES_ICMS, 2, kAmbos, C::MotivoDesoneracao), deduz},
                   kDesoneracao);
}
// The ICMS charged before by substitution, where any of it is kept, its FCP where its rate is typed,
// and the effective ICMS of the operation to the final consumer (4.00), where any of it is typed.
Membros Retido() {
    const Abre guardado = Abre::SeGuardado;
    const Membros retido{
        Abrindo({"vBCSTRet", kAmbos, kAmbos, C::BaseSTRetido, &I::VALOR_BCST_RET}, guardado),
        Abrindo({"pST", k400, k400, C::AliquotaSTRetido, &I::PERC_ST_RET, true}, guardado),
        Abrindo(Com({"vICMSSubstituto", k400, k400, C::ICMSSubstituto, &I::VALOR_ICMS_SUBSTITUTO}, Escrita::SeDigitada),
                guardado),
        Abrindo({"vICMSSTRet", kAmbos, kAmbos, C::ICMSSTRetido, &I::VALOR_ICMSST_RET}, guardado)};
    const Membros fcp{{"vBCFCPSTRet", k400, k400, C::BaseFCPSTRetido, &I::BASE_FCPST_RET},
                      Abrindo(Com({"pFCPSTRet", k400, k400, C::AliquotaFCPSTRetido, &I::PERC_FCPST_RET, true},
                                  Escrita::Exigida)),
                      {"vFCPSTRet", k400, k400, C::ValorFCPSTRetido, &I::VALOR_FCPST_RET}};
    const Membros efetivo{
        Abrindo({"pRedBCEfet", k400, k400, {}, &I::PERC_REDBC_EFET, true, kEfetivo, "% Red. BC Efetiva"}),
        Abrindo({"vBCEfet", k400, k400, {}, &I::BASE_ICMS_EFET, false, kEfetivo, "Base ICMS Efetiva"}),
        Abrindo({"pICMSEfet", k400, k400, {}, &I::ALIQUOTA_ICMS_EFET, true, kEfetivo, "Alíquota ICMS Efetiva"}),
        Abrindo({"vICMSEfet", k400, k400, {}, &I::VALOR_ICMS_EFET, false, kEfetivo, "Valor ICMS Efetivo"})};
    return NaParte(retido, kRetido) + NaParte(fcp, kFCPSTRet) + efetivo;
}
// The Simples Nacional credit; 101 rows saved before it had columns of its own keep it in the
// item's own ICMS rate and value.
Membros CreditoSN(Escrita escrita, int opcional = kNenhum, bool guardadoAntes = false) {
    M aliquota = Com({"pCredSN", kAmbos, opcional, C::AliquotaCreditoSN, &I::ICMSSN_PCREDSN, true}, escrita);
    M valor = Com({"vCredICMSSN", kAmbos, opcional, C::ValorCreditoSN, &I::ICMSSN_VCREDICMSSN}, escrita);
    if (guardadoAntes) {
        aliquota.antes = &I::ALIQUOTA_ICMS;
        valor.antes = &I::VALOR_ICMS;
    }
    return {aliquota, valor};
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
    using E = Escrita;
    const M orig = Origem(), cst = CodigoEm("CST", &I::S_TRIB, 2), csosn = CodigoEm("CSOSN", &I::S_TRIB, 3);
    const QStringList motivos40{"1", "3", "4", "5", "6", "7", "8", "9", "10", "11", "16", "90"};
    // The reduced base of 20 and 70: every member of the own ICMS required.
    const Membros reduzido{ModalidadeBC(kNenhum, E::Anulavel),
                           {"pRedBC", kAmbos, kNenhum, C::ReducaoBC, &I::PERC_REDBC, true},
                           {"vBC", kAmbos, kNenhum, C::BaseICMS, &I::BASE_ICMS},
                           {"pICMS", kAmbos, kNenhum, C::AliquotaICMS, &I::ALIQUOTA_ICMS, true},
                           {"vICMS", kAmbos, kNenhum, C::ValorICMS, &I::VALOR_ICMS}};
    QList<GrupoImposto> t;

    t << ICMS(G::ICMS00, "ICMS00", {"00"}, Membros{orig, cst} + Proprio(E::Exigida) + FCP(false));
    t << ICMS(G::ICMS10, "ICMS10", {"10"}, Membros{orig, cst} + Proprio(E::Anulavel) + FCP() + ST(kST10));
    t.last().st = ColunasST::Do10;
    t.last().sobST = Quando::Sempre;

    t << ICMS(G::ICMS20, "ICMS20", {"20"}, Membros{orig, cst} + reduzido + FCP() + Desoneracao());
    t.last().motivos = {"3", "9", "10", "11", "12"};

    t << ICMS(G::ICMS30, "ICMS30", {"30"}, Membros{orig, cst} + ST(kST10) + Desoneracao());
    t.last().st = ColunasST::Do10;
    t.last().icmsProprio = false;
    t.last().semBaseICMS = true;
    t.last().motivos = {"6", "7", "9"};
    t.last().sobST = Quando::Sempre;

    t << ICMS(G::ICMS40, "ICMS40", {"40", "41", "50"}, Membros{orig, cst} + Desoneracao());
    t.last().icmsProprio = false;
    t.last().semBaseICMS = true;
    t.last().motivos = motivos40;

    // Every member of 51 but the code may be left out, and is where nothing is typed.
    t << ICMS(G::ICMS51, "ICMS51", {"51"},
              Membros{orig, cst, ModalidadeBC(kAmbos, E::SeDigitada),
                      Com({"pRedBC", kAmbos, kAmbos, C::ReducaoBC, &I::PERC_REDBC, true}, E::SeDigitada),
                      Com({"vBC", kAmbos, kAmbos, C::BaseICMS, &I::BASE_ICMS}, E::SeDigitada),
                      Com({"pICMS", kAmbos, kAmbos, C::AliquotaICMS, &I::ALIQUOTA_ICMS, true}, E::SeDigitada),
                      Com({"vICMSOp", kAmbos, kAmbos, C::ValorOperacao, &I::VALOR_ICMS_OP}, E::SeDigitada),
                      Com({"pDif", kAmbos, kAmbos, C::Diferimento, &I::PERC_DIF, true}, E::SeDigitada),
                      Com({"vICMSDif", kAmbos, kAmbos, C::ValorDiferido, &I::VALOR_ICMS_DIF}, E::SeDigitada),
                      Com({"vICMS", kAmbos, kAmbos, C::ValorICMS, &I::VALOR_ICMS}, E::SeDigitada)} +
                  FCP());
    t.last().diferimento = Quando::Sempre;

    t << ICMS(G::ICMS60, "ICMS60", {"60"}, Membros{orig, cst} + Retido());
    t.last().icmsProprio = false;
    t.last().semBaseICMS = true;
    t.last().sobST = Quando::Sempre;

    t << ICMS(G::ICMS70, "ICMS70", {"70"}, Membros{orig, cst} + reduzido + FCP() + ST(kST10) + Desoneracao());
    t.last().st = ColunasST::Do10;
    t.last().motivos = {"3", "9", "12"};
    t.last().sobST = Quando::Sempre;

    // 90 carries its own ICMS (with its FCP and, from 4.00, its deferral) where a base mode is chosen
    // or a base or value typed, and its ST likewise.
    Membros st90 = ST(kST10, kAmbos);
    for (M &m : st90) {
        if (m.parte == kST && (qstrcmp(m.elemento, "modBCST") == 0 || qstrcmp(m.elemento, "vBCST") == 0 ||
                               qstrcmp(m.elemento, "vICMSST") == 0))
            m = Abrindo(m);
    }
    t << ICMS(G::ICMS90, "ICMS90", {"90"},
              Membros{orig, cst} +
                  NaParte({Abrindo(ModalidadeBC(kAmbos, E::Anulavel)),
                           Abrindo({"vBC", kAmbos, kAmbos, C::BaseICMS, &I::BASE_ICMS}),
                           Com({"pRedBC", kAmbos, kAmbos, C::ReducaoBC, &I::PERC_REDBC, true}, E::SeDigitada),
                           {"pICMS", kAmbos, kAmbos, C::AliquotaICMS, &I::ALIQUOTA_ICMS, true}},
                          kProprio) +
                  NaParte({{"vICMSOp", k400, k400, C::ValorOperacao, &I::VALOR_ICMS_OP},
                           Abrindo(Com({"pDif", k400, k400, C::Diferimento, &I::PERC_DIF, true}, E::Exigida)),
                           {"vICMSDif", k400, k400, C::ValorDiferido, &I::VALOR_ICMS_DIF}},
                          kDiferimento) +
                  NaParte({Abrindo({"vICMS", kAmbos, kAmbos, C::ValorICMS, &I::VALOR_ICMS})}, kProprio) + FCP() +
                  st90 + Desoneracao());
    t.last().st = ColunasST::Do10;
    t.last().opcional = true;
    t.last().motivos = {"3", "9", "12"};
    t.last().diferimento = Quando::SeDigitado;
    t.last().sobST = Quando::SeDigitado;
    t.last().partesDentro = {{kFCP, kProprio}, {kDiferimento, kProprio}, {kFCPST, kST}};

    t << ICMS(G::ICMSSN101, "ICMSSN101", {"101"}, Membros{orig, csosn} + CreditoSN(E::Anulavel, kNenhum, true));
    t.last().creditoSN = Quando::Sempre;

    t << ICMS(G::ICMSSN102, "ICMSSN102", {"102", "103", "300", "400"}, Membros{Origem(k400), csosn});
    t.last().semBaseICMS = true;

    // The ST deducts what the own operation would pay at its rate; 201 also grants the credit.
    t << ICMS(G::ICMSSN201, "ICMSSN201", {"201"}, Membros{orig, csosn} + ST(kST10) + CreditoSN(E::Anulavel));
    t.last().st = ColunasST::Do10;
    t.last().icmsProprio = false;
    t.last().camposDoEditor = {C::AliquotaICMS};
    t.last().creditoSN = Quando::Sempre;
    t.last().stDeduzOperacaoPropria = true;
    t.last().sobST = Quando::Sempre;

    t << ICMS(G::ICMSSN202, "ICMSSN202", {"202", "203"}, Membros{orig, csosn} + ST(kST202));
    t.last().st = ColunasST::DoProprio;
    t.last().icmsProprio = false;
    t.last().stDeduzOperacaoPropria = true;
    t.last().sobST = Quando::Sempre;

    t << ICMS(G::ICMSSN500, "ICMSSN500", {"500"}, Membros{orig, csosn} + Retido());
    t.last().icmsProprio = false;
    t.last().semBaseICMS = true;
    t.last().sobST = Quando::Sempre;

    M modBC900 = ModalidadeBC(kAmbos, E::SeDigitada);
    modBC900.ausente = "-1";
    t << ICMS(G::ICMSSN900, "ICMSSN900", {"900"},
              Membros{Origem(k400), csosn, modBC900,
                      Com({"vBC", kAmbos, kAmbos, C::BaseICMS, &I::BASE_ICMS}, E::Exigida),
                      Com({"pRedBC", kAmbos, kAmbos, C::ReducaoBC, &I::ICMSSN_PREDBC, true}, E::SeDigitada),
                      Com({"pICMS", kAmbos, kAmbos, C::AliquotaICMS, &I::ALIQUOTA_ICMS, true}, E::Exigida),
                      Com({"vICMS", kAmbos, kAmbos, C::ValorICMS, &I::VALOR_ICMS}, E::Exigida)} +
                  ST(kST900, kAmbos) + CreditoSN(E::SeDigitada, kAmbos));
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
    const M cstContribuicao = Codigo("CST");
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
                          .membros = {cstContribuicao, base, aliquota, valor},
                          .contribuicao = GrupoContribuicao::Aliquota};
        t << GrupoImposto{.tributo = c.tributo,
                          .nome = c.qtde,
                          .situacoes = {"03"},
                          .membros = {cstContribuicao, quantidade, porUnidade, valor},
                          .contribuicao = GrupoContribuicao::Quantidade};
        t << GrupoImposto{.tributo = c.tributo,
                          .nome = c.nt,
                          .situacoes = {"04", "05", "06", "07", "08", "09"},
                          .membros = {cstContribuicao},
                          .contribuicao = GrupoContribuicao::NaoTributada};
        t << GrupoImposto{.tributo = c.tributo,
                          .nome = c.outr,
                          .situacoes = outras,
                          .membros = {cstContribuicao, escolha(base), escolha(aliquota), escolha(quantidade), escolha(porUnidade),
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
        if (m.rotulo && (m.leiautes & BitDoLeiaute(leiaute))) lista << m;
    }
    return lista;
}

QList<MembroGrupo> GrupoImposto::membrosNoLeiaute(Leiaute leiaute) const {
    QList<MembroGrupo> lista;
    for (const MembroGrupo &m : membros) {
        if (m.leiautes & BitDoLeiaute(leiaute)) lista << m;
    }
    return lista;
}

const MembroGrupo *GrupoImposto::membroDaSituacao() const {
    const MembroGrupo::Codigo situacao = &ItemPedido::S_TRIB;
    for (const MembroGrupo &m : membros) {
        if (m.codigo == situacao) return &m;
    }
    return nullptr;
}

bool MembroGrupo::ehCodigo() const {
    return std::visit([](auto ponteiro) { return ponteiro != nullptr; }, codigo);
}

QString TextoDoCodigo(const ItemPedido &item, const MembroGrupo::Codigo &codigo) {
    return std::visit(
        [&item](auto ponteiro) -> QString {
            using T = std::remove_cvref_t<decltype(item.*ponteiro)>;
            if constexpr (std::is_same_v<T, QString>) {
                return item.*ponteiro;
            } else if constexpr (std::is_same_v<T, std::optional<int>>) {
                return item.*ponteiro ? QString::number(*(item.*ponteiro)) : QString();
            } else if constexpr (std::is_same_v<T, int>) {
                return QString::number(item.*ponteiro);
            } else {
                return QString();
            }
        },
        codigo);
}

MembroGrupo::Coluna ColunaDoItem(const GrupoImposto &grupo, const MembroGrupo &membro, const ItemPedido &item) {
    if (!membro.antes) return membro.coluna;
    const bool guardadoAntes = std::none_of(grupo.membros.begin(), grupo.membros.end(), [&](const MembroGrupo &m) {
        return m.antes && (item.*m.coluna).has_value();
    });
    return guardadoAntes ? membro.antes : membro.coluna;
}

namespace {

bool Digitado(const GrupoImposto &grupo, const MembroGrupo &m, const ItemPedido &item) {
    if (m.ehCodigo()) {
        const QString codigo = TextoDoCodigo(item, m.codigo).trimmed();
        return !codigo.isEmpty() && codigo != QLatin1String("-1");
    }
    if (!m.coluna) return false;
    const std::optional<Decimal> &valor = item.*ColunaDoItem(grupo, m, item);
    if (m.abre == Abre::SeGuardado) return valor.has_value();
    return valor && valor->scaled(2) != 0;
}

}  // namespace

bool ParteNoDocumento(const GrupoImposto &grupo, int parte, const ItemPedido &item, Leiaute leiaute) {
    if (parte == kSempre) return true;
    for (const auto &[dentro, fora] : grupo.partesDentro) {
        if (dentro == parte && !ParteNoDocumento(grupo, fora, item, leiaute)) return false;
    }
    bool abre = false;
    for (const MembroGrupo &m : grupo.membrosNoLeiaute(leiaute)) {
        if (m.parte != parte || m.abre == Abre::Nao) continue;
        if (Digitado(grupo, m, item)) return true;
        abre = true;
    }
    // A part none of whose members opens it goes with the group.
    return !abre;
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

namespace {

using F = FormaIBSCBS;
using Q = QuandoIBSCBS;

MembroIBSCBS Grupo(const char *elemento, QuandoIBSCBS quando = Q::Sempre) {
    return {.elemento = elemento, .forma = F::Grupo, .quando = quando};
}
MembroIBSCBS Valor(const char *elemento, QList<MembroGrupo::Coluna> parcelas) {
    return {.elemento = elemento, .forma = F::Valor, .parcelas = std::move(parcelas)};
}
MembroIBSCBS Taxa(const char *elemento, MembroGrupo::Coluna coluna) {
    return {.elemento = elemento, .forma = F::Taxa, .parcelas = {coluna}};
}

// One tax of gIBSCBS (the state's IBS, the municipality's, the CBS): its rate, the deferral of the
// situations that defer (gDif: pDif, vDif), the reduction the classification gives (gRed), its value.
// Returns (gDevTrib) are not carried.
struct TributoDoGrupo {
    const char *caminho, *diferimento, *reducao;  // the paths of its group, its gDif and its gRed
    const char *aliquota, *valor;
    MembroGrupo::Coluna paliq, pdif, vdif, pred, pefet, vtrib;
};
QList<GrupoIBSCBS> TributoIBSCBS(const TributoDoGrupo &t) {
    return {{t.caminho,
             {Taxa(t.aliquota, t.paliq), Grupo("gDif", Q::Diferimento), Grupo("gRed", Q::Reducao),
              Valor(t.valor, {t.vtrib})}},
            {t.diferimento, {Taxa("pDif", t.pdif), Valor("vDif", {t.vdif})}},
            {t.reducao, {Taxa("pRedAliq", t.pred), Taxa("pAliqEfet", t.pefet)}}};
}

QList<GrupoIBSCBS> TabelaIBSCBS() {
    QList<GrupoIBSCBS> t;
    t << GrupoIBSCBS{"IBSCBS",
                     {{.elemento = "CST", .forma = F::Codigo, .codigo = &I::IBSCBS_CST, .digitos = 3},
                      {.elemento = "cClassTrib", .forma = F::Codigo, .codigo = &I::IBSCBS_CCLASSTRIB, .digitos = 6},
                      Grupo("gIBSCBS", Q::Tributacao)}};
    t << GrupoIBSCBS{"IBSCBS/gIBSCBS",
                     {Valor("vBC", {&I::IBSCBS_VBC}), Grupo("gIBSUF"), Grupo("gIBSMun"),
                      Valor("vIBS", {&I::IBSUF_VALOR, &I::IBSMUN_VALOR}), Grupo("gCBS")}};
    t += TributoIBSCBS({"IBSCBS/gIBSCBS/gIBSUF", "IBSCBS/gIBSCBS/gIBSUF/gDif", "IBSCBS/gIBSCBS/gIBSUF/gRed", "pIBSUF",
                        "vIBSUF", &I::IBSUF_PALIQ, &I::IBSUF_PDIF, &I::IBSUF_VDIF, &I::IBSUF_PREDALIQ,
                        &I::IBSUF_PALIQEFET, &I::IBSUF_VALOR});
    t += TributoIBSCBS({"IBSCBS/gIBSCBS/gIBSMun", "IBSCBS/gIBSCBS/gIBSMun/gDif", "IBSCBS/gIBSCBS/gIBSMun/gRed",
                        "pIBSMun", "vIBSMun", &I::IBSMUN_PALIQ, &I::IBSMUN_PDIF, &I::IBSMUN_VDIF,
                        &I::IBSMUN_PREDALIQ, &I::IBSMUN_PALIQEFET, &I::IBSMUN_VALOR});
    t += TributoIBSCBS({"IBSCBS/gIBSCBS/gCBS", "IBSCBS/gIBSCBS/gCBS/gDif", "IBSCBS/gIBSCBS/gCBS/gRed", "pCBS", "vCBS",
                        &I::CBS_PALIQ, &I::CBS_PDIF, &I::CBS_VDIF, &I::CBS_PREDALIQ, &I::CBS_PALIQEFET,
                        &I::CBS_VALOR});
    return t;
}

// The totals: each the sum of the items' values that carry gIBSCBS, the deferred values (vDif) too;
// returns and presumed credits are zero, none being carried.
QList<GrupoIBSCBS> TabelaIBSCBSTot() {
    const MembroIBSCBS devolucao = Valor("vDevTrib", {});
    return {{"IBSCBSTot", {Valor("vBCIBSCBS", {&I::IBSCBS_VBC}), Grupo("gIBS"), Grupo("gCBS")}},
            {"IBSCBSTot/gIBS",
             {Grupo("gIBSUF"), Grupo("gIBSMun"), Valor("vIBS", {&I::IBSUF_VALOR, &I::IBSMUN_VALOR}),
              Valor("vCredPres", {}), Valor("vCredPresCondSus", {})}},
            {"IBSCBSTot/gIBS/gIBSUF", {Valor("vDif", {&I::IBSUF_VDIF}), devolucao, Valor("vIBSUF", {&I::IBSUF_VALOR})}},
            {"IBSCBSTot/gIBS/gIBSMun",
             {Valor("vDif", {&I::IBSMUN_VDIF}), devolucao, Valor("vIBSMun", {&I::IBSMUN_VALOR})}},
            {"IBSCBSTot/gCBS",
             {Valor("vDif", {&I::CBS_VDIF}), devolucao, Valor("vCBS", {&I::CBS_VALOR}), Valor("vCredPres", {}),
              Valor("vCredPresCondSus", {})}}};
}

}  // namespace

const QList<GrupoIBSCBS> &GruposIBSCBS() {
    static const QList<GrupoIBSCBS> kTabela = TabelaIBSCBS();
    return kTabela;
}

const QList<GrupoIBSCBS> &GruposIBSCBSTot() {
    static const QList<GrupoIBSCBS> kTabela = TabelaIBSCBSTot();
    return kTabela;
}

const GrupoIBSCBS *GrupoIBSCBSDoCaminho(const QString &caminho) {
    for (const QList<GrupoIBSCBS> *tabela : {&GruposIBSCBS(), &GruposIBSCBSTot()}) {
        for (const GrupoIBSCBS &g : *tabela) {
            if (caminho == QLatin1String(g.caminho)) return &g;
        }
    }
    return nullptr;
}

MembroGrupo::Coluna ColunaDoMembro(const MembroIBSCBS &membro) {
    return membro.parcelas.size() == 1 ? membro.parcelas.first() : nullptr;
}

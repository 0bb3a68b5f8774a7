#include "ui/items_page.h"

#include "common/layout_version.h"
#include "common/user_questions.h"
#include "engine/configuration.h"
#include "engine/database/list_queries.h"
#include "engine/database/pedido_records.h"
#include "engine/database/produto_records.h"
#include "engine/database/sql_statement.h"
#include "engine/generation/generation_stages.h"
#include "engine/invoice/bases_propostas.h"
#include "engine/invoice/campos_icms.h"
#include "engine/invoice/ibscbs_item.h"
#include "engine/invoice/totais_ibscbs.h"
#include "engine/invoice/item_field_rules.h"
#include "engine/invoice/propostas_pedido.h"
#include "engine/invoice/rastro_medicamento.h"
#include "engine/invoice/tax_situations.h"
#include "ui/currency_edit.h"
#include "ui/field_behaviours.h"
#include "ui/lookup_combo_box.h"
#include "ui/notices.h"
#include "ui/order_list.h"
#include "ui/page_frame.h"
#include "ui/search_family.h"
#include "ui/titled_columns.h"
#include "ui_invoice_issuer_page.h"
#include "ui_items_page.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");
// The issuer's regime (CRT) of "Regime Normal", CRT 3, in the list sComboBox6.
constexpr int kRegimeNormal = 3;
// Where a row keeps the freight share its values were proposed with.
constexpr int kFreteDaLinha = Qt::UserRole + 1;
const QString kPesquisaNaoFeita = QStringLiteral("A pesquisa não pôde ser feita");

const char *const kTitulos[ItemsPage::ColumnCount] = {"Referência",
                                                      "Produto",
                                                      "CFOP",
                                                      "EAN",
                                                      "NCM",
                                                      "Unidade",
                                                      "Quantidade",
                                                      "Valor Uni. (R$)",
                                                      "Valor Unit. Com.",
                                                      "Valor Total (R$)",
                                                      "Base ICMS",
                                                      "ICMS (%)",
                                                      "ICMS (R$)",
                                                      "Base IPI",
                                                      "IPI (%)",
                                                      "IPI (R$)",
                                                      "Base PIS",
                                                      "PIS (%)",
                                                      "PIS (R$)",
                                                      "Base COFINS",
                                                      "COFINS (%)",
                                                      "COFINS (R$)",
                                                      "Desc. (%)",
                                                      "Desc. (R$)",
                                                      "Vlr Tot Trib",
                                                      "Cod_Produto",
                                                      "SitTribICMS",
                                                      "SitTribIPI",
                                                      "SitTribPIS",
                                                      "SitTribCOFINS",
                                                      "Origem",
                                                      "SitEnquad",
                                                      "Modalidade",
                                                      "Base II",
                                                      "Valor II",
                                                      "Despesa Adu.",
                                                      "Valor IOF",
                                                      "ClEnq",
                                                      "Modalidade BC ICMSST",
                                                      "Redução ICMSST",
                                                      "Margem ICMSST",
                                                      "Base ICMSST",
                                                      "ICMSST (%)",
                                                      "ICMSST (R$)",
                                                      "Valor Outros"};

const int kLarguras[ItemsPage::ColumnCount] = {80, 200, 80, 100, 100, 60, 70, 80, 80, 90, 80, 80, 80, 80, 80,
                                               80, 80,  80, 80,  80,  80, 80, 80, 80, 50, 50, 50, 50, 50, 50,
                                               0,  0,   50, 80,  80,  80, 80, 0,  50, 80, 80, 80, 80, 80, 80};

// Editor fields and the item columns they show. Where a column is stored twice (commercial and
// taxable unit), a change in the editor goes into both.
using Form = Ui::ItemsPage;
struct TextoCampo {
    QLineEdit *Form::*campo;
    QString ItemPedido::*coluna;
    QString ItemPedido::*copia;
};
const TextoCampo kTextos[] = {
    {&Form::sEdit22, &ItemPedido::REF_PRODUTOS, nullptr}, {&Form::sEdit31, &ItemPedido::PRODUTO, nullptr},
    {&Form::sEdit70, &ItemPedido::CFOP, nullptr},         {&Form::sEdit34, &ItemPedido::CEAN, &ItemPedido::CEANTRIB},
    {&Form::sEdit33, &ItemPedido::NCM, nullptr},          {&Form::sEdit30, &ItemPedido::APR_UND, &ItemPedido::UN_TRIB},
    {&Form::sEdit6, &ItemPedido::COD_ENQ_IPI, nullptr},   {&Form::sEdit120, &ItemPedido::CLASSE_ENQ_IPI, nullptr},
    {&Form::cBenef, &ItemPedido::CBENEF, nullptr},        {&Form::CEST, &ItemPedido::CEST, nullptr},
    {&Form::CodANVISA, &ItemPedido::COD_ANVISA, nullptr}, {&Form::MotivoIsencaoANVISA, &ItemPedido::MOTIVO_ISENCAO_ANVISA, nullptr},
};

struct ValorCampo {
    CurrencyEdit *Form::*campo;
    std::optional<Decimal> ItemPedido::*coluna;
    std::optional<Decimal> ItemPedido::*copia;
};
const ValorCampo kValores[] = {
    {&Form::Quantidade, &ItemPedido::QUANTIDADE, &ItemPedido::QTD_TRIB},
    {&Form::Valor_Produto, &ItemPedido::PRC_VENDA, &ItemPedido::VALOR_UNTRIB},
    {&Form::Valor_unit_com, &ItemPedido::VALOR_UNIT_COM, nullptr},
    {&Form::Subtotal, &ItemPedido::SUBTOTAL, nullptr},
    {&Form::Base_ICMS, &ItemPedido::BASE_ICMS, nullptr},
    {&Form::Aliquota_ICMS, &ItemPedido::ALIQUOTA_ICMS, nullptr},
    {&Form::Valor_ICMS, &ItemPedido::VALOR_ICMS, nullptr},
    {&Form::Base_IPI, &ItemPedido::BASE_IPI, nullptr},
    {&Form::Aliquota_IPI, &ItemPedido::ALIQUOTA_IPI, nullptr},
    {&Form::Valor_IPI, &ItemPedido::VALOR_IPI, nullptr},
    {&Form::Base_PIS, &ItemPedido::VALOR_BC_PIS, nullptr},
    {&Form::Aliquota_PIS, &ItemPedido::ALIQ_PIS, nullptr},
    {&Form::Valor_PIS, &ItemPedido::VALOR_PIS, nullptr},
    {&Form::Base_COFINS, &ItemPedido::VALOR_BC_COFINS, nullptr},
    {&Form::Aliquota_COFINS, &ItemPedido::ALIQ_COFINS, nullptr},
    {&Form::Valor_COFINS, &ItemPedido::VALOR_COFINS, nullptr},
    {&Form::Perc_Desc, &ItemPedido::PERC_DESCONTO, nullptr},
    {&Form::Valor_Desc, &ItemPedido::VALOR_DESCONTO, nullptr},
    {&Form::Valor_TotTrib, &ItemPedido::VTOTTRIB, nullptr},
    {&Form::sCurrencyEdit35, &ItemPedido::BASE_II, nullptr},
    {&Form::sCurrencyEdit34, &ItemPedido::VALOR_II, nullptr},
    {&Form::sCurrencyEdit32, &ItemPedido::VALOR_DESP_ADU, nullptr},
    {&Form::sCurrencyEdit33, &ItemPedido::VALOR_IOF, nullptr},
    {&Form::Valor_Outros, &ItemPedido::VALOR_OUTROS, nullptr},
    {&Form::Perc_RedBC, &ItemPedido::PERC_REDBC, nullptr},
    {&Form::Valor_ICMS_Deson, &ItemPedido::VALOR_ICMS_DESON, nullptr},
    {&Form::Perc_Dif, &ItemPedido::PERC_DIF, nullptr},
    {&Form::Valor_ICMS_Op, &ItemPedido::VALOR_ICMS_OP, nullptr},
    {&Form::Valor_ICMS_Dif, &ItemPedido::VALOR_ICMS_DIF, nullptr},
    {&Form::Base_ST_Ret, &ItemPedido::VALOR_BCST_RET, nullptr},
    {&Form::Perc_ST_Ret, &ItemPedido::PERC_ST_RET, nullptr},
    {&Form::Valor_ICMS_Substituto, &ItemPedido::VALOR_ICMS_SUBSTITUTO, nullptr},
    {&Form::Valor_ICMSST_Ret, &ItemPedido::VALOR_ICMSST_RET, nullptr},
    {&Form::Pauta_ST, &ItemPedido::PAUTA_ST, nullptr},
    {&Form::Base_FCP, &ItemPedido::BASE_FCP, nullptr},
    {&Form::Perc_FCP, &ItemPedido::PERC_FCP, nullptr},
    {&Form::Valor_FCP, &ItemPedido::VALOR_FCP, nullptr},
    {&Form::Base_FCPST, &ItemPedido::BASE_FCPST, nullptr},
    {&Form::Perc_FCPST, &ItemPedido::PERC_FCPST, nullptr},
    {&Form::Valor_FCPST, &ItemPedido::VALOR_FCPST, nullptr},
    {&Form::Base_FCPST_Ret, &ItemPedido::BASE_FCPST_RET, nullptr},
    {&Form::Perc_FCPST_Ret, &ItemPedido::PERC_FCPST_RET, nullptr},
    {&Form::Valor_FCPST_Ret, &ItemPedido::VALOR_FCPST_RET, nullptr},
    {&Form::Qtd_BC_PIS, &ItemPedido::QTD_BC_PIS, nullptr},
    {&Form::Valor_Aliq_PIS, &ItemPedido::VALOR_ALIQ_PIS, nullptr},
    {&Form::Qtd_BC_COFINS, &ItemPedido::QTD_BC_COFINS, nullptr},
    {&Form::Valor_Aliq_COFINS, &ItemPedido::VALOR_ALIQ_COFINS, nullptr},
    {&Form::Base_ICMS_UFDest, &ItemPedido::BASE_ICMS_UFDEST, nullptr},
    {&Form::Perc_ICMS_UFDest, &ItemPedido::PERC_ICMS_UFDEST, nullptr},
    {&Form::Perc_ICMS_Inter, &ItemPedido::PERC_ICMS_INTER, nullptr},
    {&Form::Perc_FCP_UFDest, &ItemPedido::PERC_FCP_UFDEST, nullptr},
    {&Form::Valor_ICMS_UFDest, &ItemPedido::VALOR_ICMS_UFDEST, nullptr},
    {&Form::Valor_ICMS_UFRemet, &ItemPedido::VALOR_ICMS_UFREMET, nullptr},
    {&Form::Valor_FCP_UFDest, &ItemPedido::VALOR_FCP_UFDEST, nullptr},
    {&Form::Perc_CredSN, &ItemPedido::ICMSSN_PCREDSN, nullptr},
    {&Form::Valor_CredSN, &ItemPedido::ICMSSN_VCREDICMSSN, nullptr},
};

// The editor's field of each ICMS field a situation may hold. The item's own ICMS is disabled where
// the situation has none (a 202 item keeps its ST values there); every other field is hidden.
struct CampoDaSituacao {
    CampoICMS campo;
    CurrencyEdit *Form::*widget;  // nullptr: the relief's reason, Mot_Des_ICMS
};
const CampoDaSituacao kCamposICMS[] = {
    {CampoICMS::ReducaoBC, &Form::Perc_RedBC},
    {CampoICMS::ValorDesonerado, &Form::Valor_ICMS_Deson},
    {CampoICMS::MotivoDesoneracao, nullptr},
    {CampoICMS::ValorOperacao, &Form::Valor_ICMS_Op},
    {CampoICMS::Diferimento, &Form::Perc_Dif},
    {CampoICMS::ValorDiferido, &Form::Valor_ICMS_Dif},
    {CampoICMS::BaseSTRetido, &Form::Base_ST_Ret},
    {CampoICMS::AliquotaSTRetido, &Form::Perc_ST_Ret},
    {CampoICMS::ICMSSubstituto, &Form::Valor_ICMS_Substituto},
    {CampoICMS::ICMSSTRetido, &Form::Valor_ICMSST_Ret},
    {CampoICMS::BaseFCP, &Form::Base_FCP},
    {CampoICMS::AliquotaFCP, &Form::Perc_FCP},
    {CampoICMS::ValorFCP, &Form::Valor_FCP},
    {CampoICMS::BaseFCPST, &Form::Base_FCPST},
    {CampoICMS::AliquotaFCPST, &Form::Perc_FCPST},
    {CampoICMS::ValorFCPST, &Form::Valor_FCPST},
    {CampoICMS::BaseFCPSTRetido, &Form::Base_FCPST_Ret},
    {CampoICMS::AliquotaFCPSTRetido, &Form::Perc_FCPST_Ret},
    {CampoICMS::ValorFCPSTRetido, &Form::Valor_FCPST_Ret},
    // The Simples credit sits in the relief's cells: no situation holds both.
    {CampoICMS::AliquotaCreditoSN, &Form::Perc_CredSN},
    {CampoICMS::ValorCreditoSN, &Form::Valor_CredSN},
};

// The caption of a field on the page.
QLabel *Rotulo(const QWidget *page, const QWidget *field) {
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->buddy() == field) return label;
    }
    return nullptr;
}

// Shows or hides a field with its caption.
void Mostrar(const QWidget *page, QWidget *field, bool shown) {
    field->setVisible(shown);
    if (QLabel *caption = Rotulo(page, field)) caption->setVisible(shown);
}

// The editor's field of each proposal, and for a value the base it is worked out from: a base the
// clerk typed and kept leaves its values to the editor's arithmetic over that base.
using Proposta = std::optional<Decimal> BasesPropostas::*;
struct CampoProposto {
    Proposta proposta;
    CurrencyEdit *Form::*campo;
    CurrencyEdit *Form::*base;
};
const CampoProposto kPropostas[] = {
    {&BasesPropostas::baseICMS, &Form::Base_ICMS, nullptr},
    {&BasesPropostas::baseST, &Form::Base_ICMSST, nullptr},
    {&BasesPropostas::baseFCP, &Form::Base_FCP, nullptr},
    {&BasesPropostas::baseFCPST, &Form::Base_FCPST, nullptr},
    {&BasesPropostas::baseIPI, &Form::Base_IPI, nullptr},
    {&BasesPropostas::basePIS, &Form::Base_PIS, nullptr},
    {&BasesPropostas::quantidadePIS, &Form::Qtd_BC_PIS, nullptr},
    {&BasesPropostas::baseCOFINS, &Form::Base_COFINS, nullptr},
    {&BasesPropostas::quantidadeCOFINS, &Form::Qtd_BC_COFINS, nullptr},
    {&BasesPropostas::baseUFDestino, &Form::Base_ICMS_UFDest, nullptr},
    {&BasesPropostas::valorICMS, &Form::Valor_ICMS, &Form::Base_ICMS},
    {&BasesPropostas::valorICMSOperacao, &Form::Valor_ICMS_Op, &Form::Base_ICMS},
    {&BasesPropostas::valorICMSDiferido, &Form::Valor_ICMS_Dif, &Form::Base_ICMS},
    {&BasesPropostas::valorST, &Form::Valor_ICMSST, &Form::Base_ICMSST},
    {&BasesPropostas::valorFCP, &Form::Valor_FCP, &Form::Base_FCP},
    {&BasesPropostas::valorFCPST, &Form::Valor_FCPST, &Form::Base_FCPST},
    {&BasesPropostas::valorIPI, &Form::Valor_IPI, &Form::Base_IPI},
    {&BasesPropostas::valorPIS, &Form::Valor_PIS, &Form::Base_PIS},
    {&BasesPropostas::valorCOFINS, &Form::Valor_COFINS, &Form::Base_COFINS},
    {&BasesPropostas::valorUFDestino, &Form::Valor_ICMS_UFDest, &Form::Base_ICMS_UFDest},
    {&BasesPropostas::valorFCPUFDestino, &Form::Valor_FCP_UFDest, &Form::Base_ICMS_UFDest},
    {&BasesPropostas::valorUFRemetente, &Form::Valor_ICMS_UFRemet, &Form::Base_ICMS_UFDest},
    {&BasesPropostas::valorCreditoSN, &Form::Valor_CredSN, nullptr},
    {&BasesPropostas::baseIBSCBS, &Form::IBSCBS_VBC, nullptr},
    {&BasesPropostas::aliquotaIBSUF, &Form::IBSUF_PALIQ, nullptr},
    {&BasesPropostas::reducaoIBSUF, &Form::IBSUF_PREDALIQ, nullptr},
    {&BasesPropostas::efetivaIBSUF, &Form::IBSUF_PALIQEFET, nullptr},
    {&BasesPropostas::valorIBSUF, &Form::IBSUF_VALOR, nullptr},
    {&BasesPropostas::aliquotaIBSMun, &Form::IBSMUN_PALIQ, nullptr},
    {&BasesPropostas::reducaoIBSMun, &Form::IBSMUN_PREDALIQ, nullptr},
    {&BasesPropostas::efetivaIBSMun, &Form::IBSMUN_PALIQEFET, nullptr},
    {&BasesPropostas::valorIBSMun, &Form::IBSMUN_VALOR, nullptr},
    {&BasesPropostas::valorIBS, &Form::IBSCBS_VIBS, nullptr},
    {&BasesPropostas::aliquotaCBS, &Form::CBS_PALIQ, nullptr},
    {&BasesPropostas::reducaoCBS, &Form::CBS_PREDALIQ, nullptr},
    {&BasesPropostas::efetivaCBS, &Form::CBS_PALIQEFET, nullptr},
    {&BasesPropostas::valorCBS, &Form::CBS_VALOR, nullptr},
    {&BasesPropostas::diferidoIBSUF, &Form::IBSUF_VDIF, nullptr},
    {&BasesPropostas::diferidoIBSMun, &Form::IBSMUN_VDIF, nullptr},
    {&BasesPropostas::diferidoCBS, &Form::CBS_VDIF, nullptr},
};

// The "IBS/CBS" tab's amounts and the item columns they keep (vIBS keeps none: it is the two IBS
// values together). gRed's fields are kept only where the situation reduces the rates, gDif's only
// where it defers, and none where the situation does not tax.
enum class GrupoDoCampo { gIBSCBS, gRed, gDif };
struct CampoIBSCBS {
    CurrencyEdit *Form::*campo;
    std::optional<Decimal> ItemPedido::*coluna;
    GrupoDoCampo grupo;
};
const CampoIBSCBS kCamposIBSCBS[] = {
    {&Form::IBSCBS_VBC, &ItemPedido::IBSCBS_VBC, GrupoDoCampo::gIBSCBS},
    {&Form::IBSUF_PALIQ, &ItemPedido::IBSUF_PALIQ, GrupoDoCampo::gIBSCBS},
    {&Form::IBSUF_PREDALIQ, &ItemPedido::IBSUF_PREDALIQ, GrupoDoCampo::gRed},
    {&Form::IBSUF_PALIQEFET, &ItemPedido::IBSUF_PALIQEFET, GrupoDoCampo::gRed},
    {&Form::IBSUF_VALOR, &ItemPedido::IBSUF_VALOR, GrupoDoCampo::gIBSCBS},
    {&Form::IBSMUN_PALIQ, &ItemPedido::IBSMUN_PALIQ, GrupoDoCampo::gIBSCBS},
    {&Form::IBSMUN_PREDALIQ, &ItemPedido::IBSMUN_PREDALIQ, GrupoDoCampo::gRed},
    {&Form::IBSMUN_PALIQEFET, &ItemPedido::IBSMUN_PALIQEFET, GrupoDoCampo::gRed},
    {&Form::IBSMUN_VALOR, &ItemPedido::IBSMUN_VALOR, GrupoDoCampo::gIBSCBS},
    {&Form::IBSCBS_VIBS, nullptr, GrupoDoCampo::gIBSCBS},
    {&Form::CBS_PALIQ, &ItemPedido::CBS_PALIQ, GrupoDoCampo::gIBSCBS},
    {&Form::CBS_PREDALIQ, &ItemPedido::CBS_PREDALIQ, GrupoDoCampo::gRed},
    {&Form::CBS_PALIQEFET, &ItemPedido::CBS_PALIQEFET, GrupoDoCampo::gRed},
    {&Form::CBS_VALOR, &ItemPedido::CBS_VALOR, GrupoDoCampo::gIBSCBS},
    {&Form::IBSUF_PDIF, &ItemPedido::IBSUF_PDIF, GrupoDoCampo::gDif},
    {&Form::IBSUF_VDIF, &ItemPedido::IBSUF_VDIF, GrupoDoCampo::gDif},
    {&Form::IBSMUN_PDIF, &ItemPedido::IBSMUN_PDIF, GrupoDoCampo::gDif},
    {&Form::IBSMUN_VDIF, &ItemPedido::IBSMUN_VDIF, GrupoDoCampo::gDif},
    {&Form::CBS_PDIF, &ItemPedido::CBS_PDIF, GrupoDoCampo::gDif},
    {&Form::CBS_VDIF, &ItemPedido::CBS_VDIF, GrupoDoCampo::gDif},
};

// Whether the item of `tributacao` carries the field's group.
bool TemOCampo(const CampoIBSCBS &c, const TributacaoIBSCBS &tributacao) {
    switch (c.grupo) {
        case GrupoDoCampo::gIBSCBS:
            return tributacao.tributa;
        case GrupoDoCampo::gRed:
            return tributacao.tributa && tributacao.reducaoIBS.has_value();
        case GrupoDoCampo::gDif:
            return tributacao.tributa && tributacao.diferimento;
    }
    return false;
}

// The field of each tax's deferral percentage (pDif), which the clerk types.
const std::pair<TributoDiferido, CurrencyEdit *Form::*> kPercentuaisDiferimento[] = {
    {TributoDiferido::IBSUF, &Form::IBSUF_PDIF},
    {TributoDiferido::IBSMun, &Form::IBSMUN_PDIF},
    {TributoDiferido::CBS, &Form::CBS_PDIF},
};

// The fields whose change makes the editor propose the bases again: what the item's values, the
// rates and the base modes are worked out from.
QList<QWidget *> CamposDasPropostas(const Form &ui) {
    return {ui.Quantidade,       ui.Valor_Produto,    ui.Perc_Desc,      ui.Valor_Desc,      ui.Valor_Outros,
            ui.Aliquota_ICMS,    ui.Perc_RedBC,       ui.Perc_Dif,       ui.sCurrencyEdit36, ui.sCurrencyEdit37,
            ui.Aliquota_ICMSST,  ui.Pauta_ST,         ui.Perc_FCP,       ui.Perc_FCPST,      ui.Aliquota_IPI,
            ui.Aliquota_PIS,     ui.Valor_Aliq_PIS,   ui.Aliquota_COFINS, ui.Valor_Aliq_COFINS, ui.Perc_ICMS_UFDest,
            ui.Perc_ICMS_Inter,  ui.Perc_FCP_UFDest,  ui.Perc_CredSN,     ui.IBSCBS_VBC,      ui.IBSUF_PALIQ,
            ui.IBSUF_PREDALIQ,   ui.IBSMUN_PALIQ,     ui.IBSMUN_PREDALIQ, ui.CBS_PALIQ,       ui.CBS_PREDALIQ,
            ui.IBSUF_PDIF,       ui.IBSMUN_PDIF,      ui.CBS_PDIF};
}

struct SituacaoCampo {
    LookupComboBox *Form::*campo;
    QString ItemPedido::*coluna;
};
const SituacaoCampo kSituacoes[] = {{&Form::sDBLookupComboBox14, &ItemPedido::S_TRIB},
                                    {&Form::sDBLookupComboBox15, &ItemPedido::CST_IPI},
                                    {&Form::sDBLookupComboBox16, &ItemPedido::CST_PIS},
                                    {&Form::sDBLookupComboBox17, &ItemPedido::CST_COFINS}};

// The PIS and COFINS fields, each with the situation that decides whether its group holds it and
// the column it keeps.
struct CampoDaContribuicao {
    LookupComboBox *Form::*situacao;
    QString ItemPedido::*cst;
    bool CamposContribuicao::*grupo;
    CurrencyEdit *Form::*campo;
    std::optional<Decimal> ItemPedido::*coluna;
};
const CampoDaContribuicao kCamposContribuicao[] = {
    {&Form::sDBLookupComboBox16, &ItemPedido::CST_PIS, &CamposContribuicao::aliquota, &Form::Base_PIS,
     &ItemPedido::VALOR_BC_PIS},
    {&Form::sDBLookupComboBox16, &ItemPedido::CST_PIS, &CamposContribuicao::aliquota, &Form::Aliquota_PIS,
     &ItemPedido::ALIQ_PIS},
    {&Form::sDBLookupComboBox16, &ItemPedido::CST_PIS, &CamposContribuicao::valor, &Form::Valor_PIS,
     &ItemPedido::VALOR_PIS},
    {&Form::sDBLookupComboBox16, &ItemPedido::CST_PIS, &CamposContribuicao::quantidade, &Form::Qtd_BC_PIS,
     &ItemPedido::QTD_BC_PIS},
    {&Form::sDBLookupComboBox16, &ItemPedido::CST_PIS, &CamposContribuicao::quantidade, &Form::Valor_Aliq_PIS,
     &ItemPedido::VALOR_ALIQ_PIS},
    {&Form::sDBLookupComboBox17, &ItemPedido::CST_COFINS, &CamposContribuicao::aliquota, &Form::Base_COFINS,
     &ItemPedido::VALOR_BC_COFINS},
    {&Form::sDBLookupComboBox17, &ItemPedido::CST_COFINS, &CamposContribuicao::aliquota, &Form::Aliquota_COFINS,
     &ItemPedido::ALIQ_COFINS},
    {&Form::sDBLookupComboBox17, &ItemPedido::CST_COFINS, &CamposContribuicao::valor, &Form::Valor_COFINS,
     &ItemPedido::VALOR_COFINS},
    {&Form::sDBLookupComboBox17, &ItemPedido::CST_COFINS, &CamposContribuicao::quantidade, &Form::Qtd_BC_COFINS,
     &ItemPedido::QTD_BC_COFINS},
    {&Form::sDBLookupComboBox17, &ItemPedido::CST_COFINS, &CamposContribuicao::quantidade, &Form::Valor_Aliq_COFINS,
     &ItemPedido::VALOR_ALIQ_COFINS},
};

// The "ICMS ST" group's values beside its modality sComboBox24.
CurrencyEdit *Form::*const kValoresST[] = {&Form::sCurrencyEdit36, &Form::sCurrencyEdit37, &Form::Base_ICMSST,
                                           &Form::Aliquota_ICMSST, &Form::Valor_ICMSST};
// The editor's list choices: origin, ICMS base mode, ST base mode.
QComboBox *Form::*const kEscolhas[] = {&Form::sComboBox5, &Form::sComboBox19, &Form::sComboBox24};

// The "ICMS ST" group: its modality and values.
QList<QWidget *> GrupoST(const Form &ui) {
    QList<QWidget *> grupo{ui.sComboBox24};
    for (CurrencyEdit *Form::*valor : kValoresST) grupo << ui.*valor;
    return grupo;
}
// Fields that wait for a product (picked, or a row taken back).
QList<QWidget *> CamposProduto(const Form &ui) {
    return {ui.sEdit34,       ui.sEdit33,    ui.sEdit30,   ui.Quantidade,
            ui.Valor_Produto, ui.Valor_Desc, ui.Perc_Desc, ui.Valor_TotTrib};
}

QString Valor(const std::optional<Decimal> &v, int decimals = 2) {
    return v ? CurrencyEdit::format(*v, decimals) : QString();
}
QString Inteiro(const std::optional<int> &v) { return v ? QString::number(*v) : QString(); }

void Marcar(QLabel *label, MarcaRotulo marca) {
    if (!label || marca == MarcaRotulo::Manter) return;
    if (marca == MarcaRotulo::Digitado) {
        // A label marked red keeps its mark until the required field is filled.
        if (label->palette().color(QPalette::WindowText) == QColor(Qt::red)) return;
        PageFrame::CamposPreenchidos(label);
        return;
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(false);
    label->setFont(font);
}

// The editor's field of each value that the arithmetic and the item's rules name.
QList<std::pair<QWidget *, CampoItem>> CamposDoEditor(const Ui::ItemsPage &ui) {
    return {
        {ui.Quantidade, CampoItem::Quantidade},     {ui.Valor_Produto, CampoItem::Valor_Produto},
        {ui.Perc_Desc, CampoItem::Perc_Desc},       {ui.Valor_Desc, CampoItem::Valor_Desc},
        {ui.Valor_ICMS, CampoItem::Valor_ICMS},     {ui.Aliquota_ICMS, CampoItem::Aliquota_ICMS},
        {ui.Valor_PIS, CampoItem::Valor_PIS},       {ui.Aliquota_PIS, CampoItem::Aliquota_PIS},
        {ui.Valor_COFINS, CampoItem::Valor_COFINS}, {ui.Aliquota_COFINS, CampoItem::Aliquota_COFINS},
    };
}

}  // namespace

ItemsPage::ItemsPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::ItemsPage>()) {
    ui_->setupUi(this);
    // The unit price keeps the decimals typed or imported, up to the layout's ten.
    ui_->Valor_Produto->setPrecoUnitario(true);
    criarCamposDaTabela();
}

void ItemsPage::criarCamposDaTabela() {
    const QList<MembroGrupo> membros = MembrosDoEditor();
    if (membros.isEmpty()) return;
    auto *grupo = new QGroupBox(ui_->tabICMS);
    grupo->setObjectName(QStringLiteral("grpCamposDaTabela"));
    auto *grade = new QGridLayout(grupo);
    constexpr int kPorLinha = 4;
    for (qsizetype n = 0; n < membros.size(); ++n) {
        const MembroGrupo &m = membros[n];
        auto *campo = new CurrencyEdit(grupo);
        campo->setObjectName(QLatin1String(m.elemento));
        auto *rotulo = new QLabel(QString::fromUtf8(m.rotulo ? m.rotulo : m.elemento), grupo);
        rotulo->setObjectName(QStringLiteral("lbl") + QLatin1String(m.elemento));
        rotulo->setBuddy(campo);
        const int linha = int(n / kPorLinha) * 2, coluna = int(n % kPorLinha);
        grade->addWidget(rotulo, linha, coluna);
        grade->addWidget(campo, linha + 1, coluna);
        camposDaTabela_.append({m, campo});
    }
    ui_->layout_tabICMS->addWidget(grupo);
}

ItemsPage::~ItemsPage() = default;

void ItemsPage::attach(PageFrame &frame, OrderList &orders, Ui::InvoiceIssuerPage &issuerForm, QTabWidget &innerPages) {
    form_ = &frame;
    page_ = &orders;
    issuerForm_ = &issuerForm;
    innerPages_ = &innerPages;
    lerConfiguracao();
    addFieldBehaviours(frame.fieldBehaviours());
    qRegisterMetaType<ItemPedido>();
    form_->registerList(qryCFOP, ListaCFOP());
    form_->registerList(qrySit_Trib_ICMS, ListaSituacoesTributarias(Tributo::ICMS));
    form_->registerList(qrySit_Trib_IPI, ListaSituacoesTributarias(Tributo::IPI));
    form_->registerList(qrySIT_Trib_COFINS, ListaSituacoesTributarias(Tributo::COFINS));
    form_->registerList(qrySit_Trib_PIS, ListaSituacoesTributarias(Tributo::PIS));
    setUpList();
    setUpEditor();
    setUpSearches();
    FieldBehaviours &behaviours = form_->fieldBehaviours();
    behaviours.Calcula_TotalItem = [this](QWidget *sender, bool changed) { Calcula_TotalItem(sender, changed); };
    behaviours.CalculodeImposto = [this] {
        CalculodeImposto();
        // The item in the editor takes its share of the new freight too.
        if (!mostrando_ && (itemPendente() || ItemEmEdicao)) proporBases();
    };
    behaviours.quantidadeDigitada = [this] { return ui_->Quantidade->value() > Decimal(); };
}

void ItemsPage::addFieldBehaviours(FieldBehaviours &behaviours) {
    using Behaviour = FieldBehaviours::Behaviour;
    using ItemTotal = FieldBehaviours::ItemTotal;
    Ui::ItemsPage *ui = ui_.get();
    behaviours.add({ui->Quantidade, ui->Valor_unit_com, ui->Valor_Produto, ui->Valor_Outros},
                   Behaviour::coloured().withItemTotal(ItemTotal::Always));
    const Behaviour whileQuantity = Behaviour::coloured().withItemTotal(ItemTotal::WhileQuantity);
    behaviours.add(
        {ui->Valor_Desc,      ui->Perc_Desc,    ui->Subtotal,        ui->Base_ICMS,       ui->Aliquota_ICMS,
         ui->Valor_ICMS,      ui->Base_ICMSST,  ui->Aliquota_ICMSST, ui->Valor_ICMSST,    ui->sCurrencyEdit36,
         ui->sCurrencyEdit37, ui->Base_PIS,     ui->Aliquota_PIS,    ui->Valor_PIS,       ui->Base_COFINS,
         ui->Aliquota_COFINS, ui->Valor_COFINS, ui->Valor_IPI,       ui->sCurrencyEdit32, ui->sCurrencyEdit33},
        whileQuantity);
    behaviours.add({ui->Perc_RedBC,     ui->Valor_ICMS_Deson, ui->Perc_Dif,          ui->Valor_ICMS_Op,
                    ui->Valor_ICMS_Dif, ui->Base_ST_Ret,      ui->Perc_ST_Ret,       ui->Valor_ICMS_Substituto,
                    ui->Valor_ICMSST_Ret, ui->Pauta_ST,       ui->Base_FCP,          ui->Perc_FCP,
                    ui->Valor_FCP,      ui->Base_FCPST,       ui->Perc_FCPST,        ui->Valor_FCPST,
                    ui->Base_FCPST_Ret, ui->Perc_FCPST_Ret,   ui->Valor_FCPST_Ret,   ui->Qtd_BC_PIS,
                    ui->Valor_Aliq_PIS, ui->Qtd_BC_COFINS,    ui->Valor_Aliq_COFINS, ui->Base_ICMS_UFDest,
                    ui->Perc_ICMS_UFDest, ui->Perc_ICMS_Inter, ui->Perc_FCP_UFDest, ui->Perc_CredSN,
                    ui->Valor_CredSN},
                   whileQuantity);
    for (const CampoIBSCBS &c : kCamposIBSCBS) {
        if (c.coluna) behaviours.add(ui->*c.campo, whileQuantity);
    }
    behaviours.add(ui->Aliquota_IPI, whileQuantity.withWindowColourOnChange());
    behaviours.add(ui->Base_IPI, Behaviour::coloured().withKeys());
    behaviours.add({ui->sComboBox19, ui->sComboBox24}, Behaviour::dropDown(250).withKeys());
    behaviours.add(ui->sComboBox5, Behaviour::dropDown(900).withKeys());
    behaviours.add(ui->sComboBox21, Behaviour::dropDown(200));
    behaviours.add(ui->sComboBox23, Behaviour::dropDown(250));
    behaviours.add(ui->sCurrencyEdit29, Behaviour::recomputingTaxes());
}

QTreeWidget *ItemsPage::lista() const { return ui_->sListView1; }

bool ItemsPage::editando() const { return form_->editing(); }

QString ItemsPage::titulo(int column) {
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(kTitulos[column]) : QString();
}

int ItemsPage::largura(int column) { return column >= 0 && column < ColumnCount ? kLarguras[column] : 0; }

// ---- the list ----

void ItemsPage::setUpList() {
    Ui::ItemsPage *ui = ui_.get();
    QTreeWidget *list = ui->sListView1;
    list->setColumnCount(ColumnCount);
    QStringList titles;
    for (int c = 0; c < ColumnCount; ++c) titles << titulo(c);
    list->setHeaderLabels(titles);
    list->header()->setStretchLastSection(false);
    for (int c = 0; c < ColumnCount; ++c) {
        list->setColumnHidden(c, largura(c) == 0);
        if (largura(c) > 0) list->setColumnWidth(c, largura(c));
    }
    list->installEventFilter(this);
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { sListView1DblClick(); });

    auto *e1 = new QAction(QStringLiteral("Excluir Item"), list);
    e1->setObjectName(QStringLiteral("E1"));
    connect(e1, &QAction::triggered, this, &ItemsPage::E1Click);
    popup_ = new QMenu(list);
    popup_->setObjectName(QStringLiteral("PopupMenuItens"));
    popup_->addAction(e1);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint &at) { popup_->popup(list->viewport()->mapToGlobal(at)); });
    connect(ui->sButton9, &QAbstractButton::clicked, this, &ItemsPage::sButton9Click);
}

QStringList ItemsPage::textos(const ItemPedido &i) {
    return {i.REF_PRODUTOS,
            i.PRODUTO,
            i.CFOP,
            i.CEAN,
            i.NCM,
            i.APR_UND,
            Valor(i.QUANTIDADE, 3),
            Valor(i.PRC_VENDA),
            Valor(i.VALOR_UNIT_COM),
            Valor(i.SUBTOTAL),
            Valor(i.BASE_ICMS),
            Valor(i.ALIQUOTA_ICMS),
            Valor(i.VALOR_ICMS),
            Valor(i.BASE_IPI),
            Valor(i.ALIQUOTA_IPI),
            Valor(i.VALOR_IPI),
            Valor(i.VALOR_BC_PIS),
            Valor(i.ALIQ_PIS),
            Valor(i.VALOR_PIS),
            Valor(i.VALOR_BC_COFINS),
            Valor(i.ALIQ_COFINS),
            Valor(i.VALOR_COFINS),
            Valor(i.PERC_DESCONTO),
            Valor(i.VALOR_DESCONTO),
            Valor(i.VTOTTRIB),
            Inteiro(i.COD_PRODUTOS),
            i.S_TRIB,
            i.CST_IPI,
            i.CST_PIS,
            i.CST_COFINS,
            Inteiro(i.ORIGEM_MERCADORIA),
            i.COD_ENQ_IPI,
            i.MODBC_ICMS,
            Valor(i.BASE_II),
            Valor(i.VALOR_II),
            Valor(i.VALOR_DESP_ADU),
            Valor(i.VALOR_IOF),
            i.CLASSE_ENQ_IPI,
            Inteiro(i.ICMSSN_MODBCST),
            Valor(i.ICMSSN_PREDBCST),
            Valor(i.ICMSSN_PMVAST),
            Valor(i.ICMSSN_VBCST),
            Valor(i.ICMSSN_PICMSST),
            Valor(i.ICMSSN_VICMSST),
            Valor(i.VALOR_OUTROS)};
}

void ItemsPage::inserirLinha(int position, const ItemPedido &item) {
    auto *row = new QTreeWidgetItem(textos(item));
    row->setData(0, Qt::UserRole, QVariant::fromValue(item));
    // The freight share the row's values were proposed with: none yet, as the row was either worked
    // out in the order as it stands (the editor's) or not proposed at all (stored, imported).
    for (int c = 0; c < ColumnCount; ++c) {
        const bool numero = (c >= 6 && c <= 24) || (c >= 33 && c <= 36) || c >= 39;
        if (numero) row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    lista()->insertTopLevelItem(position, row);
}

QList<std::optional<Decimal>> ItemsPage::fretesDasLinhas() const {
    QList<std::optional<Decimal>> fretes;
    QTreeWidget *list = lista();
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QVariant frete = list->topLevelItem(r)->data(0, kFreteDaLinha);
        fretes.append(frete.isValid() ? std::optional<Decimal>(frete.value<Decimal>()) : std::nullopt);
    }
    return fretes;
}

DestinoPropostas ItemsPage::destinoPropostas() const {
    const Pedido destino = page_->indicadoresDoDestino();
    return {.consumidorFinal = destino.INDFINAL.value_or(0) == 1,
            .partilhaDestino = PartilhaComDestino(destino),
            .contribuicaoSemICMS = contribuicaoSemICMS_};
}

void ItemsPage::proporPedido() {
    PedidoReproposto r = ProporNovamente(itens(), fretesDasLinhas(), frete(), destinoPropostas());
    if (!r.digitados.isEmpty() &&
        UserQuestions::current().askYesNo(
            QStringLiteral("Os itens ou o frete mudaram e estes valores foram digitados: %1. Deseja recalculá-los?")
                .arg(r.digitados.join(QStringLiteral(", "))),
            false, kAtencao)) {
        r = ProporNovamente(itens(), fretesDasLinhas(), frete(), destinoPropostas(), true);
    }
    QTreeWidget *list = lista();
    for (int linha = 0; linha < list->topLevelItemCount(); ++linha) {
        QTreeWidgetItem *row = list->topLevelItem(linha);
        const ItemPedido &item = r.itens[linha];
        const QStringList texto = textos(item);
        for (int c = 0; c < texto.size(); ++c) row->setText(c, texto[c]);
        row->setData(0, Qt::UserRole, QVariant::fromValue(item));
        row->setData(0, kFreteDaLinha, QVariant::fromValue(r.fretes[linha]));
    }
}

void ItemsPage::lerConfiguracao() {
    leiaute_ = LeiauteParaMostrar();
    contribuicaoSemICMS_ = CarregarConfiguracao(&Configuracoes::PISCOFINSSemICMS);
}

QList<ItemPedido> ItemsPage::itens() const {
    QList<ItemPedido> rows;
    QTreeWidget *list = lista();
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        rows.append(list->topLevelItem(r)->data(0, Qt::UserRole).value<ItemPedido>());
    }
    return rows;
}

bool ItemsPage::MostrarItensPedidos(QString *error) {
    // A row left in the editor belongs to what was shown before.
    ItemEmEdicao = false;
    original_.reset();
    if (ui_->sPageControl7->isTabVisible(ui_->sPageControl7->indexOf(ui_->sTabSheet20))) {
        editorReset();
    }
    lerConfiguracao();
    lista()->clear();
    QList<ItemPedido> rows;
    const int cod = page_->pedidoMostrado().COD_PEDIDOS;
    if (cod > 0 && !ranThrough<DatabaseError>([&] { ::MostrarItensPedidos(form_->dm(), cod, rows); }, error))
        return false;
    for (const ItemPedido &item : rows) inserirLinha(lista()->topLevelItemCount(), item);
    mostrarTotaisIBSCBS();
    return true;
}

bool ItemsPage::orderTotals(Pedido &pedido, QString *error) const {
    // The rows the save stores, with the freight and insurance the header stores.
    const TotaisNota t =
        ::CalculodeImposto(itens(), {pedido.VALOR_FRETE, pedido.VALOR_SEGURO, leiaute_});
    if (!t.error.isEmpty()) {
        if (error) *error = t.error;
        return false;
    }
    AplicarTotais(t, pedido);
    return true;
}

void ItemsPage::AdicionaItem_abrir(const ItemPedido &item) {
    // The document's values are its own: they are counted, not proposed again.
    inserirLinha(lista()->topLevelItemCount(), item);
    mostrarTotais(::CalculodeImposto(itens(), cabecalhoTotais()));
    mostrarTotaisIBSCBS();
}

bool ItemsPage::eventFilter(QObject *watched, QEvent *event) {
    Ui::ItemsPage *ui = ui_.get();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == ui->sEdit6 || watched == ui->sEdit120) return FieldBehaviours::moveFocusOnEnter(watched, event);
        if (watched == ui->sListView1) {
            sListView1KeyDown(key);
            return key == Qt::Key_Delete;
        }
        if (watched == ui->sEdit70) {
            // The CFOP keys move into its grid only while the grid is shown.
            const bool intoGrid =
                key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Return || key == Qt::Key_Enter;
            return intoGrid && !ui->sPanel21->isVisible();
        }
        if (auto *lookup = qobject_cast<LookupComboBox *>(watched)) {
            if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
                lookup->setKeyValue(QVariant());
                return true;
            }
            if (lookup == ui->sDBLookupComboBox14 &&
                (key == Qt::Key_F4 || key == Qt::Key_Space ||
                 (key == Qt::Key_Down && (static_cast<QKeyEvent *>(event)->modifiers() & Qt::AltModifier)))) {
                sDBLookupComboBox14DropDown();
            }
        }
        return false;
    }
    if (watched == ui->sDBLookupComboBox14 && event->type() == QEvent::MouseButtonPress) {
        sDBLookupComboBox14DropDown();
    } else if (watched == ui->sDBLookupComboBox15 && event->type() == QEvent::FocusOut) {
        sDBLookupComboBox15Exit();
    }
    return false;
}

void ItemsPage::sListView1KeyDown(int key) {
    QTreeWidget *list = lista();
    if (key == Qt::Key_Delete && list->topLevelItemCount() > 0 && list->currentItem()) {
        QTreeWidgetItem *row = list->currentItem();
        if (UserQuestions::current().askYesNo(
                QStringLiteral("Deseja Remover o Produto (Referência ") + row->text(0) + QStringLiteral(") ?"), false,
                kAtencao)) {
            delete row;
        }
    }
    Resumo();
}

void ItemsPage::E1Click() {
    QTreeWidget *list = lista();
    QTreeWidgetItem *row = list->currentItem();
    if (list->topLevelItemCount() > 0 && row) {
        // The stored row, and its import declarations with their additions, go with the order's
        // save; "Cancelar" shows the order again with them.
        if (UserQuestions::current().askYesNo(
                QStringLiteral("Deseja Remover o Produto (Referência ") + row->text(0) +
                    QStringLiteral(") ? Ao fazer isso todas as adições serão deletadas também."),
                false, kAtencao)) {
            delete row;
        }
    }
    Resumo();
}

void ItemsPage::sListView1DblClick() {
    QTreeWidget *list = lista();
    QTreeWidgetItem *row = list->currentItem();
    if (list->topLevelItemCount() == 0 || !row) return;
    if (!UserQuestions::current().askYesNo(QStringLiteral("Deseja alterar as informações deste item de (Referência ") +
                                               row->text(0) + QStringLiteral(") ?"),
                                           false, kAtencao)) {
        return;
    }
    const ItemPedido item = row->data(0, Qt::UserRole).value<ItemPedido>();
    SearchFamily &searches = form_->searches();
    Ui::ItemsPage *ui = ui_.get();
    const bool descricao = searches.isAttached(ui->sEdit31);
    const bool referencia = searches.isAttached(ui->sEdit22);
    for (const QLineEdit *field : {ui->sEdit22, ui->sEdit31, ui->sEdit70}) searches.setAttached(field, false);
    layoutEditor();
    mostrarNoEditor(item);
    form_->CodProdutoAtual = item.COD_PRODUTOS.value_or(0);
    original_ = item;
    mostrado_ = estadoDoEditor();
    delete row;
    ItemEmEdicao = true;
    Resumo();
    searches.setAttached(ui->sEdit31, descricao);
    searches.setAttached(ui->sEdit22, referencia);
    searches.setAttached(ui->sEdit70, true);
    setProductFieldsEnabled(true);
}

// ---- the editor ----

void ItemsPage::setUpEditor() {
    Ui::ItemsPage *ui = ui_.get();
    ui->sEdit70->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->sEdit70));
    // Enter and Esc move between the IPI's classification fields.
    for (QLineEdit *field : {ui->sEdit6, ui->sEdit120}) field->installEventFilter(this);
    ui->sDBLookupComboBox14->setLookup(&qrySit_Trib_ICMS, 1, 2);
    for (const auto &[codigo, descricao] : OpcoesDeduzDesonerado()) ui->IndDeduzDeson->addItem(descricao, codigo);
    ui->IndDeduzDeson->setCurrentIndex(ui->IndDeduzDeson->findData(kDeduzDesoneradoPadrao));
    ui->sDBLookupComboBox15->setLookup(&qrySit_Trib_IPI, 1, 2);
    ui->sDBLookupComboBox16->setLookup(&qrySit_Trib_PIS, 1, 2);
    ui->sDBLookupComboBox17->setLookup(&qrySIT_Trib_COFINS, 1, 2);
    for (LookupComboBox *lookup :
         {ui->sDBLookupComboBox14, ui->sDBLookupComboBox15, ui->sDBLookupComboBox16, ui->sDBLookupComboBox17}) {
        lookup->installEventFilter(this);
    }
    connect(ui->sDBLookupComboBox14, &LookupComboBox::keyValueChanged, this, &ItemsPage::sDBLookupComboBox14Click);
    // A situation chosen changes what is proposed.
    for (LookupComboBox *lookup :
         {ui->sDBLookupComboBox14, ui->sDBLookupComboBox15, ui->sDBLookupComboBox16, ui->sDBLookupComboBox17}) {
        connect(lookup, &LookupComboBox::keyValueChanged, this, [this] {
            if (!mostrando_) proporBases();
        });
    }
    for (LookupComboBox *lookup : {ui->sDBLookupComboBox16, ui->sDBLookupComboBox17}) {
        connect(lookup, &LookupComboBox::keyValueChanged, this, &ItemsPage::mostrarCamposDaContribuicao);
    }
    // The situations offered follow the issuer's regime.
    connect(issuerForm_->sComboBox6, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ItemsPage::sDBLookupComboBox14DropDown);
    connect(ui->sButton1, &QAbstractButton::clicked, this, &ItemsPage::sButton1Click);
    connect(ui->sButton10, &QAbstractButton::clicked, this, &ItemsPage::sButton10Click);
    connect(ui->btnIncluirLote, &QAbstractButton::clicked, this, &ItemsPage::btnIncluirLoteClick);
    connect(ui->btnExcluirLote, &QAbstractButton::clicked, this, &ItemsPage::btnExcluirLoteClick);
    ui->gridLotes->horizontalHeader()->setStretchLastSection(true);
    ui->gridLotes->verticalHeader()->hide();
    ui->CodANVISA->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,13}|I(S(E(N(T(O)?)?)?)?)?")), ui->CodANVISA));
    for (QComboBox *combo : {ui->sComboBox5, ui->sComboBox19, ui->sComboBox24}) combo->setCurrentIndex(-1);
    connect(ui->sComboBox24, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { mostrarCamposDaSituacao(); });
    // The benefit code as the layout's pattern has it.
    ui->cBenef->setValidator(
        new QRegularExpressionValidator(QRegularExpression(PadraoCBenef()), ui->cBenef));
    ui->CEST->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), ui->CEST));
    ui->Valor_unit_com->hide();
    connect(ui->IBSCBS_cClassTrib, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (!mostrando_) classificacaoIBSCBSEscolhida();
    });
    for (CurrencyEdit *soma : {ui->IBSCBS_VIBS, ui->Total_vBCIBSCBS, ui->Total_vIBSUF, ui->Total_vIBSMun,
                               ui->Total_vIBS, ui->Total_vCBS}) {
        soma->setReadOnly(true);
        soma->setFocusPolicy(Qt::NoFocus);
    }
    mostrarCamposDaSituacao();
    mostrarCamposDaContribuicao();
    mostrarCamposDoDiferimento();
    // Computed on the rows: the user types only the freight and the values that are not summed.
    for (CurrencyEdit *total :
         {ui->sCurrencyEdit18, ui->sCurrencyEdit20, ui->sCurrencyEdit24, ui->sCurrencyEdit19, ui->sCurrencyEdit5,
          ui->sCurrencyEdit6, ui->sCurrencyEdit31, ui->sCurrencyEdit28, ui->sCurrencyEdit7, ui->sCurrencyEdit8,
          ui->sCurrencyEdit11, ui->sCurrencyEdit12, ui->sCurrencyEdit38, ui->sCurrencyEdit23, ui->Total_FCP,
          ui->Total_FCPST, ui->Total_ICMS_Deson}) {
        total->setReadOnly(true);
        total->setFocusPolicy(Qt::NoFocus);
    }
}

void ItemsPage::setProductFieldsEnabled(bool enabled) {
    for (QWidget *field : CamposProduto(*ui_)) field->setEnabled(enabled);
}

ItemsPage::Snapshot ItemsPage::estadoDoEditor() const {
    const Ui::ItemsPage &ui = *ui_;
    Snapshot s;
    for (const TextoCampo &c : kTextos) s.insert(ui.*c.campo, (ui.*c.campo)->text());
    for (const ValorCampo &c : kValores) s.insert(ui.*c.campo, (ui.*c.campo)->value().units());
    s.insert(ui.Valor_Produto, ui.Valor_Produto->preco().unidades());
    for (CurrencyEdit *Form::*valor : kValoresST) s.insert(ui.*valor, (ui.*valor)->value().units());
    for (const auto &[membro, campo] : camposDaTabela_) s.insert(campo, campo->value().units());
    for (const SituacaoCampo &c : kSituacoes) s.insert(ui.*c.campo, (ui.*c.campo)->keyValue().toString());
    for (QComboBox *Form::*escolha : kEscolhas) s.insert(ui.*escolha, (ui.*escolha)->currentIndex());
    s.insert(ui.Mot_Des_ICMS, ui.Mot_Des_ICMS->currentData());
    s.insert(ui.IndDeduzDeson, ui.IndDeduzDeson->currentData());
    s.insert(ui.PrecoMaximoConsumidor, ui.PrecoMaximoConsumidor->value().units());
    return s;
}

void ItemsPage::mostrarNoEditor(const ItemPedido &item) {
    Ui::ItemsPage *ui = ui_.get();
    const QScopedValueRollback<bool> mostrando(mostrando_, true);
    for (const TextoCampo &c : kTextos) {
        QLineEdit *edit = ui->*c.campo;
        edit->setText(item.*c.coluna);
        edit->setCursorPosition(0);
    }
    for (const ValorCampo &c : kValores) (ui->*c.campo)->setValue((item.*c.coluna).value_or(Decimal()));
    if (item.PRECO_UNITARIO_COM) ui->Valor_Produto->setPreco(*item.PRECO_UNITARIO_COM);
    for (const auto &[membro, campo] : camposDaTabela_) campo->setValue((item.*membro.coluna).value_or(Decimal()));
    // The situations are looked up in the lists of the issuer's regime.
    sDBLookupComboBox14DropDown();
    for (const SituacaoCampo &c : kSituacoes) {
        const QString key = item.*c.coluna;
        (ui->*c.campo)->setKeyValue(key.isEmpty() ? QVariant() : QVariant(key));
    }
    auto index = [](QComboBox *combo, int value) {
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
    };
    index(ui->sComboBox5, item.ORIGEM_MERCADORIA.value_or(0));
    index(ui->sComboBox19, item.MODBC_ICMS.trimmed().isEmpty() ? 0 : item.MODBC_ICMS.trimmed().toInt());
    // The ST group shows the values the document carries for the situation.
    const ValoresST st = ValoresSTDoItem(item);
    auto valor = [](CurrencyEdit *edit, const std::optional<Decimal> &v) { edit->setValue(v.value_or(Decimal())); };
    index(ui->sComboBox24, st.modalidade);
    valor(ui->sCurrencyEdit36, st.reducao);
    valor(ui->sCurrencyEdit37, st.margem);
    valor(ui->Base_ICMSST, st.base);
    valor(ui->Aliquota_ICMSST, st.aliquota);
    valor(ui->Valor_ICMSST, st.valor);
    const ColunasCredito credito = ColunasCreditoSN(item);
    valor(ui->Perc_CredSN, item.*credito.aliquota);
    valor(ui->Valor_CredSN, item.*credito.valor);
    sDBLookupComboBox14Click();
    ui->Mot_Des_ICMS->setCurrentIndex(ui->Mot_Des_ICMS->findData(item.MOT_DES_ICMS.trimmed()));
    // An item kept before the choice deducts its relief, as it was written.
    ui->IndDeduzDeson->setCurrentIndex(ui->IndDeduzDeson->findData(item.IND_DEDUZ_DESON.value_or(1)));
    mostrarCamposDaContribuicao();
    ui->PrecoMaximoConsumidor->setValue(item.PRECO_MAXIMO_CONSUMIDOR.value_or(Decimal()));
    mostrarLotes(item.LOTES);
    mostrarClassificacaoIBSCBS(item.IBSCBS_CCLASSTRIB);
    for (const CampoIBSCBS &c : kCamposIBSCBS) {
        if (c.coluna) (ui->*c.campo)->setValue((item.*c.coluna).value_or(Decimal()));
    }
    ui->IBSCBS_VIBS->setValue(item.IBSUF_VALOR.value_or(Decimal()) + item.IBSMUN_VALOR.value_or(Decimal()));
    // What the row's values would be proposed as: a stored value that differs counts as typed.
    proposto_.clear();
    digitados_.clear();
    proporBases(false);
}

ItemPedido ItemsPage::itemDoEditor() const {
    const bool novo = !original_.has_value();
    ItemPedido item = novo ? ItemPedido() : *original_;
    const Ui::ItemsPage &ui = *ui_;
    const Snapshot agora = estadoDoEditor();
    // A field the user did not change leaves its column as stored (NULL included).
    auto mudou = [&](const QWidget *field) { return novo || agora.value(field) != mostrado_.value(field); };
    for (const TextoCampo &c : kTextos) {
        if (!mudou(ui.*c.campo)) continue;
        item.*c.coluna = (ui.*c.campo)->text();
        if (c.copia) item.*c.copia = item.*c.coluna;
    }
    for (const ValorCampo &c : kValores) {
        if (!mudou(ui.*c.campo)) continue;
        item.*c.coluna = (ui.*c.campo)->value();
        if (c.copia) item.*c.copia = item.*c.coluna;
    }
    if (mudou(ui.Valor_Produto)) item.PRECO_UNITARIO_COM = item.PRECO_UNITARIO_TRIB = ui.Valor_Produto->preco();
    for (const SituacaoCampo &c : kSituacoes) {
        if (mudou(ui.*c.campo)) item.*c.coluna = (ui.*c.campo)->keyValue().toString();
    }
    const int origem = ui.sComboBox5->currentIndex();
    if (mudou(ui.sComboBox5)) item.ORIGEM_MERCADORIA = origem;
    if (mudou(ui.sComboBox19)) item.MODBC_ICMS = QString::number(ui.sComboBox19->currentIndex());
    if (mudou(ui.Mot_Des_ICMS)) item.MOT_DES_ICMS = ui.Mot_Des_ICMS->currentData().toString();
    // The choice is kept where the situation's group has it in the layout issued, nothing otherwise.
    if (!CamposDoICMS(item.S_TRIB, leiaute_).contains(CampoICMS::DeduzDesonerado)) {
        item.IND_DEDUZ_DESON = std::nullopt;
    } else if (mudou(ui.IndDeduzDeson) || !item.IND_DEDUZ_DESON) {
        item.IND_DEDUZ_DESON = ui.IndDeduzDeson->currentData().toInt();
    }
    // No medicine, no maximum price: an item of another product keeps none.
    if (mudou(ui.PrecoMaximoConsumidor) || mudou(ui.CodANVISA)) {
        const Decimal preco = ui.PrecoMaximoConsumidor->value();
        item.PRECO_MAXIMO_CONSUMIDOR = item.COD_ANVISA.trimmed().isEmpty() && preco.isZero()
                                           ? std::nullopt
                                           : std::optional<Decimal>(preco);
    }
    item.LOTES = lotesDaGrade();
    item.IBSCBS_CCLASSTRIB = ui.IBSCBS_cClassTrib->currentData().toString();
    item.IBSCBS_CST = CSTDaClassificacao(item.IBSCBS_CCLASSTRIB);
    // The group's amounts go only where the situation taxes, gRed's where it reduces, gDif's where
    // it defers.
    const TributacaoIBSCBS ibscbs = tributacaoIBSCBS();
    for (const CampoIBSCBS &c : kCamposIBSCBS) {
        if (!c.coluna) continue;
        item.*c.coluna = TemOCampo(c, ibscbs) ? std::optional<Decimal>((ui.*c.campo)->value()) : std::nullopt;
    }
    // A member the table alone carries keeps what the field shows where the situation's group has
    // it in the layout issued, nothing otherwise.
    const QList<MembroGrupo> membros = MembrosDoEditor(item.S_TRIB, leiaute_);
    for (const auto &[membro, campo] : camposDaTabela_) {
        const bool tem = std::any_of(membros.begin(), membros.end(),
                                     [&](const MembroGrupo &m) { return m.coluna == membro.coluna; });
        if (!tem) {
            item.*membro.coluna = std::nullopt;
        } else if (mudou(campo)) {
            item.*membro.coluna = campo->value();
        }
    }
    // A PIS or COFINS field the item's situation hides keeps nothing, whatever it held before.
    for (const CampoDaContribuicao &c : kCamposContribuicao) {
        if (!(CamposDaContribuicao(item.*c.cst).*c.grupo)) item.*c.coluna = std::nullopt;
    }

    // The destination's share goes only with an order that carries it.
    if (!PartilhaComDestino(page_->indicadoresDoDestino())) {
        for (std::optional<Decimal> ItemPedido::*coluna :
             {&ItemPedido::BASE_ICMS_UFDEST, &ItemPedido::BASE_FCP_UFDEST, &ItemPedido::PERC_FCP_UFDEST,
              &ItemPedido::PERC_ICMS_UFDEST, &ItemPedido::PERC_ICMS_INTER, &ItemPedido::PERC_ICMS_INTER_PART,
              &ItemPedido::VALOR_FCP_UFDEST, &ItemPedido::VALOR_ICMS_UFDEST, &ItemPedido::VALOR_ICMS_UFREMET}) {
            item.*coluna = std::nullopt;
        }
    }

    bool grupoST = mudou(ui.sDBLookupComboBox14);
    for (const QWidget *field : GrupoST(ui)) grupoST = grupoST || mudou(field);
    if (grupoST) {
        auto valor = [](const CurrencyEdit *edit) { return std::optional<Decimal>(edit->value()); };
        GuardarValoresST(item, {.modalidade = ui.sComboBox24->currentIndex(),
                                .reducao = valor(ui.sCurrencyEdit36),
                                .margem = valor(ui.sCurrencyEdit37),
                                .base = valor(ui.Base_ICMSST),
                                .aliquota = valor(ui.Aliquota_ICMSST),
                                .valor = valor(ui.Valor_ICMSST)});
    }
    return item;
}

bool ItemsPage::TodosCamposPreenchidosProdutos() {
    QList<QWidget *> all;
    QList<QWidget *> missing;
    Ui::ItemsPage *ui = ui_.get();
    auto check = [&](QWidget *field, bool fails) {
        all << field;
        if (fails) missing << field;
    };
    const QString situacao = ui->sDBLookupComboBox14->keyValue().toString();
    for (QLineEdit *field : {ui->sEdit22, ui->sEdit31, ui->sEdit30, ui->sEdit33, ui->sEdit70}) {
        check(field, field->text().isEmpty());
    }
    check(ui->Quantidade, ui->Quantidade->value().isZero());
    check(ui->Valor_Produto, ui->Valor_Produto->value().isZero());
    QList<std::pair<QWidget *, QString>> refused;
    for (const CampoItemRecusado &recusado : CamposRecusadosDoItem(valoresDoEditor())) {
        for (const auto &[field, which] : CamposDoEditor(*ui)) {
            if (which == recusado.campo) refused.append({field, recusado.motivo});
        }
    }
    check(ui->sComboBox5, ui->sComboBox5->currentIndex() < 0);
    const QList<CampoICMS> campos = CamposDoICMS(situacao, leiaute_);
    const bool opcional = ICMSOpcional(situacao);
    check(ui->sComboBox19,
          !opcional && campos.contains(CampoICMS::ModalidadeBC) && ui->sComboBox19->currentIndex() < 0);
    // The tax values no invoice could carry, each named by its field.
    for (const ColunaItemRecusada &recusada : CamposRecusadosDoItem(itemDoEditor(), leiaute_)) {
        for (const ValorCampo &c : kValores) {
            if (c.coluna == recusada.coluna) refused.append({ui->*c.campo, recusada.motivo});
        }
        for (const TextoCampo &c : kTextos) {
            if (c.coluna == recusada.texto) refused.append({ui->*c.campo, recusada.motivo});
        }
        for (const auto &[membro, campo] : camposDaTabela_) {
            if (membro.coluna == recusada.coluna) refused.append({campo, recusada.motivo});
        }
    }
    // The IBS/CBS classification the table no longer has, a year without rates; a deferral without
    // its percentages.
    {
        QString recusa;
        try {
            recusa = RecusaIBSCBSDoItem(TabelaClassificacaoIBSCBS(), ui->IBSCBS_cClassTrib->currentData().toString(),
                                        tributacaoIBSCBS());
        } catch (const ErroTabelaIBSCBS &e) {
            recusa = e.message();
        }
        if (!recusa.isEmpty()) refused.append({ui->IBSCBS_cClassTrib, recusa});
        const DiferimentoIBSCBS diferimento{ui->IBSUF_PDIF->value(), ui->IBSMUN_PDIF->value(), ui->CBS_PDIF->value()};
        for (const RecusaDiferimento &r : RecusasDoDiferimentoIBSCBS(tributacaoIBSCBS(), diferimento)) {
            for (const auto &[tributo, campo] : kPercentuaisDiferimento) {
                if (tributo == r.tributo) refused.append({ui->*campo, r.motivo});
            }
        }
    }
    // The batches and the medicine, each named by its field.
    for (const RecusaDeCampo &recusado : RecusasDosLotes(lotesDaGrade()))
        refused.append({ui->gridLotes, recusado.legenda + QStringLiteral(": ") + recusado.motivo});
    const std::pair<QString, QWidget *> camposMedicamento[] = {
        {QStringLiteral("Código ANVISA"), ui->CodANVISA},
        {QStringLiteral("Motivo da Isenção ANVISA"), ui->MotivoIsencaoANVISA},
        {QStringLiteral("Preço Máximo ao Consumidor"), ui->PrecoMaximoConsumidor}};
    const ItemPedido editado = itemDoEditor();
    for (const RecusaDeCampo &recusado :
         RecusasDoMedicamento(editado.COD_ANVISA, editado.MOTIVO_ISENCAO_ANVISA, editado.PRECO_MAXIMO_CONSUMIDOR)) {
        for (const auto &[legenda, campo] : camposMedicamento) {
            if (legenda == recusado.legenda) refused.append({campo, recusado.motivo});
        }
    }
    // The ST group's modality while the group is shown.
    check(ui->sComboBox24, !opcional && campos.contains(CampoICMS::GrupoST) && ui->sComboBox24->currentIndex() < 0);
    for (LookupComboBox *lookup : {ui->sDBLookupComboBox14, ui->sDBLookupComboBox16, ui->sDBLookupComboBox17}) {
        check(lookup, !lookup->keyValue().isValid());
    }
    return form_->CamposObrigatorios(
        all, missing,
        QStringLiteral("Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em vermelho e "
                       "os campos de Cliente, então tente novamente..."),
        refused);
}

void ItemsPage::AdicionaItem(const QString &CodProduto) {
    ui_->sPageControl5->setCurrentWidget(ui_->sTabSheet9);
    ItemPedido item = itemDoEditor();
    const int codigo = CodProduto.toInt();
    if (!original_ || codigo != original_->COD_PRODUTOS.value_or(0)) item.COD_PRODUTOS = codigo;
    inserirLinha(0, item);
    lista()->setCurrentItem(lista()->topLevelItem(0));
}

bool ItemsPage::adicionar() {
    // A row without a registered product (an imported one) is no duplicate of another.
    const int produto = form_->CodProdutoAtual;
    if (produto != 0) {
        for (const ItemPedido &item : itens()) {
            if (item.COD_PRODUTOS.value_or(0) == produto) {
                UserQuestions::current().inform(QStringLiteral("Produto já adicionado."), UserQuestions::Icon::None,
                                                QString());
                return false;
            }
        }
    }
    if (!TodosCamposPreenchidosProdutos()) return false;
    AdicionaItem(QString::number(produto));
    // The nature of the operation is the invoice header's, on "Dados NFe": the CFOP's description
    // where the clerk typed none.
    if (!DescOperacaoCFOP.isEmpty()) page_->proporNaturezaOperacao(DescOperacaoCFOP);
    CalculodeImposto();
    ItemEmEdicao = false;
    original_.reset();
    editorReset();
    return true;
}

void ItemsPage::sButton1Click() { adicionar(); }

void ItemsPage::sButton10Click() {
    if (ItemEmEdicao) {
        const std::optional<ItemPedido> original = original_;
        if (!adicionar() && original) {
            // The row taken back is not lost: it returns as it was.
            inserirLinha(0, *original);
            CalculodeImposto();
        }
        ItemEmEdicao = false;
        original_.reset();
    }
    editorReset();
}

void ItemsPage::sButton9Click() {
    const QString aviso = AvisoAntesDoItem(issuerForm_->sEdit35->text(), issuerForm_->sComboBox6->currentIndex());
    if (!aviso.isEmpty()) {
        UserQuestions::current().inform(aviso, UserQuestions::Icon::None, QString());
        return;
    }
    form_->CodProdutoAtual = 0;
    original_.reset();
    sDBLookupComboBox14DropDown();
    layoutEditor();
    setProductFieldsEnabled(false);
    for (const QLineEdit *field : {ui_->sEdit22, ui_->sEdit31}) form_->searches().setAttached(field, editando());
    form_->searches().setAttached(ui_->sEdit70, true);
}

void ItemsPage::editorReset() {
    Ui::ItemsPage *ui = ui_.get();
    const QScopedValueRollback<bool> mostrando(mostrando_, true);
    SearchFamily &searches = form_->searches();
    QList<std::pair<const QLineEdit *, bool>> attached;
    for (const QLineEdit *field : {ui->sEdit22, ui->sEdit31, ui->sEdit70}) {
        attached.append({field, searches.isAttached(field)});
        searches.setAttached(field, false);
    }
    for (const TextoCampo &c : kTextos) (ui->*c.campo)->clear();
    for (const ValorCampo &c : kValores) {
        if (c.campo != &Form::Valor_unit_com) (ui->*c.campo)->setValue(Decimal());
    }
    for (CurrencyEdit *Form::*valor : kValoresST) (ui->*valor)->setValue(Decimal());
    for (const auto &[membro, campo] : camposDaTabela_) campo->setValue(Decimal());
    for (QComboBox *Form::*escolha : kEscolhas) (ui->*escolha)->setCurrentIndex(-1);
    for (const SituacaoCampo &c : kSituacoes) (ui->*c.campo)->setKeyValue(QVariant());
    ui->Mot_Des_ICMS->setCurrentIndex(-1);
    ui->IndDeduzDeson->setCurrentIndex(ui->IndDeduzDeson->findData(kDeduzDesoneradoPadrao));
    ui->PrecoMaximoConsumidor->setValue(Decimal());
    ui->gridLotes->setRowCount(0);
    for (const CampoIBSCBS &c : kCamposIBSCBS) (ui->*c.campo)->setValue(Decimal());
    mostrarClassificacaoIBSCBS(QString());
    proposto_.clear();
    digitados_.clear();
    taxasDoProduto_.clear();
    setProductFieldsEnabled(false);
    ui->sPanel16->hide();
    ui->sPanel21->hide();
    for (const auto &[field, wasAttached] : attached) searches.setAttached(field, wasAttached);
    layoutLista();
}

void ItemsPage::layoutLista() {
    Ui::ItemsPage *ui = ui_.get();
    QTabWidget *pages = ui->sPageControl7;
    pages->setTabVisible(pages->indexOf(ui->sTabSheet31), true);
    pages->setTabVisible(pages->indexOf(ui->sTabSheet21), true);
    pages->setCurrentWidget(ui->sTabSheet31);
    pages->setTabVisible(pages->indexOf(ui->sTabSheet20), false);
}

void ItemsPage::layoutEditor() {
    Ui::ItemsPage *ui = ui_.get();
    QTabWidget *pages = ui->sPageControl7;
    pages->setTabVisible(pages->indexOf(ui->sTabSheet20), true);
    pages->setCurrentWidget(ui->sTabSheet20);
    pages->setTabVisible(pages->indexOf(ui->sTabSheet31), false);
    pages->setTabVisible(pages->indexOf(ui->sTabSheet21), false);
    ui->sPageControl9->setCurrentIndex(0);
}

// ---- tax situations ----

void ItemsPage::sDBLookupComboBox14DropDown() {
    LookupComboBox *lookup = ui_->sDBLookupComboBox14;
    const QVariant key = lookup->keyValue();
    const int regime = issuerForm_->sComboBox6->currentIndex();
    const bool simples = regime == 1 || regime == 2;
    // With no database open (start-up could not reach it, and said so) there is nothing to read.
    if (!form_->dm().IBDatabase1.handle().isOpen()) return;
    QString error;
    if (!qrySit_Trib_ICMS.open(form_->dm(), ListaSituacoesICMS(simples), &error)) {
        informNotRead(QStringLiteral("As situações tributárias não puderam ser lidas"), error);
    }
    lookup->setKeyValue(key);
}

void ItemsPage::sDBLookupComboBox14Click() {
    Ui::ItemsPage *ui = ui_.get();
    const QString situacao = ui->sDBLookupComboBox14->keyValue().toString();
    const QVariant motivo = ui->Mot_Des_ICMS->currentData();
    ui->Mot_Des_ICMS->clear();
    for (const auto &[codigo, descricao] : MotivosDesoneracao(situacao)) {
        ui->Mot_Des_ICMS->addItem(codigo + QStringLiteral(" - ") + descricao, codigo);
    }
    ui->Mot_Des_ICMS->setCurrentIndex(ui->Mot_Des_ICMS->findData(motivo));
    // A situation without an ICMS of its own takes none: what the last one proposed goes.
    if (!mostrando_ && SemBaseICMS(situacao)) {
        for (CurrencyEdit *field : {ui->Base_ICMS, ui->Valor_ICMS}) field->setValue(Decimal());
    }
    mostrarCamposDaSituacao();
}

void ItemsPage::mostrarCamposDaSituacao() {
    Ui::ItemsPage *ui = ui_.get();
    const QString situacao = ui->sDBLookupComboBox14->keyValue().toString();
    const QList<CampoICMS> campos = CamposDoICMS(situacao, leiaute_);
    const bool editavel = editando();
    const bool grupoST = campos.contains(CampoICMS::GrupoST);
    ui->sGroupBox40->setVisible(grupoST);
    for (QWidget *field : GrupoST(*ui)) field->setEnabled(editavel);
    Mostrar(this, ui->Pauta_ST, grupoST && PautaNaModalidadeST(ui->sComboBox24->currentIndex()));
    // A 202 item's own ICMS fields carry its ST values: they stay, disabled, as before.
    const QList<std::pair<QWidget *, CampoICMS>> proprio{{ui->sComboBox19, CampoICMS::ModalidadeBC},
                                                          {ui->Base_ICMS, CampoICMS::BaseICMS},
                                                          {ui->Aliquota_ICMS, CampoICMS::AliquotaICMS},
                                                          {ui->Valor_ICMS, CampoICMS::ValorICMS}};
    for (const auto &[field, campo] : proprio) field->setEnabled(editavel && campos.contains(campo));
    // A field the situation greys takes nothing from the product or the situation before (the clerk
    // could not mend it), unless the group keeps other values there: a 202 item its ST, a Simples
    // Nacional ST the own operation's rate it deducts.
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::ICMS, situacao);
    if (!mostrando_ && grupo && grupo->st != ColunasST::DoProprio && !grupo->stDeduzOperacaoPropria) {
        for (const auto &[field, campo] : proprio) {
            auto *valor = qobject_cast<CurrencyEdit *>(field);
            if (valor && !campos.contains(campo)) {
                valor->setValue(Decimal());
                digitados_.remove(valor);
            }
        }
    }
    bool fcp = false;
    for (const CampoDaSituacao &c : kCamposICMS) {
        QWidget *field = c.widget ? static_cast<QWidget *>(ui->*c.widget) : ui->Mot_Des_ICMS;
        const bool shown = campos.contains(c.campo);
        Mostrar(this, field, shown);
        field->setEnabled(editavel);
        if (shown && (ui->tabFCP->isAncestorOf(field))) fcp = true;
    }
    Mostrar(this, ui->IndDeduzDeson, campos.contains(CampoICMS::DeduzDesonerado));
    ui->IndDeduzDeson->setEnabled(editavel);
    const QList<MembroGrupo> membros = MembrosDoEditor(situacao, leiaute_);
    bool algum = false;
    for (const auto &[membro, campo] : camposDaTabela_) {
        const bool shown = std::any_of(membros.begin(), membros.end(),
                                       [&](const MembroGrupo &m) { return m.coluna == membro.coluna; });
        Mostrar(this, campo, shown);
        campo->setEnabled(editavel);
        algum = algum || shown;
    }
    if (!camposDaTabela_.isEmpty()) camposDaTabela_.first().second->parentWidget()->setVisible(algum);
    QTabWidget *tabs = ui->sPageControlTributos;
    tabs->setTabVisible(tabs->indexOf(ui->tabFCP), fcp);
    tabs->setTabVisible(tabs->indexOf(ui->tabICMSUFDest), PartilhaComDestino(page_->indicadoresDoDestino()));
    // IBSCBS is a member of layout 4.00 only.
    tabs->setTabVisible(tabs->indexOf(ui->tabIBSCBSItem), leiaute_ == Leiaute::V400);
}

void ItemsPage::mostrarCamposDaContribuicao() {
    Ui::ItemsPage *ui = ui_.get();
    for (const CampoDaContribuicao &c : kCamposContribuicao) {
        const bool shown = CamposDaContribuicao((ui->*c.situacao)->keyValue().toString()).*c.grupo;
        CurrencyEdit *field = ui->*c.campo;
        Mostrar(this, field, shown);
        // A situation chosen takes nothing from the fields of the one before that it has no place for,
        // and the product's rate where it has one.
        if (!shown && !mostrando_) {
            field->setValue(Decimal());
            digitados_.remove(field);
        } else if (shown && !mostrando_ && field->value().isZero()) {
            field->setValue(taxasDoProduto_.value(field).value_or(Decimal()));
        }
    }
}

void ItemsPage::proporBases(bool aplicar) {
    aplicarPropostas(ProporItemDoEditor(valoresDoEditor(), itens(), frete(), destinoPropostas()), aplicar);
}

void ItemsPage::aplicarPropostas(const BasesPropostas &propostas, bool aplicar) {
    Ui::ItemsPage *ui = ui_.get();
    if (!aplicar) {
        // A shown value that differs from its proposal was typed.
        for (const CampoProposto &c : kPropostas) {
            const std::optional<Decimal> v = propostas.*c.proposta;
            if (!v) continue;
            proposto_.insert(ui->*c.campo, *v);
            if ((ui->*c.campo)->value() != *v) digitados_.insert(ui->*c.campo);
        }
        return;
    }
    // Nothing goes into a field the situation hides.
    const QList<CampoICMS> campos = CamposDoICMS(ui->sDBLookupComboBox14->keyValue().toString(), leiaute_);
    auto oculto = [&](const QWidget *field) {
        for (const CampoDaSituacao &c : kCamposICMS) {
            if (c.widget && ui->*c.widget == field) return !campos.contains(c.campo);
        }
        return false;
    };

    // A value the clerk typed over the last proposal stays until what it is worked out from
    // changes; then the clerk decides. The bases first: a value follows its base's fate.
    auto digitado = [&](const QWidget *, const CurrencyEdit *edit) { return digitadoNoEditor(edit); };
    auto decidir = [&](bool deValores) {
        QList<std::pair<CurrencyEdit *, Decimal>> silenciosos, perguntar;
        for (const CampoProposto &c : kPropostas) {
            if ((c.base != nullptr) != deValores) continue;
            const std::optional<Decimal> novo = propostas.*c.proposta;
            CurrencyEdit *field = ui->*c.campo;
            if (!novo || oculto(field)) continue;
            const auto anterior = proposto_.constFind(field);
            const bool mudou = anterior == proposto_.constEnd() || *novo != *anterior;
            proposto_.insert(field, *novo);
            if (c.base && digitado(ui->*c.base, ui->*c.base)) continue;
            if (!digitado(field, field)) {
                silenciosos.append({field, *novo});
            } else if (mudou && *novo != field->value()) {
                perguntar.append({field, *novo});
            }
        }
        for (const auto &[field, valor] : silenciosos) {
            field->setValue(valor);
            digitados_.remove(field);
        }
        if (perguntar.isEmpty()) return;
        QStringList nomes;
        for (const auto &[field, valor] : perguntar) {
            if (QLabel *caption = Rotulo(this, field)) nomes << caption->text();
        }
        const bool recalcular = UserQuestions::current().askYesNo(
            QStringLiteral("O item mudou e estes valores foram digitados: %1. Deseja recalculá-los?")
                .arg(nomes.join(QStringLiteral(", "))),
            false, kAtencao);
        if (!recalcular) return;
        for (const auto &[field, valor] : perguntar) {
            field->setValue(valor);
            digitados_.remove(field);
        }
    };
    decidir(false);
    decidir(true);
}

void ItemsPage::sDBLookupComboBox15Exit() {
    Ui::ItemsPage *ui = ui_.get();
    if (!ui->sDBLookupComboBox15->currentText().isEmpty()) return;
    ui->sEdit6->clear();
    ui->sEdit120->clear();
    for (CurrencyEdit *ipi : {ui->Base_IPI, ui->Aliquota_IPI, ui->Valor_IPI}) ipi->setValue(Decimal());
}

// ---- searches ----

void ItemsPage::setUpSearches() {
    Ui::ItemsPage *ui = ui_.get();
    new TitledColumns(&qryProdutos,
                      {{QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
                       {QStringLiteral("NOME"), QStringLiteral("Produto")}},
                      ui->DBGrid6);
    new TitledColumns(&qryCFOP,
                      {{QStringLiteral("COD_CFOP_CODIGO"), QStringLiteral("Código")},
                       {QStringLiteral("DESC_OPERACAO"), QStringLiteral("Operação")}},
                      ui->DBGrid8);
    for (QTableView *grid : {ui->DBGrid6, ui->DBGrid8}) {
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    ui->sPanel16->hide();
    ui->sPanel21->hide();
    auto naPagina = [this](bool interna) {
        return [this, interna] {
            return form_->shownPage() == 3 && (!interna || innerPages_->currentIndex() == 3);
        };
    };
    SearchFamily &family = form_->searches();
    // "Descrição" first: Escape in the product grid returns to it.
    SearchFamily::Member descricao;
    descricao.field = ui->sEdit31;
    descricao.routine = [this] { PesquisaProdutoNFE(); };
    descricao.query = &qryProdutos;
    descricao.panel = ui->sPanel16;
    descricao.grid = ui->DBGrid6;
    descricao.onPage = naPagina(true);
    descricao.disablesEditar = true;
    descricao.place = [this] { static_cast<TitledColumns *>(ui_->DBGrid6->model())->setWidths({150}); };
    descricao.pick = [this] { DBGrid6DblClick(); };
    descricao.partner = ui->sEdit22;
    family.addMember(descricao);
    SearchFamily::Member referencia = descricao;
    referencia.field = ui->sEdit22;
    referencia.routine = [this] { PesquisaProdutoReferenciaNFE(); };
    referencia.onPage = naPagina(false);
    referencia.partner = ui->sEdit31;
    family.addMember(referencia);
    SearchFamily::Member cfop;
    cfop.field = ui->sEdit70;
    cfop.routine = [this] { PesquisaProdutoCFOP(); };
    cfop.query = &qryCFOP;
    cfop.panel = ui->sPanel21;
    cfop.grid = ui->DBGrid8;
    cfop.onPage = naPagina(true);
    cfop.place = [this] { static_cast<TitledColumns *>(ui_->DBGrid8->model())->setWidths({100}); };
    cfop.pick = [this] { DBGrid8DblClick(); };
    // The CFOP search stays on from the start.
    cfop.attached = true;
    family.addMember(cfop);
    // After the family's filter, so this one sees the keys first.
    ui->sEdit70->installEventFilter(this);
}

void ItemsPage::PesquisaProdutoNFE() {
    QString error;
    if (!qryProdutos.open(form_->dm(), PesquisaProdutos(ui_->sEdit31->text(), CampoProduto::Nome, true), &error))
        informNotRead(kPesquisaNaoFeita, error);
    form_->searches().showFound(ui_->sEdit31);
}

void ItemsPage::PesquisaProdutoReferenciaNFE() {
    QString error;
    if (!qryProdutos.open(form_->dm(), PesquisaProdutos(ui_->sEdit22->text(), CampoProduto::Referencia, true), &error))
        informNotRead(kPesquisaNaoFeita, error);
    form_->searches().showFound(ui_->sEdit22);
}

void ItemsPage::PesquisaProdutoCFOP() {
    QString error;
    if (!qryCFOP.open(form_->dm(), PesquisaCFOP(ui_->sEdit70->text()), &error)) informNotRead(kPesquisaNaoFeita, error);
    form_->searches().showFound(ui_->sEdit70);
}

void ItemsPage::DBGrid6DblClick() {
    if (qryProdutos.rowCount() == 0) return;
    const int row = std::max(0, ui_->DBGrid6->currentIndex().row());
    Produto p;
    try {
        CarregarProduto(qryProdutos.record(row), p);
    } catch (const DatabaseError &e) {
        informNotRead(QStringLiteral("O produto escolhido não pôde ser lido"), e.message());
        return;
    }
    SearchFamily &searches = form_->searches();
    const bool descricao = searches.isAttached(ui_->sEdit31);
    const bool referencia = searches.isAttached(ui_->sEdit22);
    searches.setAttached(ui_->sEdit31, false);
    searches.setAttached(ui_->sEdit22, false);
    ui_->sPanel16->hide();
    Ui::ItemsPage *ui = ui_.get();
    ui->sEdit31->setText(p.NOME);
    ui->sEdit22->setText(p.REFERENCIA);
    ui->sEdit34->setText(p.EAN);
    ui->sEdit33->setText(p.NCM);
    ui->sEdit30->setText(p.APR_UND);
    ui->Valor_Produto->setValue(p.PRC_VENDA.value_or(Decimal()));
    ui->Aliquota_ICMS->setValue(p.ALIQUOTA_ICMS.value_or(Decimal()));
    // The product's PIS and COFINS rates go only where the item's situations have a rate.
    taxasDoProduto_ = {{ui->Aliquota_PIS, p.ALIQUOTA_PIS}, {ui->Aliquota_COFINS, p.ALIQUOTA_COFINS}};
    ui->Aliquota_PIS->setValue(Decimal());
    ui->Aliquota_COFINS->setValue(Decimal());
    mostrarCamposDaContribuicao();
    ui->cBenef->setText(p.CBENEF);
    ui->CEST->setText(p.CEST);
    ui->CodANVISA->setText(p.COD_ANVISA);
    ui->MotivoIsencaoANVISA->setText(p.MOTIVO_ISENCAO_ANVISA);
    ui->PrecoMaximoConsumidor->setValue(p.PRECO_MAXIMO_CONSUMIDOR.value_or(Decimal()));
    mostrarClassificacaoIBSCBS(p.IBSCBS_CCLASSTRIB);
    for (QLineEdit *edit : {ui->sEdit31, ui->sEdit22, ui->cBenef, ui->CEST, ui->CodANVISA, ui->MotivoIsencaoANVISA})
        edit->setCursorPosition(0);
    form_->CodProdutoAtual = p.COD_PRODUTOS;
    setProductFieldsEnabled(true);
    classificacaoIBSCBSEscolhida();
    searches.setAttached(ui->sEdit31, descricao);
    searches.setAttached(ui->sEdit22, referencia);
    ui->sEdit31->setFocus();
}

void ItemsPage::DBGrid8DblClick() {
    if (qryCFOP.rowCount() == 0) return;
    const int row = std::max(0, ui_->DBGrid8->currentIndex().row());
    ui_->sPanel21->hide();
    SearchFamily &searches = form_->searches();
    searches.setAttached(ui_->sEdit70, false);
    ui_->sEdit70->setText(qryCFOP.value(row, QStringLiteral("COD_CFOP_CODIGO")).toString());
    DescOperacaoCFOP =
        qryCFOP.data(qryCFOP.index(row, qryCFOP.column(QStringLiteral("DESC_OPERACAO"))))
            .toString();
    searches.setAttached(ui_->sEdit70, true);
    ui_->sEdit70->setFocus();
}

// ---- arithmetic ----

ValoresItem ItemsPage::valoresDoEditor() const {
    const Ui::ItemsPage *ui = ui_.get();
    ValoresItem v;
    v.Quantidade = ui->Quantidade->value();
    v.Valor_Produto = ui->Valor_Produto->value();
    v.Preco = ui->Valor_Produto->preco();
    v.Perc_Desc = ui->Perc_Desc->value();
    v.Valor_Desc = ui->Valor_Desc->value();
    v.Valor_unit_com = ui->Valor_unit_com->value();
    v.Subtotal = ui->Subtotal->value();
    v.Base_ICMS = ui->Base_ICMS->value();
    v.Aliquota_ICMS = ui->Aliquota_ICMS->value();
    v.Valor_ICMS = ui->Valor_ICMS->value();
    v.Base_PIS = ui->Base_PIS->value();
    v.Aliquota_PIS = ui->Aliquota_PIS->value();
    v.Valor_PIS = ui->Valor_PIS->value();
    v.Base_COFINS = ui->Base_COFINS->value();
    v.Aliquota_COFINS = ui->Aliquota_COFINS->value();
    v.Valor_COFINS = ui->Valor_COFINS->value();
    v.SituacaoICMS = ui->sDBLookupComboBox14->keyValue().toString();
    v.Valor_Outros = ui->Valor_Outros->value();
    v.Perc_RedBC = ui->Perc_RedBC->value();
    v.Perc_Dif = ui->Perc_Dif->value();
    v.Perc_CredSN = ui->Perc_CredSN->value();
    v.ModalidadeST = ui->sComboBox24->currentIndex();
    v.MargemST = ui->sCurrencyEdit37->value();
    v.ReducaoST = ui->sCurrencyEdit36->value();
    v.Aliquota_ICMSST = ui->Aliquota_ICMSST->value();
    v.Pauta_ST = ui->Pauta_ST->value();
    v.Perc_FCP = ui->Perc_FCP->value();
    v.Perc_FCPST = ui->Perc_FCPST->value();
    v.SituacaoIPI = ui->sDBLookupComboBox15->keyValue().toString();
    v.Aliquota_IPI = ui->Aliquota_IPI->value();
    v.SituacaoPIS = ui->sDBLookupComboBox16->keyValue().toString();
    v.Valor_Aliq_PIS = ui->Valor_Aliq_PIS->value();
    v.SituacaoCOFINS = ui->sDBLookupComboBox17->keyValue().toString();
    v.Valor_Aliq_COFINS = ui->Valor_Aliq_COFINS->value();
    v.Perc_ICMS_UFDest = ui->Perc_ICMS_UFDest->value();
    v.Perc_ICMS_Inter = ui->Perc_ICMS_Inter->value();
    v.Perc_FCP_UFDest = ui->Perc_FCP_UFDest->value();
    v.Valor_II = ui->sCurrencyEdit34->value();
    // The IBS and CBS rates of the year and the classification's reductions; what the clerk typed
    // over them stays.
    const TributacaoIBSCBS ibscbs = tributacaoIBSCBS();
    if (ibscbs.tributa && ibscbs.aliquotas) {
        auto dado = [this](CurrencyEdit *field, Decimal proposto) {
            return digitadoNoEditor(field) ? field->value() : proposto;
        };
        AliquotasIBSCBS a = *ibscbs.aliquotas;
        a.pIBSUF = dado(ui->IBSUF_PALIQ, a.pIBSUF);
        a.pIBSMun = dado(ui->IBSMUN_PALIQ, a.pIBSMun);
        a.pCBS = dado(ui->CBS_PALIQ, a.pCBS);
        v.Aliquotas_IBSCBS = a;
        if (ibscbs.reducaoIBS && ibscbs.reducaoCBS) {
            v.Reducao_IBSUF = dado(ui->IBSUF_PREDALIQ, *ibscbs.reducaoIBS);
            v.Reducao_IBSMun = dado(ui->IBSMUN_PREDALIQ, *ibscbs.reducaoIBS);
            v.Reducao_CBS = dado(ui->CBS_PREDALIQ, *ibscbs.reducaoCBS);
        }
        if (digitadoNoEditor(ui->IBSCBS_VBC)) v.Base_IBSCBS_Digitada = ui->IBSCBS_VBC->value();
        if (ibscbs.diferimento) {
            v.Diferimento_IBSUF = ui->IBSUF_PDIF->value();
            v.Diferimento_IBSMun = ui->IBSMUN_PDIF->value();
            v.Diferimento_CBS = ui->CBS_PDIF->value();
        }
    }
    return v;
}

void ItemsPage::Calcula_TotalItem(QWidget *Sender, bool SenderAlterado) {
    Ui::ItemsPage *ui = ui_.get();
    CampoItem campo = CampoItem::Outro;
    for (const auto &[field, which] : CamposDoEditor(*ui)) {
        if (Sender && Sender == field) campo = which;
    }
    for (const CampoProposto &c : kPropostas) {
        if (Sender && Sender == ui->*c.campo && SenderAlterado) digitados_.insert(Sender);
    }
    // One set of values, gathered once, and one calculation: the arithmetic and the proposals of the
    // item as that arithmetic leaves it.
    ValoresItem v = valoresDoEditor();
    const ValoresItem antes = v;
    const CalculoDoEditor calculo = CalcularItemDoEditor(campo, v, SenderAlterado, itens(), frete(), destinoPropostas());
    const MarcasItem &marcas = calculo.marcas;
    // Only what changed is written back, so a value being typed elsewhere is not normalised.
    auto put = [&](CurrencyEdit *amount, Decimal ValoresItem::*field) {
        if (v.*field != antes.*field) amount->setValue(v.*field);
    };
    put(ui->Perc_Desc, &ValoresItem::Perc_Desc);
    put(ui->Valor_Desc, &ValoresItem::Valor_Desc);
    put(ui->Valor_unit_com, &ValoresItem::Valor_unit_com);
    put(ui->Subtotal, &ValoresItem::Subtotal);
    put(ui->Aliquota_ICMS, &ValoresItem::Aliquota_ICMS);
    put(ui->Valor_ICMS, &ValoresItem::Valor_ICMS);
    put(ui->Aliquota_PIS, &ValoresItem::Aliquota_PIS);
    put(ui->Valor_PIS, &ValoresItem::Valor_PIS);
    put(ui->Aliquota_COFINS, &ValoresItem::Aliquota_COFINS);
    put(ui->Valor_COFINS, &ValoresItem::Valor_COFINS);
    Marcar(ui->Label117, marcas.Subtotal);
    Marcar(ui->Label110, marcas.Valor_ICMS);
    Marcar(ui->Label121, marcas.Valor_PIS);
    Marcar(ui->Label129, marcas.Valor_COFINS);
    if (Sender && CamposDasPropostas(*ui).contains(Sender) && SenderAlterado) aplicarPropostas(calculo.propostas);
}

Decimal ItemsPage::frete() const { return ui_->sCurrencyEdit29->value(); }

void ItemsPage::lerTotais(Pedido &p) const {
    const Ui::ItemsPage &ui = *ui_;
    p.VALOR_FRETE = frete();
    p.VALOR_ICMS = ui.sCurrencyEdit18->value();
    p.VALOR_ICMS_SUBST = ui.sCurrencyEdit19->value();
    p.BASE_ICMS = ui.sCurrencyEdit20->value();
    p.VALOR_ISENTO_ICMS = ui.sCurrencyEdit21->value();
    p.BASE_ICMS_SUBST = ui.sCurrencyEdit24->value();
    p.BASE_IPI = ui.sCurrencyEdit31->value();
    p.VALOR_ISENTO_IPI = ui.sCurrencyEdit17->value();
    p.VALOR_IPI = ui.sCurrencyEdit28->value();
    p.VALOR_PIS = ui.sCurrencyEdit5->value();
    p.VALOR_COFINS = ui.sCurrencyEdit6->value();
    p.DESCONTO = ui.sCurrencyEdit8->value();
    p.VALOR_TOTAL_II = ui.sCurrencyEdit7->value();
    p.VTOTTRIB = ui.sCurrencyEdit23->value();
    p.VALOR_TOTAL_OUTROS = ui.sCurrencyEdit38->value();
    p.VALOR_TOTALPRODUTO = ui.sCurrencyEdit11->value();
    p.VALOR_TOTALNF = ui.sCurrencyEdit12->value();
}

void ItemsPage::mostrarTotaisDoPedido(const Pedido &p) {
    Ui::ItemsPage *ui = ui_.get();
    auto show = [](CurrencyEdit *edit, const std::optional<Decimal> &value) {
        edit->setValue(value.value_or(Decimal()));
    };
    // The freight first: its change recomputes the totals, which the stored ones then replace.
    show(ui->sCurrencyEdit29, p.VALOR_FRETE);
    show(ui->sCurrencyEdit18, p.VALOR_ICMS);
    show(ui->sCurrencyEdit19, p.VALOR_ICMS_SUBST);
    show(ui->sCurrencyEdit20, p.BASE_ICMS);
    show(ui->sCurrencyEdit21, p.VALOR_ISENTO_ICMS);
    show(ui->sCurrencyEdit24, p.BASE_ICMS_SUBST);
    show(ui->sCurrencyEdit31, p.BASE_IPI);
    show(ui->sCurrencyEdit17, p.VALOR_ISENTO_IPI);
    show(ui->sCurrencyEdit28, p.VALOR_IPI);
    show(ui->sCurrencyEdit5, p.VALOR_PIS);
    show(ui->sCurrencyEdit6, p.VALOR_COFINS);
    show(ui->sCurrencyEdit8, p.DESCONTO);
    show(ui->sCurrencyEdit7, p.VALOR_TOTAL_II);
    show(ui->sCurrencyEdit23, p.VTOTTRIB);
    show(ui->sCurrencyEdit38, p.VALOR_TOTAL_OUTROS);
    show(ui->sCurrencyEdit11, p.VALOR_TOTALPRODUTO);
    show(ui->sCurrencyEdit12, p.VALOR_TOTALNF);
    show(ui->Total_FCP, p.VALOR_FCP);
    show(ui->Total_FCPST, p.VALOR_FCPST);
    show(ui->Total_ICMS_Deson, p.VALOR_ICMS_DESONERADO);
}

bool ItemsPage::itemPendente() const { return !ui_->sEdit22->text().isEmpty() || !ui_->sEdit31->text().isEmpty(); }

void ItemsPage::setProductSearchesAttached(bool attached) {
    for (const QLineEdit *field : {ui_->sEdit22, ui_->sEdit31}) form_->searches().setAttached(field, attached);
}

void ItemsPage::startNewInvoice() {
    Ui::ItemsPage *ui = ui_.get();
    for (QLineEdit *field : {ui->sEdit22, ui->sEdit31}) field->clear();
    ui->sComboBox24->setCurrentIndex(-1);
    ui->sDBLookupComboBox15->setKeyValue(QVariant());
    for (QTreeWidget *list : {ui->sListView1, ui->sListView4}) list->clear();
}

void ItemsPage::setItemCommandsEnabled(bool enabled) {
    for (QWidget *command : {ui_->sButton1, ui_->sButton10}) command->setEnabled(enabled);
}

void ItemsPage::enableEditing() {
    lerConfiguracao();
    Ui::ItemsPage *ui = ui_.get();
    for (QWidget *control : std::initializer_list<QWidget *>{ui->Valor_Outros,
                                                             ui->sEdit22,
                                                             ui->sEdit31,
                                                             ui->sEdit70,
                                                             ui->Subtotal,
                                                             ui->sButton1,
                                                             ui->sButton10,
                                                             ui->sComboBox19,
                                                             ui->Base_ICMS,
                                                             ui->Aliquota_ICMS,
                                                             ui->Valor_ICMS,
                                                             ui->sComboBox5,
                                                             ui->sDBLookupComboBox14,
                                                             ui->Base_IPI,
                                                             ui->Aliquota_IPI,
                                                             ui->Valor_IPI,
                                                             ui->sEdit6,
                                                             ui->sEdit120,
                                                             ui->sDBLookupComboBox15,
                                                             ui->Valor_PIS,
                                                             ui->Aliquota_PIS,
                                                             ui->Base_PIS,
                                                             ui->sDBLookupComboBox16,
                                                             ui->Base_COFINS,
                                                             ui->Aliquota_COFINS,
                                                             ui->Valor_COFINS,
                                                             ui->sDBLookupComboBox17,
                                                             ui->sCurrencyEdit32,
                                                             ui->sCurrencyEdit33,
                                                             ui->sCurrencyEdit34,
                                                             ui->sCurrencyEdit35,
                                                             ui->sButton9,
                                                             ui->sListView1,
                                                             ui->sButton4,
                                                             ui->sCurrencyEdit5,
                                                             ui->sCurrencyEdit6,
                                                             ui->sCurrencyEdit7,
                                                             ui->sCurrencyEdit8,
                                                             ui->sCurrencyEdit17,
                                                             ui->sCurrencyEdit18,
                                                             ui->sCurrencyEdit19,
                                                             ui->sCurrencyEdit20,
                                                             ui->sCurrencyEdit21,
                                                             ui->sCurrencyEdit22,
                                                             ui->sCurrencyEdit23,
                                                             ui->sCurrencyEdit24,
                                                             ui->sCurrencyEdit25,
                                                             ui->sCurrencyEdit26,
                                                             ui->sCurrencyEdit28,
                                                             ui->sCurrencyEdit29,
                                                             ui->sCurrencyEdit31}) {
        control->setEnabled(true);
    }
    // The tax fields from "% Red. BC" on have no command of their own that enables them.
    bool imposto = false;
    for (const ValorCampo &c : kValores) {
        imposto = imposto || c.campo == &Form::Perc_RedBC;
        if (imposto) (ui->*c.campo)->setEnabled(true);
    }
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui->cBenef, ui->CEST, ui->Mot_Des_ICMS, ui->Total_FCP, ui->Total_FCPST, ui->Total_ICMS_Deson,
             ui->gridLotes, ui->btnIncluirLote, ui->btnExcluirLote, ui->CodANVISA, ui->MotivoIsencaoANVISA,
             ui->PrecoMaximoConsumidor, ui->IBSCBS_cClassTrib, ui->Total_vBCIBSCBS, ui->Total_vIBSUF,
             ui->Total_vIBSMun, ui->Total_vIBS, ui->Total_vCBS}) {
        control->setEnabled(true);
    }
    for (const CampoIBSCBS &c : kCamposIBSCBS) (ui->*c.campo)->setEnabled(true);
}

void ItemsPage::closeEditing() {
    Ui::ItemsPage *ui = ui_.get();
    for (QWidget *field : std::initializer_list<QWidget *>{ui->sEdit22, ui->sEdit31, ui->sListView1}) {
        field->setEnabled(false);
    }
    for (QLineEdit *field : {ui->sEdit22, ui->sEdit31}) field->clear();
}

void ItemsPage::clearImportLists() {
    for (QTreeWidget *list : {ui_->sListView3, ui_->sListView4}) list->clear();
}

CabecalhoTotais ItemsPage::cabecalhoTotais() const {
    CabecalhoTotais c;
    c.VALOR_FRETE = frete();
    c.leiaute = leiaute_;
    c.VALOR_SEGURO = page_->seguroDaNota();
    return c;
}

void ItemsPage::mostrarTotais(const TotaisNota &t) {
    if (!t.error.isEmpty()) {
        // Nothing half updated: the page keeps its values and the user learns why.
        UserQuestions::current().inform(t.error, UserQuestions::Icon::Information, kAtencao);
        return;
    }
    Ui::ItemsPage *ui = ui_.get();
    ui->sCurrencyEdit20->setValue(t.BASE_ICMS);
    ui->sCurrencyEdit18->setValue(t.VALOR_ICMS);
    ui->sCurrencyEdit24->setValue(t.BASE_ICMS_SUBST);
    ui->sCurrencyEdit19->setValue(t.VALOR_ICMS_SUBST);
    ui->sCurrencyEdit5->setValue(t.VALOR_PIS);
    ui->sCurrencyEdit6->setValue(t.VALOR_COFINS);
    ui->sCurrencyEdit31->setValue(t.BASE_IPI);
    ui->sCurrencyEdit28->setValue(t.VALOR_IPI);
    ui->sCurrencyEdit7->setValue(t.VALOR_TOTAL_II);
    ui->sCurrencyEdit8->setValue(t.DESCONTO);
    ui->sCurrencyEdit11->setValue(t.VALOR_TOTALPRODUTO);
    ui->sCurrencyEdit38->setValue(t.VALOR_TOTAL_OUTROS);
    ui->sCurrencyEdit23->setValue(t.VTOTTRIB);
    ui->sCurrencyEdit12->setValue(t.VALOR_TOTALNF);
    ui->Total_FCP->setValue(t.VALOR_FCP);
    ui->Total_FCPST->setValue(t.VALOR_FCPST);
    ui->Total_ICMS_Deson->setValue(t.VALOR_ICMS_DESONERADO);
}

void ItemsPage::CalculodeImposto() {
    proporPedido();
    mostrarTotais(::CalculodeImposto(itens(), cabecalhoTotais()));
    mostrarTotaisIBSCBS();
}

void ItemsPage::Resumo() {
    proporPedido();
    mostrarTotais(::Resumo(itens(), cabecalhoTotais()));
    mostrarTotaisIBSCBS();
}

void ItemsPage::mostrarTotaisIBSCBS() {
    const TotalIBSCBS t = TotaisIBSCBS(itens());
    Ui::ItemsPage *ui = ui_.get();
    ui->Total_vBCIBSCBS->setValue(t.vBCIBSCBS);
    ui->Total_vIBSUF->setValue(t.vIBSUF);
    ui->Total_vIBSMun->setValue(t.vIBSMun);
    ui->Total_vIBS->setValue(t.vIBS);
    ui->Total_vCBS->setValue(t.vCBS);
}

TributacaoIBSCBS ItemsPage::tributacaoIBSCBS() const {
    const QString codigo = ui_->IBSCBS_cClassTrib->currentData().toString();
    if (codigo.isEmpty() || leiaute_ != Leiaute::V400) return {};
    const bool regimeNormal = issuerForm_->sComboBox6->currentIndex() == kRegimeNormal;
    try {
        return TributacaoDoItemIBSCBS(TabelaClassificacaoIBSCBS(), codigo, regimeNormal, page_->anoDaEmissao(),
                                      TabelaAliquotasIBSCBS());
    } catch (const ErroTabelaIBSCBS &e) {
        TributacaoIBSCBS t;
        t.tributa = true;
        t.falta = e.message();
        return t;
    }
}

void ItemsPage::mostrarClassificacaoIBSCBS(const QString &cClassTrib) {
    const QScopedValueRollback<bool> mostrando(mostrando_, true);
    QComboBox &combo = *ui_->IBSCBS_cClassTrib;
    combo.clear();
    combo.addItem(QString(), QString());
    try {
        for (const ClassificacaoIBSCBS &c : TabelaClassificacaoIBSCBS().classificacoesNFe())
            combo.addItem(QStringLiteral("%1 - %2").arg(c.cClassTrib, c.descricao), c.cClassTrib);
    } catch (const ErroTabelaIBSCBS &e) {
        UserQuestions::current().inform(e.message(), UserQuestions::Icon::Information, kAtencao);
    }
    // A classification the table no longer offers stays shown by its code, for "Adicionar" to refuse.
    if (!cClassTrib.isEmpty() && combo.findData(cClassTrib) < 0) combo.addItem(cClassTrib, cClassTrib);
    combo.setCurrentIndex(std::max(0, combo.findData(cClassTrib)));
    ui_->IBSCBS_CST->setText(CSTDaClassificacao(cClassTrib));
    mostrarCamposDoDiferimento();
}

void ItemsPage::mostrarCamposDoDiferimento() {
    const TributacaoIBSCBS ibscbs = tributacaoIBSCBS();
    for (const CampoIBSCBS &c : kCamposIBSCBS) {
        if (c.grupo != GrupoDoCampo::gDif) continue;
        CurrencyEdit *field = ui_.get()->*c.campo;
        const bool tem = TemOCampo(c, ibscbs);
        Mostrar(this, field, tem);
        if (!tem) field->setEnabled(false);
        else if (ui_->IBSCBS_cClassTrib->isEnabled()) field->setEnabled(true);
    }
}

void ItemsPage::classificacaoIBSCBSEscolhida() {
    Ui::ItemsPage *ui = ui_.get();
    ui->IBSCBS_CST->setText(CSTDaClassificacao(ui->IBSCBS_cClassTrib->currentData().toString()));
    const TributacaoIBSCBS ibscbs = tributacaoIBSCBS();
    // What the classification before proposed has no place in one that does not tax, reduce or defer.
    for (const CampoIBSCBS &c : kCamposIBSCBS) {
        if (ibscbs.aliquotas && TemOCampo(c, ibscbs)) continue;
        CurrencyEdit *field = ui->*c.campo;
        field->setValue(Decimal());
        digitados_.remove(field);
        proposto_.remove(field);
    }
    mostrarCamposDoDiferimento();
    proporBases();
    // A year without rates: the clerk is told instead of the program guessing.
    if (!ibscbs.falta.isEmpty())
        UserQuestions::current().inform(QStringLiteral("IBS/CBS: ") + ibscbs.falta, UserQuestions::Icon::Information,
                                        kAtencao);
}

bool ItemsPage::digitadoNoEditor(const CurrencyEdit *field) const {
    const auto anterior = proposto_.constFind(field);
    return digitados_.contains(field) && (anterior == proposto_.constEnd() || field->value() != *anterior);
}

namespace {

const QString kFormatoData = QStringLiteral("dd/MM/yyyy");

QString TextoDaCelula(const QTableWidget &grade, int linha, int coluna) {
    const QTableWidgetItem *celula = grade.item(linha, coluna);
    return celula ? celula->text().trimmed() : QString();
}

}  // namespace

QList<LoteItem> ItemsPage::lotesDaGrade() const {
    const QTableWidget &grade = *ui_->gridLotes;
    QList<LoteItem> lotes;
    for (int linha = 0; linha < grade.rowCount(); ++linha) {
        LoteItem lote;
        lote.LOTE = TextoDaCelula(grade, linha, 0);
        lote.QUANTIDADE = Decimal::parse(TextoDaCelula(grade, linha, 1));
        lote.DATA_FABRICACAO = QDate::fromString(TextoDaCelula(grade, linha, 2), kFormatoData);
        lote.DATA_VALIDADE = QDate::fromString(TextoDaCelula(grade, linha, 3), kFormatoData);
        lote.COD_AGREGACAO = TextoDaCelula(grade, linha, 4);
        lotes.append(lote);
    }
    return lotes;
}

void ItemsPage::mostrarLotes(const QList<LoteItem> &lotes) {
    QTableWidget &grade = *ui_->gridLotes;
    grade.setRowCount(0);
    for (const LoteItem &lote : lotes) {
        const int linha = grade.rowCount();
        grade.insertRow(linha);
        const QString textos[] = {lote.LOTE, lote.QUANTIDADE ? lote.QUANTIDADE->toString().replace(QLatin1Char('.'), QLatin1Char(',')) : QString(),
                                  lote.DATA_FABRICACAO.toString(kFormatoData), lote.DATA_VALIDADE.toString(kFormatoData),
                                  lote.COD_AGREGACAO};
        for (int coluna = 0; coluna < 5; ++coluna) grade.setItem(linha, coluna, new QTableWidgetItem(textos[coluna]));
    }
}

void ItemsPage::btnIncluirLoteClick() {
    QTableWidget &grade = *ui_->gridLotes;
    const int linha = grade.rowCount();
    grade.insertRow(linha);
    // Cells of text, so that each is typed in a line of its own.
    for (int coluna = 0; coluna < grade.columnCount(); ++coluna) grade.setItem(linha, coluna, new QTableWidgetItem(QString()));
    grade.setCurrentCell(linha, 0);
    grade.setFocus();
}

void ItemsPage::btnExcluirLoteClick() {
    QTableWidget &grade = *ui_->gridLotes;
    if (grade.currentRow() >= 0) grade.removeRow(grade.currentRow());
}

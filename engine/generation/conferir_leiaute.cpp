// The generated document against the layout, before it takes a number or is signed: what the
// authority would refuse with a bare "225: Falha no Schema XML" is refused here, naming the field
// as the order's window shows it.
#include "engine/generation/erro_geracao.h"
#include "engine/generation/generation_stages.h"
#include "engine/text_helpers.h"
#include "nfe_model/layout_check.h"

#include <QHash>
#include <QRegularExpression>

#include <optional>
#include <utility>

namespace {

struct Legenda {
    const char *campo;  // the caption beside the field
    const char *pagina;  // the page of the order's window that shows it
};

// The elements the order's window shows, by their path below infNFe; an item's tax groups as
// "det/imposto/ICMS/*/vBC" (any of the situations' groups).
const QHash<QString, Legenda> &Legendas() {
    static const QHash<QString, Legenda> legendas = {
        {QStringLiteral("ide/cUF"), {"UF", "Dados NFe"}},
        {QStringLiteral("ide/natOp"), {"Natureza da Operação", "Dados NFe"}},
        {QStringLiteral("ide/indPag"), {"Forma de Pagamento", "Dados NFe"}},
        {QStringLiteral("ide/mod"), {"Modelo", "Dados NFe"}},
        {QStringLiteral("ide/serie"), {"Série", "Dados NFe"}},
        {QStringLiteral("ide/nNF"), {"Número", "Dados NFe"}},
        {QStringLiteral("ide/dhEmi"), {"Data de Emissão", "Dados NFe"}},
        {QStringLiteral("ide/dhSaiEnt"), {"Data de Saída/Entrada", "Dados NFe"}},
        {QStringLiteral("ide/tpNF"), {"Tipo do Documento", "Dados NFe"}},
        {QStringLiteral("ide/idDest"), {"Destino de Operação", "Dados NFe"}},
        {QStringLiteral("ide/cMunFG"), {"Município de Ocorrência", "Dados NFe"}},
        {QStringLiteral("ide/tpEmis"), {"Forma de Emissão", "Dados NFe"}},
        {QStringLiteral("ide/finNFe"), {"Finalidade de Emissão", "Dados NFe"}},
        {QStringLiteral("ide/indFinal"), {"Consumidor Final", "Dados NFe"}},
        {QStringLiteral("ide/indPres"), {"Tipo Atendimento", "Dados NFe"}},
        {QStringLiteral("ide/indIntermed"), {"Intermediador", "Dados NFe"}},
        {QStringLiteral("infIntermed/CNPJ"), {"CNPJ do Intermediador", "Dados NFe"}},
        {QStringLiteral("infIntermed/idCadIntTran"), {"Identificador no Intermediador", "Dados NFe"}},
        {QStringLiteral("infRespTec/CNPJ"), {"CNPJ do Responsável Técnico", "Configurações"}},
        {QStringLiteral("infRespTec/xContato"), {"Contato do Responsável Técnico", "Configurações"}},
        {QStringLiteral("infRespTec/email"), {"E-mail do Responsável Técnico", "Configurações"}},
        {QStringLiteral("infRespTec/fone"), {"Telefone do Responsável Técnico", "Configurações"}},
        {QStringLiteral("pag/detPag/indPag"), {"Forma de Pagamento", "Dados NFe"}},
        {QStringLiteral("pag/detPag/tPag"), {"Meio de Pagamento", "Dados NFe"}},
        {QStringLiteral("pag/detPag/xPag"), {"Meio de Pagamento", "Dados NFe"}},
        {QStringLiteral("pag/detPag/vPag"), {"Valor Total Nota", "Cálculo do Imposto"}},
        {QStringLiteral("total/ICMSTot/vFCP"), {"Valor FCP", "Cálculo do Imposto"}},
        {QStringLiteral("total/ICMSTot/vFCPST"), {"Valor FCP ST", "Cálculo do Imposto"}},
        {QStringLiteral("total/ICMSTot/vFCPSTRet"), {"Valor FCP ST Retido", "Cálculo do Imposto"}},
        {QStringLiteral("total/ICMSTot/vIPIDevol"), {"Valor IPI Devolvido", "Cálculo do Imposto"}},
        {QStringLiteral("autXML/CNPJ"), {"Autorização Download", "Dados NFe"}},
        {QStringLiteral("autXML/CPF"), {"Autorização Download", "Dados NFe"}},
        {QStringLiteral("ide/NFref/refNF/CNPJ"), {"CNPJ (Somente Números)", "NF-e/CT-e/Nota Fiscal Referenciada"}},
        {QStringLiteral("emit/CNPJ"), {"CNPJ", "Dados Emitente"}},
        {QStringLiteral("emit/CPF"), {"CNPJ", "Dados Emitente"}},
        {QStringLiteral("emit/xNome"), {"Nome/Razão Social", "Dados Emitente"}},
        {QStringLiteral("emit/xFant"), {"Nome Fantasia", "Dados Emitente"}},
        {QStringLiteral("emit/IE"), {"Insc. Est.", "Dados Emitente"}},
        {QStringLiteral("emit/IM"), {"Inscrição Municipal", "Dados Emitente"}},
        {QStringLiteral("emit/CNAE"), {"CNAE Fiscal", "Dados Emitente"}},
        {QStringLiteral("emit/CRT"), {"Regime Tributário", "Dados Emitente"}},
        {QStringLiteral("emit/enderEmit/xLgr"), {"Logradouro", "Dados Emitente"}},
        {QStringLiteral("emit/enderEmit/nro"), {"Número", "Dados Emitente"}},
        {QStringLiteral("emit/enderEmit/xCpl"), {"Complemeto", "Dados Emitente"}},
        {QStringLiteral("emit/enderEmit/xBairro"), {"Bairro", "Dados Emitente"}},
        {QStringLiteral("emit/enderEmit/cMun"), {"Município", "Dados Emitente"}},
        {QStringLiteral("emit/enderEmit/UF"), {"UF", "Dados Emitente"}},
        {QStringLiteral("emit/enderEmit/CEP"), {"CEP", "Dados Emitente"}},
        {QStringLiteral("emit/enderEmit/cPais"), {"País", "Dados Emitente"}},
        {QStringLiteral("emit/enderEmit/fone"), {"Telefone", "Dados Emitente"}},
        {QStringLiteral("dest/CNPJ"), {"CPF/CNPJ", "Dados Cliente"}},
        {QStringLiteral("dest/CPF"), {"CPF/CNPJ", "Dados Cliente"}},
        {QStringLiteral("dest/xNome"), {"Nome/Razão Social", "Dados Cliente"}},
        {QStringLiteral("dest/indIEDest"), {"Indicador da IE do Destinatário", "Dados Cliente"}},
        {QStringLiteral("dest/IE"), {"Insc. Est.", "Dados Cliente"}},
        {QStringLiteral("dest/email"), {"E-Mail", "Dados Cliente"}},
        {QStringLiteral("dest/enderDest/xLgr"), {"Logradouro", "Dados Cliente"}},
        {QStringLiteral("dest/enderDest/nro"), {"Nº", "Dados Cliente"}},
        {QStringLiteral("dest/enderDest/xCpl"), {"Complemento", "Dados Cliente"}},
        {QStringLiteral("dest/enderDest/xBairro"), {"Bairro", "Dados Cliente"}},
        {QStringLiteral("dest/enderDest/cMun"), {"Município", "Dados Cliente"}},
        {QStringLiteral("dest/enderDest/UF"), {"UF", "Dados Cliente"}},
        {QStringLiteral("dest/enderDest/CEP"), {"CEP", "Dados Cliente"}},
        {QStringLiteral("dest/enderDest/cPais"), {"País", "Dados Cliente"}},
        {QStringLiteral("dest/enderDest/fone"), {"Telefone", "Dados Cliente"}},
        {QStringLiteral("transp/transporta/CNPJ"), {"C.N.P.J/C.P.F", "Transportadora"}},
        {QStringLiteral("transp/transporta/CPF"), {"C.N.P.J/C.P.F", "Transportadora"}},
        {QStringLiteral("transp/transporta/xNome"), {"Nome / Razão Social", "Transportadora"}},
        {QStringLiteral("transp/transporta/IE"), {"Inscrição Estadual", "Transportadora"}},
        {QStringLiteral("transp/transporta/xEnder"), {"Endereço", "Transportadora"}},
        {QStringLiteral("transp/transporta/xMun"), {"Município", "Transportadora"}},
        {QStringLiteral("transp/transporta/UF"), {"UF", "Transportadora"}},
        {QStringLiteral("transp/veicTransp/placa"), {"Placa do Veiculo", "Transportadora"}},
        {QStringLiteral("transp/veicTransp/UF"), {"UF", "Transportadora"}},
        {QStringLiteral("infAdic/infAdFisco"), {"Informações Adicionais de Interesse do Fisco", "Informações Adicionais"}},
        {QStringLiteral("infAdic/infCpl"),
         {"Informações Complementares de Interesse do Contribuinte", "Informações Adicionais"}},
        {QStringLiteral("det/prod/cProd"), {"Referência", "Dados Produtos"}},
        {QStringLiteral("det/prod/xProd"), {"Produto", "Dados Produtos"}},
        {QStringLiteral("det/prod/cEAN"), {"EAN", "Dados Produtos"}},
        {QStringLiteral("det/prod/NCM"), {"NCM", "Dados Produtos"}},
        {QStringLiteral("det/prod/CFOP"), {"CFOP", "Dados Produtos"}},
        {QStringLiteral("det/prod/uCom"), {"Unidade", "Dados Produtos"}},
        {QStringLiteral("det/prod/qCom"), {"Quantidade", "Dados Produtos"}},
        {QStringLiteral("det/prod/vUnCom"), {"Valor Unit. Com.", "Dados Produtos"}},
        {QStringLiteral("det/prod/vDesc"), {"Desc. (R$)", "Dados Produtos"}},
        {QStringLiteral("det/prod/vOutro"), {"Valor Outros", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/orig"), {"Origem", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/modBC"), {"Modalidade", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vBC"), {"Base ICMS", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/pICMS"), {"ICMS (%)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vICMS"), {"ICMS (R$)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/modBCST"), {"Modalidade BC ICMSST", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/pRedBCST"), {"Redução ICMSST", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/pMVAST"), {"Margem ICMSST", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vBCST"), {"Base ICMSST", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/pICMSST"), {"ICMSST (%)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vICMSST"), {"ICMSST (R$)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/pRedBC"), {"% Red. BC", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vICMSDeson"), {"Valor ICMS Deson.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/motDesICMS"), {"Motivo Deson.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/pDif"), {"% Diferimento", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vICMSOp"), {"Valor ICMS Op.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vICMSDif"), {"Valor ICMS Diferido", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vBCSTRet"), {"BC ST Retido", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/pST"), {"% ST Retido", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vICMSSubstituto"), {"ICMS Substituto", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vICMSSTRet"), {"ICMS ST Retido", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/pCredSN"), {"% Crédito SN", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vCredICMSSN"), {"Valor Crédito SN", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vBCFCP"), {"BC FCP", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/pFCP"), {"% FCP", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vFCP"), {"Valor FCP", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vBCFCPST"), {"BC FCP ST", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/pFCPST"), {"% FCP ST", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vFCPST"), {"Valor FCP ST", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vBCFCPSTRet"), {"BC FCP ST Ret.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/pFCPSTRet"), {"% FCP ST Ret.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMS/*/vFCPSTRet"), {"Valor FCP ST Ret.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/PIS/*/qBCProd"), {"Qtd. BC PIS", "Dados Produtos"}},
        {QStringLiteral("det/imposto/PIS/*/vAliqProd"), {"Alíq. PIS (R$)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/COFINS/*/qBCProd"), {"Qtd. BC COFINS", "Dados Produtos"}},
        {QStringLiteral("det/imposto/COFINS/*/vAliqProd"), {"Alíq. COFINS (R$)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMSUFDest/vBCUFDest"), {"BC ICMS UF Dest.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMSUFDest/pICMSUFDest"), {"% ICMS UF Dest.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMSUFDest/pICMSInter"), {"% ICMS Interest.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/ICMSUFDest/pFCPUFDest"), {"% FCP UF Dest.", "Dados Produtos"}},
        {QStringLiteral("det/prod/cBenef"), {"cBenef", "Dados Produtos"}},
        {QStringLiteral("det/prod/CEST"), {"CEST", "Dados Produtos"}},
        {QStringLiteral("det/prod/rastro"), {"Lotes", "Dados Produtos"}},
        {QStringLiteral("det/prod/rastro/nLote"), {"Lote", "Dados Produtos"}},
        {QStringLiteral("det/prod/rastro/qLote"), {"Quantidade do Lote", "Dados Produtos"}},
        {QStringLiteral("det/prod/rastro/dFab"), {"Fabricação do Lote", "Dados Produtos"}},
        {QStringLiteral("det/prod/rastro/dVal"), {"Validade do Lote", "Dados Produtos"}},
        {QStringLiteral("det/prod/rastro/cAgreg"), {"Agregação do Lote", "Dados Produtos"}},
        {QStringLiteral("det/prod/med/cProdANVISA"), {"Código ANVISA", "Dados Produtos"}},
        {QStringLiteral("det/prod/med/xMotivoIsencao"), {"Motivo da Isenção ANVISA", "Dados Produtos"}},
        {QStringLiteral("det/prod/med/vPMC"), {"Preço Máximo ao Consumidor", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IPI/cEnq"), {"SitEnquad", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IPI/clEnq"), {"ClEnq", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IPI/*/vBC"), {"Base IPI", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IPI/*/pIPI"), {"IPI (%)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IPI/*/vIPI"), {"IPI (R$)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/PIS/*/vBC"), {"Base PIS", "Dados Produtos"}},
        {QStringLiteral("det/imposto/PIS/*/pPIS"), {"PIS (%)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/PIS/*/vPIS"), {"PIS (R$)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/COFINS/*/vBC"), {"Base COFINS", "Dados Produtos"}},
        {QStringLiteral("det/imposto/COFINS/*/pCOFINS"), {"COFINS (%)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/COFINS/*/vCOFINS"), {"COFINS (R$)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/II/vBC"), {"Base II", "Dados Produtos"}},
        {QStringLiteral("det/imposto/II/vII"), {"Valor II", "Dados Produtos"}},
        {QStringLiteral("det/imposto/II/vDespAdu"), {"Despesa Adu.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/II/vIOF"), {"Valor IOF", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/CST"), {"Situação IBS/CBS (CST)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/cClassTrib"), {"Classificação IBS/CBS (cClassTrib)", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/vBC"), {"Base IBS/CBS", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSUF/pIBSUF"), {"% IBS UF", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSUF/gDif/pDif"), {"% Dif. IBS UF", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSUF/gDif/vDif"), {"V. Dif. IBS UF", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSUF/gRed/pRedAliq"), {"% Redução IBS UF", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSUF/gRed/pAliqEfet"), {"% Efetivo IBS UF", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSUF/vIBSUF"), {"Valor IBS UF", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSMun/pIBSMun"), {"% IBS Mun.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSMun/gDif/pDif"), {"% Dif. IBS Mun.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSMun/gDif/vDif"), {"V. Dif. IBS Mun.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSMun/gRed/pRedAliq"), {"% Redução IBS Mun.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSMun/gRed/pAliqEfet"), {"% Efetivo IBS Mun.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gIBSMun/vIBSMun"), {"Valor IBS Mun.", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gCBS/pCBS"), {"% CBS", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gCBS/gDif/pDif"), {"% Dif. CBS", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gCBS/gDif/vDif"), {"V. Dif. CBS", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gCBS/gRed/pRedAliq"), {"% Redução CBS", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gCBS/gRed/pAliqEfet"), {"% Efetivo CBS", "Dados Produtos"}},
        {QStringLiteral("det/imposto/IBSCBS/gIBSCBS/gCBS/vCBS"), {"Valor CBS", "Dados Produtos"}},
    };
    return legendas;
}

// The path below infNFe ("dest/enderDest/fone").
QString Caminho(const LayoutTypes::Element *e) {
    static const QString raiz = QStringLiteral("NFe/infNFe/");
    return e->path.startsWith(raiz) ? e->path.mid(raiz.size()) : e->path;
}

// A field as the clerk finds it: its caption and page where the window shows it, and its element.
QString CampoDoCaminho(const QString &caminho) {
    auto legenda = Legendas().constFind(caminho);
    if (legenda == Legendas().cend()) {
        QStringList partes = caminho.split(QLatin1Char('/'));
        if (partes.size() == 5 && partes[0] == QLatin1String("det")) partes[3] = QStringLiteral("*");
        legenda = Legendas().constFind(partes.join(QLatin1Char('/')));
    }
    if (legenda == Legendas().cend()) return caminho;
    return QStringLiteral("\"%1\" (%2, %3)")
        .arg(QString::fromUtf8(legenda->campo), QString::fromUtf8(legenda->pagina), caminho);
}

QString Campo(const LayoutTypes::Element *e) { return CampoDoCaminho(Caminho(e)); }

// The field and the CNPJ of a value refused only because the CNPJ is in the Receita's alphanumeric
// form, which only layout 4.00 takes; the key (infNFe's Id), checked before the fields, carries
// the issuer's.
std::optional<std::pair<QString, QString>> CnpjSoDo400(const LayoutFault &f) {
    static const QRegularExpression forma(QStringLiteral("^[0-9A-Z]{12}[0-9]{2}$"));
    if (!f.element) return std::nullopt;
    std::pair<QString, QString> achado;
    if (f.element->path.endsWith(QLatin1String("/CNPJ"))) {
        achado = {Campo(f.element), f.value};
    } else if (f.element->path.endsWith(QLatin1String("@Id")) && f.value.startsWith(QLatin1String("NFe")) &&
               ChaveAcessoBemFormada(f.value.mid(3))) {
        achado = {CampoDoCaminho(QStringLiteral("emit/CNPJ")), f.value.mid(9, 14)};
    } else {
        return std::nullopt;
    }
    if (!CnpjAlfanumerico(achado.second) || !forma.match(achado.second).hasMatch()) return std::nullopt;
    return achado;
}

QString Descricao(const LayoutFault &f) {
    using Kind = LayoutFault::Kind;
    const QString campo = Campo(f.element);
    switch (f.kind) {
        case Kind::Value:
            if (const auto cnpj = CnpjSoDo400(f)) {
                return QStringLiteral("%1: o CNPJ alfanumérico \"%2\" só é aceito no leiaute 4.00 (VersaoXML da seção "
                                      "[NFe] da configuração).")
                    .arg(cnpj->first, cnpj->second);
            }
            return f.value.isEmpty()
                       ? QStringLiteral("%1 não preenchido (o leiaute exige %2).").arg(campo, f.rule)
                       : QStringLiteral("%1: o leiaute não aceita \"%2\" (%3).").arg(campo, f.value, f.rule);
        case Kind::Missing: {
            QStringList outros;
            for (const LayoutTypes::Element *o : f.others) outros << Campo(o);
            return outros.isEmpty() ? QStringLiteral("%1 não preenchido (o leiaute o exige).").arg(campo)
                                    : QStringLiteral("%1 ou %2 não preenchido (o leiaute exige um deles).")
                                          .arg(campo, outros.join(QStringLiteral(" ou ")));
        }
        case Kind::Excess:
            return QStringLiteral("%1: a nota tem %2; o leiaute aceita no máximo %3.")
                .arg(campo)
                .arg(f.count)
                .arg(f.allowed);
        case Kind::Together:
            return QStringLiteral("%1 e %2: o leiaute aceita só um deles.").arg(campo, Campo(f.others.value(0)));
        case Kind::Undeclared:
            return QStringLiteral("%1: o leiaute não declara o elemento %2.").arg(campo, f.name);
        case Kind::OutOfPlace:
            return QStringLiteral("%1: fora da ordem do leiaute.").arg(campo);
        case Kind::Version:
            return QStringLiteral("A versão do leiaute \"%1\" (infNFe/@versao) não é 3.10 nem 4.00.").arg(f.value);
    }
    return campo;
}

}  // namespace

void ConferirLeiaute(IXMLTNFe &nfe) {
    const std::optional<LayoutFault> falta = CheckLayout(nfe);
    if (!falta) return;
    const QString item = falta->item > 0 ? QStringLiteral("Item %1: ").arg(falta->item) : QString();
    throw ErroGeracao(item + Descricao(*falta));
}

#include "engine/invoice/campos_icms.h"

namespace {

using C = CampoICMS;

const QList<CampoICMS> kFCP{C::BaseFCP, C::AliquotaFCP, C::ValorFCP};
const QList<CampoICMS> kFCPST{C::BaseFCPST, C::AliquotaFCPST, C::ValorFCPST};
const QList<CampoICMS> kRetido{C::BaseSTRetido, C::ICMSSTRetido};
const QList<CampoICMS> kRetido400{C::AliquotaSTRetido, C::ICMSSubstituto, C::BaseFCPSTRetido, C::AliquotaFCPSTRetido,
                                  C::ValorFCPSTRetido};
const QList<CampoICMS> kProprio{C::ModalidadeBC, C::BaseICMS, C::AliquotaICMS, C::ValorICMS};
const QList<CampoICMS> kDesoneracao{C::ValorDesonerado, C::MotivoDesoneracao};

}  // namespace

QList<CampoICMS> CamposDoICMS(const QString &situacao, Leiaute leiaute) {
    const QString s = situacao.trimmed();
    const bool v400 = leiaute == Leiaute::V400;
    QList<CampoICMS> campos;
    if (s.isEmpty()) return kProprio;
    // ICMS00 carries pFCP and vFCP over its own base; the groups after it name the FCP base too.
    if (s == QLatin1String("00")) {
        campos << kProprio;
        if (v400) campos << C::AliquotaFCP << C::ValorFCP;
    } else if (s == QLatin1String("10")) {
        campos << kProprio;
        if (v400) campos << kFCP;
        campos << C::GrupoST;
        if (v400) campos << kFCPST;
    } else if (s == QLatin1String("20")) {
        campos << C::ModalidadeBC << C::ReducaoBC << C::BaseICMS << C::AliquotaICMS << C::ValorICMS;
        if (v400) campos << kFCP;
        campos << kDesoneracao;
    } else if (s == QLatin1String("30")) {
        campos << C::GrupoST;
        if (v400) campos << kFCPST;
        campos << kDesoneracao;
    } else if (s == QLatin1String("40") || s == QLatin1String("41") || s == QLatin1String("50")) {
        campos << kDesoneracao;
    } else if (s == QLatin1String("51")) {
        campos << C::ModalidadeBC << C::ReducaoBC << C::BaseICMS << C::AliquotaICMS << C::ValorOperacao
               << C::Diferimento << C::ValorDiferido << C::ValorICMS;
        if (v400) campos << kFCP;
    } else if (s == QLatin1String("60") || s == QLatin1String("500")) {
        campos << kRetido;
        if (v400) campos << kRetido400;
    } else if (s == QLatin1String("70") || s == QLatin1String("90")) {
        campos << C::ModalidadeBC << C::ReducaoBC << C::BaseICMS << C::AliquotaICMS;
        // From 4.00 on, 90 may defer part of its ICMS as 51 does.
        if (v400 && s == QLatin1String("90")) campos << C::ValorOperacao << C::Diferimento << C::ValorDiferido;
        campos << C::ValorICMS;
        if (v400) campos << kFCP;
        campos << C::GrupoST;
        if (v400) campos << kFCPST;
        campos << kDesoneracao;
    } else if (s == QLatin1String("101")) {
        campos << C::AliquotaCreditoSN << C::ValorCreditoSN;
    } else if (s == QLatin1String("102") || s == QLatin1String("103") || s == QLatin1String("300") ||
               s == QLatin1String("400")) {
    } else if (s == QLatin1String("201") || s == QLatin1String("202") || s == QLatin1String("203")) {
        // The ST deducts what the own operation would pay at its rate; 201 also grants the credit.
        campos << C::GrupoST;
        if (v400) campos << kFCPST;
        if (s == QLatin1String("201")) campos << C::AliquotaICMS << C::AliquotaCreditoSN << C::ValorCreditoSN;
    } else if (s == QLatin1String("900")) {
        campos << C::ModalidadeBC << C::BaseICMS << C::ReducaoBC << C::AliquotaICMS << C::ValorICMS << C::GrupoST;
        if (v400) campos << kFCPST;
        campos << C::AliquotaCreditoSN << C::ValorCreditoSN;
    }
    return campos;
}

bool ICMSOpcional(const QString &situacao) {
    const QString s = situacao.trimmed();
    return s == QLatin1String("90") || s == QLatin1String("900");
}

bool PautaNaModalidadeST(int modalidadeST) { return modalidadeST == 0 || modalidadeST == 5; }

QList<std::pair<QString, QString>> MotivosDesoneracao(const QString &situacao) {
    static const QList<std::pair<QString, QString>> kTodos{
        {QStringLiteral("1"), QStringLiteral("Táxi")},
        {QStringLiteral("3"), QStringLiteral("Uso na agropecuária")},
        {QStringLiteral("4"), QStringLiteral("Frotista/Locadora")},
        {QStringLiteral("5"), QStringLiteral("Diplomático/Consular")},
        {QStringLiteral("6"), QStringLiteral("Utilitários e Motocicletas da Amazônia Ocidental e Áreas de Livre Comércio")},
        {QStringLiteral("7"), QStringLiteral("SUFRAMA")},
        {QStringLiteral("8"), QStringLiteral("Venda a Órgão Público")},
        {QStringLiteral("9"), QStringLiteral("Outros")},
        {QStringLiteral("10"), QStringLiteral("Deficiente Condutor")},
        {QStringLiteral("11"), QStringLiteral("Deficiente Não Condutor")},
        {QStringLiteral("12"), QStringLiteral("Fomento agropecuário")},
        {QStringLiteral("16"), QStringLiteral("Olimpíadas Rio 2016")},
        {QStringLiteral("90"), QStringLiteral("Solicitado pelo Fisco")},
    };
    // The codes each group's motDesICMS accepts in the layout's schema.
    const QString s = situacao.trimmed();
    QStringList codigos;
    if (s == QLatin1String("20")) {
        codigos = {QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
                   QStringLiteral("12")};
    } else if (s == QLatin1String("30")) {
        codigos = {QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("9")};
    } else if (s == QLatin1String("40") || s == QLatin1String("41") || s == QLatin1String("50")) {
        codigos = {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                   QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                   QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("16"), QStringLiteral("90")};
    } else if (s == QLatin1String("70") || s == QLatin1String("90")) {
        codigos = {QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("12")};
    }
    QList<std::pair<QString, QString>> motivos;
    for (const auto &motivo : kTodos) {
        if (codigos.contains(motivo.first)) motivos << motivo;
    }
    return motivos;
}

bool PartilhaComDestino(const Pedido &pedido) {
    return pedido.IDDEST == 2 && pedido.INDFINAL == 1 && pedido.INDIE_DESTINATARIO == 9;
}

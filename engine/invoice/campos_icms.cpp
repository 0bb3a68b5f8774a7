#include "engine/invoice/campos_icms.h"

#include <algorithm>

#include "engine/invoice/tax_groups.h"

QList<CampoICMS> CamposDoICMS(const QString &situacao, Leiaute leiaute) {
    if (situacao.trimmed().isEmpty())
        return {CampoICMS::ModalidadeBC, CampoICMS::BaseICMS, CampoICMS::AliquotaICMS, CampoICMS::ValorICMS};
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::ICMS, situacao);
    return grupo ? grupo->campos(leiaute) : QList<CampoICMS>{};
}

QList<CampoICMS> CamposDoICMSNosLeiautes(const QString &situacao) {
    QList<CampoICMS> campos;
    for (const RegistroLeiaute &registro : RegistrosLeiaute()) {
        for (CampoICMS campo : CamposDoICMS(situacao, registro.leiaute)) {
            if (!campos.contains(campo)) campos << campo;
        }
    }
    return campos;
}

QList<MembroGrupo> MembrosDoEditor(const QString &situacao, Leiaute leiaute) {
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::ICMS, situacao);
    return grupo ? grupo->membrosDaTabela(leiaute) : QList<MembroGrupo>{};
}

QList<MembroGrupo> MembrosDoEditor() {
    QList<MembroGrupo> membros;
    for (const GrupoImposto &g : GruposImposto()) {
        for (const MembroGrupo &m : g.membros) {
            if (!m.rotulo || g.tributo != Tributo::ICMS) continue;
            const bool visto = std::any_of(membros.begin(), membros.end(),
                                           [&](const MembroGrupo &outro) { return outro.coluna == m.coluna; });
            if (!visto) membros << m;
        }
    }
    return membros;
}

bool ICMSOpcional(const QString &situacao) {
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::ICMS, situacao);
    return grupo && grupo->opcional;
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
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::ICMS, situacao);
    const QStringList codigos = grupo ? grupo->motivos : QStringList();
    QList<std::pair<QString, QString>> motivos;
    for (const auto &motivo : kTodos) {
        if (codigos.contains(motivo.first)) motivos << motivo;
    }
    return motivos;
}

QList<std::pair<int, QString>> OpcoesDeduzDesonerado() {
    return {{0, QStringLiteral("0 - Não deduz do valor do item")}, {1, QStringLiteral("1 - Deduz do valor do item")}};
}

bool DesoneracaoDeduzida(const ItemPedido &item, Leiaute leiaute) {
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::ICMS, item.S_TRIB);
    const MembroGrupo *indicador = grupo ? grupo->membro("indDeduzDeson", leiaute) : nullptr;
    if (!indicador) return true;
    return TextoDoCodigo(item, indicador->codigo).trimmed() != QLatin1String("0");
}

QString AvisoAntesDoItem(const QString &nomeEmitente, std::optional<int> crt) {
    if (!nomeEmitente.trimmed().isEmpty() || crt.value_or(0) > 0) return QString();
    return QStringLiteral("Escolha o Emitente antes de adicionar produtos.");
}

bool PartilhaComDestino(const Pedido &pedido) {
    return pedido.IDDEST == 2 && pedido.INDFINAL == 1 && pedido.INDIE_DESTINATARIO == 9;
}

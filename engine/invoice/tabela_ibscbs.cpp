#include "engine/invoice/tabela_ibscbs.h"

#include "common/app_folder.h"
#include "engine/replaceable_table.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace {

const QString kNomeSituacoes = QStringLiteral("ibscbs_cst.csv");
const QString kNomeClassificacoes = QStringLiteral("ibscbs_cclasstrib.csv");

// A row of a file and the line it starts on.
struct Registro {
    int linha = 0;
    QStringList campos;
};

// The authority's files are ";" separated; a description that holds a line break or a ";" comes in
// double quotes, a quote inside doubled.
QList<Registro> Registros(const QByteArray &bytes) {
    QString texto = QString::fromUtf8(bytes);
    if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
    QList<Registro> registros;
    Registro atual{1, {}};
    QString campo;
    bool entreAspas = false;
    bool algo = false;  // the row has begun
    int linha = 1;
    const auto fecharRegistro = [&] {
        if (algo) {
            atual.campos << campo;
            registros << atual;
        }
        atual = Registro{linha, {}};
        campo.clear();
        algo = false;
    };
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (entreAspas) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < texto.size() && texto[i + 1] == QLatin1Char('"')) {
                    campo += c;
                    ++i;
                } else {
                    entreAspas = false;
                }
            } else {
                if (c == QLatin1Char('\n')) ++linha;
                campo += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && campo.isEmpty()) {
            entreAspas = true;
            algo = true;
        } else if (c == QLatin1Char(';')) {
            atual.campos << campo;
            campo.clear();
            algo = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto[i + 1] == QLatin1Char('\n')) ++i;
            ++linha;
            fecharRegistro();
        } else {
            campo += c;
            if (!c.isSpace()) algo = true;
        }
    }
    fecharRegistro();
    return registros;
}

// The rows of one file, each field reached by its column's name.
class Arquivo {
public:
    Arquivo(const QByteArray &bytes, QString nome, const QStringList &colunas) : nome_(std::move(nome)) {
        registros_ = Registros(bytes);
        if (registros_.isEmpty()) recusar(1, QStringLiteral("o arquivo está vazio."));
        QStringList cabecalho;
        for (const QString &coluna : registros_.takeFirst().campos) cabecalho << coluna.trimmed().toLower();
        for (const QString &coluna : colunas) {
            const qsizetype indice = cabecalho.indexOf(coluna.toLower());
            if (indice < 0) recusar(1, QStringLiteral("falta a coluna %1.").arg(coluna));
            indices_.insert(coluna, indice);
        }
    }

    const QList<Registro> &registros() const { return registros_; }

    QString campo(const Registro &registro, const QString &coluna) const {
        return registro.campos.value(indices_.value(coluna)).trimmed();
    }

    [[noreturn]] void recusar(int linha, const QString &motivo) const {
        throw ErroTabelaIBSCBS(QStringLiteral("A tabela do IBS e da CBS %1 não pode ser usada: linha %2, %3")
                                   .arg(nome_)
                                   .arg(linha)
                                   .arg(motivo));
    }
    [[noreturn]] void recusarCampo(const Registro &registro, const QString &coluna, const QString &motivo) const {
        recusar(registro.linha, QStringLiteral("coluna %1 (\"%2\"): %3").arg(coluna, campo(registro, coluna), motivo));
    }

    QString codigo(const Registro &registro, const QString &coluna, int digitos) const {
        const QString valor = campo(registro, coluna);
        static const QRegularExpression soDigitos(QStringLiteral("^\\d+$"));
        if (valor.size() != digitos || !soDigitos.match(valor).hasMatch())
            recusarCampo(registro, coluna, QStringLiteral("informe %1 dígitos.").arg(digitos));
        return valor;
    }

    bool marca(const Registro &registro, const QString &coluna) const {
        const QString valor = campo(registro, coluna);
        if (valor != QLatin1String("S") && valor != QLatin1String("N"))
            recusarCampo(registro, coluna, QStringLiteral("informe S ou N."));
        return valor == QLatin1String("S");
    }

    Decimal percentual(const Registro &registro, const QString &coluna) const {
        const std::optional<Decimal> valor = Decimal::parse(campo(registro, coluna));
        if (!valor || *valor < Decimal() || *valor > Decimal::fromInteger(100))
            recusarCampo(registro, coluna, QStringLiteral("informe um percentual de 0 a 100."));
        return *valor;
    }

    QString texto(const Registro &registro, const QString &coluna) const {
        const QString valor = campo(registro, coluna);
        if (valor.isEmpty()) recusarCampo(registro, coluna, QStringLiteral("não pode ficar em branco."));
        return valor;
    }

private:
    QString nome_;
    QList<Registro> registros_;
    QHash<QString, qsizetype> indices_;
};

const QString cCST = QStringLiteral("CST");
const QString cDescricao = QStringLiteral("descricao");

QList<SituacaoIBSCBS> LerSituacoes(const QByteArray &bytes, const QString &nome) {
    const QString tributacao = QStringLiteral("tributacao"), reducao = QStringLiteral("reducao"),
                  transf = QStringLiteral("transfCredito"), dif = QStringLiteral("diferimento"),
                  mono = QStringLiteral("monofasica"), zfm = QStringLiteral("credPresumidoZFM"),
                  ajuste = QStringLiteral("ajusteCredito");
    const Arquivo arquivo(bytes, nome, {cCST, cDescricao, tributacao, reducao, transf, dif, mono, zfm, ajuste});
    QList<SituacaoIBSCBS> situacoes;
    QSet<QString> vistos;
    for (const Registro &r : arquivo.registros()) {
        SituacaoIBSCBS s;
        s.cst = arquivo.codigo(r, cCST, 3);
        if (vistos.contains(s.cst)) arquivo.recusarCampo(r, cCST, QStringLiteral("a situação já está na tabela."));
        vistos.insert(s.cst);
        s.descricao = arquivo.texto(r, cDescricao);
        s.tributacao = arquivo.marca(r, tributacao);
        s.reducao = arquivo.campo(r, reducao);
        static const QStringList marcasDaReducao = {QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("A")};
        if (!marcasDaReducao.contains(s.reducao))
            arquivo.recusarCampo(r, reducao, QStringLiteral("informe S, N ou A."));
        s.transfCredito = arquivo.marca(r, transf);
        s.diferimento = arquivo.marca(r, dif);
        s.monofasica = arquivo.marca(r, mono);
        s.credPresumidoZFM = arquivo.marca(r, zfm);
        s.ajusteCredito = arquivo.marca(r, ajuste);
        situacoes << s;
    }
    return situacoes;
}

QList<ClassificacaoIBSCBS> LerClassificacoes(const QByteArray &bytes, const QString &nome,
                                             const QList<SituacaoIBSCBS> &situacoes) {
    const QString cClass = QStringLiteral("cClassTrib"), redIBS = QStringLiteral("pRedIBS"),
                  redCBS = QStringLiteral("pRedCBS"), redBC = QStringLiteral("reducaoBC"),
                  regular = QStringLiteral("tribRegular"), presumido = QStringLiteral("credPresumido"),
                  estorno = QStringLiteral("estornoCredito"), tipo = QStringLiteral("tipoAliquota"),
                  documentos = QStringLiteral("documentos"), anexo = QStringLiteral("anexoLC214");
    const Arquivo arquivo(bytes, nome,
                          {cClass, cCST, cDescricao, redIBS, redCBS, redBC, regular, presumido, estorno, tipo,
                           documentos, anexo});
    QSet<QString> conhecidas;
    for (const SituacaoIBSCBS &s : situacoes) conhecidas.insert(s.cst);
    QList<ClassificacaoIBSCBS> classificacoes;
    QSet<QString> vistos;
    for (const Registro &r : arquivo.registros()) {
        ClassificacaoIBSCBS c;
        c.cClassTrib = arquivo.codigo(r, cClass, 6);
        if (vistos.contains(c.cClassTrib))
            arquivo.recusarCampo(r, cClass, QStringLiteral("a classificação já está na tabela."));
        vistos.insert(c.cClassTrib);
        c.cst = arquivo.codigo(r, cCST, 3);
        if (c.cst != CSTDaClassificacao(c.cClassTrib))
            arquivo.recusarCampo(r, cCST, QStringLiteral("não são os três primeiros dígitos da classificação %1.")
                                              .arg(c.cClassTrib));
        if (!conhecidas.contains(c.cst))
            arquivo.recusarCampo(r, cCST, QStringLiteral("a tabela de situações não tem essa situação."));
        c.descricao = arquivo.texto(r, cDescricao);
        c.pRedIBS = arquivo.percentual(r, redIBS);
        c.pRedCBS = arquivo.percentual(r, redCBS);
        c.reducaoBC = arquivo.marca(r, redBC);
        c.tribRegular = arquivo.marca(r, regular);
        c.credPresumido = arquivo.marca(r, presumido);
        c.estornoCredito = arquivo.marca(r, estorno);
        c.tipoAliquota = arquivo.texto(r, tipo);
        for (const QString &documento : arquivo.campo(r, documentos).split(QLatin1Char(','), Qt::SkipEmptyParts))
            c.documentos << documento.trimmed();
        c.anexoLC214 = arquivo.campo(r, anexo);
        classificacoes << c;
    }
    return classificacoes;
}

using Arquivos = ReplaceableTable<TabelaIBSCBS, ErroTabelaIBSCBS>;

// The situations first, then the classifications: each is read against the situations.
Arquivos &Tabela() {
    static Arquivos tabela(
        ReplaceableFiles({kNomeSituacoes, kNomeClassificacoes}, QStringLiteral(":/qvnfe/data/"),
                         QStringLiteral("IBS/CBS table")),
        QStringLiteral("A tabela do IBS e da CBS"),
        [](const QList<QByteArray> &conteudos, const QStringList &nomes) {
            return LerTabelaIBSCBS(conteudos[0], nomes[0], conteudos[1], nomes[1]);
        },
        Arquivos::WhenBroken::Refuse);
    return tabela;
}

}  // namespace

const SituacaoIBSCBS *TabelaIBSCBS::situacao(const QString &cst) const {
    for (const SituacaoIBSCBS &s : situacoes) {
        if (s.cst == cst.trimmed()) return &s;
    }
    return nullptr;
}

const ClassificacaoIBSCBS *TabelaIBSCBS::classificacao(const QString &cClassTrib) const {
    for (const ClassificacaoIBSCBS &c : classificacoes) {
        if (c.cClassTrib == cClassTrib.trimmed()) return &c;
    }
    return nullptr;
}

QList<ClassificacaoIBSCBS> TabelaIBSCBS::classificacoesNFe(const QString &cst) const {
    QList<ClassificacaoIBSCBS> escolhidas;
    for (const ClassificacaoIBSCBS &c : classificacoes) {
        if (c.paraNFe() && (cst.isEmpty() || c.cst == cst.trimmed())) escolhidas << c;
    }
    return escolhidas;
}

QList<SituacaoIBSCBS> TabelaIBSCBS::situacoesNFe() const {
    QList<SituacaoIBSCBS> escolhidas;
    for (const SituacaoIBSCBS &s : situacoes) {
        if (!classificacoesNFe(s.cst).isEmpty()) escolhidas << s;
    }
    return escolhidas;
}

QString CSTDaClassificacao(const QString &cClassTrib) { return cClassTrib.trimmed().left(3); }

QString RecusaClassificacaoIBSCBS(const TabelaIBSCBS &tabela, const QString &cst, const QString &cClassTrib) {
    const QString situacao = cst.trimmed(), codigo = cClassTrib.trimmed();
    if (situacao.isEmpty() && codigo.isEmpty()) return QString();
    if (codigo.isEmpty()) return QStringLiteral("informe a classificação (cClassTrib) da situação %1.").arg(situacao);
    const ClassificacaoIBSCBS *classificacao = tabela.classificacao(codigo);
    if (!classificacao)
        return QStringLiteral("a tabela de classificações do IBS e da CBS não tem a classificação %1.").arg(codigo);
    if (!classificacao->paraNFe())
        return QStringLiteral("a classificação %1 não é das que a NF-e pode levar.").arg(codigo);
    if (classificacao->cst != situacao)
        return QStringLiteral("a classificação %1 é da situação %2, não da situação \"%3\".")
            .arg(codigo, classificacao->cst, situacao);
    return QString();
}

QString situacoesIBSCBSFile() { return AppFolder::filePath(kNomeSituacoes); }
QString classificacoesIBSCBSFile() { return AppFolder::filePath(kNomeClassificacoes); }

bool installTabelasIBSCBS() { return Tabela().files().install(); }

TabelaIBSCBS LerTabelaIBSCBS(const QByteArray &situacoes, const QString &nomeSituacoes,
                             const QByteArray &classificacoes, const QString &nomeClassificacoes) {
    TabelaIBSCBS tabela;
    tabela.situacoes = LerSituacoes(situacoes, nomeSituacoes);
    tabela.classificacoes = LerClassificacoes(classificacoes, nomeClassificacoes, tabela.situacoes);
    return tabela;
}

const TabelaIBSCBS &TabelaClassificacaoIBSCBS() { return Tabela().current(); }

void SubstituirClassificacoesIBSCBS(const QString &arquivoEscolhido) { Tabela().replaceFrom(1, arquivoEscolhido); }

void SubstituirSituacoesIBSCBS(const QString &arquivoEscolhido) { Tabela().replaceFrom(0, arquivoEscolhido); }

// The authority's table of the IBS and CBS situations (CST) and classifications (cClassTrib), as
// Lei Complementar 214/2025 and its regulations give them: which groups each situation lets the
// document carry, the reductions of the rates each classification gives, and the documents that
// may carry it. The authority revises the table often, so it is data: installed with the program,
// copied into the application folder ("ibscbs_cst.csv", "ibscbs_cclasstrib.csv") on first use, and
// replaced there by the authority's current files when the clerk picks them. The editor's lists,
// the proposals, the refusals, the generation and the import read it from here.
#pragma once

#include "common/qvnfe_error.h"
#include "engine/database/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

// Why a table of situations or classifications cannot be used: the file, the line and the column
// that is wrong.
class ErroTabelaIBSCBS : public QvNFeError {
public:
    explicit ErroTabelaIBSCBS(const QString &message) : QvNFeError(message) {}
};

// A situation (CST) and the groups it lets the item's IBSCBS carry.
struct SituacaoIBSCBS {
    QString cst;  // "000"
    QString descricao;
    bool tributacao = false;  // the rates and values of gIBSCBS
    // The reduction of the rates (gRed): "N" none, "S" or "A" as the table marks it ("A" where the
    // reduction is the classification's own percentage).
    QString reducao;
    bool transfCredito = false;
    bool diferimento = false;
    bool monofasica = false;
    bool credPresumidoZFM = false;
    bool ajusteCredito = false;

    bool temReducao() const { return reducao != QLatin1String("N"); }
};

// A classification (cClassTrib) of a situation.
struct ClassificacaoIBSCBS {
    QString cClassTrib;  // "200034"
    QString cst;         // its first three digits
    QString descricao;
    Decimal pRedIBS;  // the reduction of the IBS rates, in %
    Decimal pRedCBS;  // of the CBS rate
    bool reducaoBC = false;
    bool tribRegular = false;
    bool credPresumido = false;
    bool estornoCredito = false;
    QString tipoAliquota;   // "Padrão", "Fixa", "Sem Alíquota" ...
    QStringList documentos;  // the documents that may carry it: "NFe", "NFCe" ...
    QString anexoLC214;      // the annex of the law it refers to, "0" for none

    // Whether an NF-e (model 55) may carry it.
    bool paraNFe() const { return documentos.contains(QLatin1String("NFe")); }
};

struct TabelaIBSCBS {
    QList<SituacaoIBSCBS> situacoes;          // in the file's order
    QList<ClassificacaoIBSCBS> classificacoes;  // in the file's order

    // nullptr where the table has none.
    const SituacaoIBSCBS *situacao(const QString &cst) const;
    const ClassificacaoIBSCBS *classificacao(const QString &cClassTrib) const;
    // The classifications an NF-e may carry; of the situation `cst` alone when it is given.
    QList<ClassificacaoIBSCBS> classificacoesNFe(const QString &cst = QString()) const;
    // The situations that have a classification an NF-e may carry.
    QList<SituacaoIBSCBS> situacoesNFe() const;
};

// The situation a classification belongs to: its first three digits.
QString CSTDaClassificacao(const QString &cClassTrib);

// Why the situation `cst` and the classification `cClassTrib` an NF-e's item is to carry are refused,
// in the clerk's words after the field's caption: a classification the table (`tabela`) lacks or
// does not mark for the NF-e, or one of another situation; a situation without a classification.
// Empty when taken, and when both are empty (the product or item has none).
QString RecusaClassificacaoIBSCBS(const TabelaIBSCBS &tabela, const QString &cst, const QString &cClassTrib);

// The files in the application folder.
QString situacoesIBSCBSFile();
QString classificacoesIBSCBSFile();
// Copies the tables installed with the program into the application folder where it holds none.
// False when one could not be written.
bool installTabelasIBSCBS();

// The table in the application folder (installed first when missing), read again when a file
// changed. Throws ErroTabelaIBSCBS, naming the file, the line and the column, when it cannot be used.
const TabelaIBSCBS &TabelaClassificacaoIBSCBS();

// The files' text read into a table, every row checked: the columns by the header's names (in any
// order, more allowed), codes of three and six digits, each classification's first three digits its
// situation and a situation of the table, percentages from 0 to 100, flags "S" or "N", no code twice.
// `nomeSituacoes` and `nomeClassificacoes` name the files in the refusals.
TabelaIBSCBS LerTabelaIBSCBS(const QByteArray &situacoes, const QString &nomeSituacoes,
                             const QByteArray &classificacoes, const QString &nomeClassificacoes);

// The authority's current file of classifications (or of situations) put in place of the
// application folder's, after it is read whole against the other file in use; a file refused leaves
// the table as it was. Throws ErroTabelaIBSCBS for a file that cannot be used, FileError when the
// folder cannot be written.
void SubstituirClassificacoesIBSCBS(const QString &arquivoEscolhido);
void SubstituirSituacoesIBSCBS(const QString &arquivoEscolhido);

// The payment's means of layout 4.00 (pag/detPag/tPag) as the order keeps it: two digits in
// PEDIDOS.MEIO_PAGAMENTO and, for "99 - Outros", the clerk's description (xPag) in
// DESCRICAO_MEIO_PAGAMENTO. The codes, their names and whether a value is paid with them are the
// authority's table (Informe Técnico 2024.002), which the authority revises: it ships with the program
// (orders/data/meios_pagamento.csv), is copied into the application folder, and the user replaces it
// there from the authority's current list. The window lists them, the generation writes by them, the
// import refuses a code outside them, the DANFE names them.
#pragma once

#include "common/layout_version.h"
#include "common/qvnfe_error.h"

#include <QList>
#include <QString>

#include <optional>

struct MeioPagamento {
    QString codigo;     // "03"
    QString descricao;  // "Cartão de Crédito"
    // Nothing is paid with the document (90 "Sem pagamento", 91 "Pagamento Posterior"): its vPag is 0.
    bool semValorPago = false;

    // "03 - Cartão de Crédito", as the lists show it.
    QString texto() const { return codigo + QStringLiteral(" - ") + descricao; }
    bool operator==(const MeioPagamento &) const = default;
};

// The means that asks for its own description; the one a document without payment carries.
inline const QString kMeioPagamentoOutros = QStringLiteral("99");
inline const QString kSemPagamento = QStringLiteral("90");

// Why a table of payment means cannot be used: the file, the line and the column that is wrong.
class ErroTabelaMeiosPagamento : public QvNFeError {
public:
    explicit ErroTabelaMeiosPagamento(const QString &message) : QvNFeError(message) {}
};

// "<application folder>/meios_pagamento.csv": a header line naming the columns (CODIGO, DESCRICAO,
// SEM_VALOR_PAGO, in any order, more allowed), separated by ";", then one means a line.
QString meiosPagamentoFile();
// Copies the table installed with the program into the application folder when it holds none.
// False when it could not be written.
bool installMeiosPagamento();
// The text of a table (`nome` names it in the refusals) read whole, every line checked: a code of
// two digits, once; a description; SEM_VALOR_PAGO 0 or 1; "99 - Outros" among them. Throws ErroTabelaMeiosPagamento naming the file, the line and the column.
QList<MeioPagamento> LerMeiosPagamento(const QByteArray &texto, const QString &nome);
// The authority's current table put in place of the application folder's after it was read whole;
// a file refused leaves the table as it was. Throws ErroTabelaMeiosPagamento for a file that cannot
// be used, FileError when the folder cannot be written.
void SubstituirMeiosPagamento(const QString &arquivoEscolhido);

// Every means of the table in the application folder (installed first when missing, read again when
// it changed), in the table's order; the table built into the program while that file cannot be
// used.
const QList<MeioPagamento> &MeiosPagamento();
// The means with `codigo`; nothing for a code the table lacks.
std::optional<MeioPagamento> MeioPagamentoDoCodigo(const QString &codigo);
// The means as a document names it (tPag, xPag): "03 - Cartão de Crédito", "99 - Outros: Permuta";
// a code the table lacks as it stands, with its description when it has one.
QString TextoMeioPagamento(const QString &tPag, const QString &xPag = QString());

// Whether an order of finality `finNFe` (ide/finNFe) must name its means before it is saved, when
// the configuration issues in `leiaute`: in a layout with pag/detPag it must, but for an adjustment
// (3) or a return of goods (4), whose document says "90 - Sem pagamento" of itself. Layout 3.10 has
// no means. A configuration that names no layout (nothing) asks for it too: the layout it is to
// name has it, and the road refuses the configuration until it does.
bool MeioPagamentoExigido(std::optional<Leiaute> leiaute, std::optional<int> finNFe);
// Whether the means `codigo` is one with which nothing is paid now, so that the document writes a
// vPag of 0 (the authority refuses another value with 904).
bool MeioSemValorPago(const QString &codigo);
// Whether the means `codigo` needs its description ("99").
bool DescricaoMeioPagamentoExigida(const QString &codigo);
// Why the description typed for the means `codigo` is refused, in the clerk's words after the
// field's caption; empty when it is taken. "99" takes 2 to 60 characters (blanks at either end not counted); an empty one is the
// required-field check's to tell.
QString RecusaDescricaoMeioPagamento(const QString &codigo, const QString &descricao);

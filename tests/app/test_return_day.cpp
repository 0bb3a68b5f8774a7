// A business of São Paulo sells an item on the whole program, layout 4.00, and the goods come back:
// the authorised invoice's document, made its return (finNFe 4, "90 - Sem pagamento", the invoice's
// key as its reference), is imported with "Importar XML", saved and authorised by the loopback
// authority, which refuses a return without its reference; the return keeps its finality and its
// reference, and its items are the invoice's (see tax_day.h).
#include "tests/app/tax_day.h"

namespace taxday {

QString PrefixoDoTeste() { return QStringLiteral("return_"); }

DiaDeImpostos DiaDoTeste() {
    DiaDeImpostos dia = VendaDeUmaArruela();
    dia.colunas << QStringLiteral("SUBTOTAL");
    dia.textosXml = {"<finNFe>1</finNFe>"};
    dia.devolucao = true;
    dia.textosDevolucao = {"<finNFe>4</finNFe>", "<CFOP>5202</CFOP>", "<tPag>90</tPag><vPag>0.00</vPag>"};
    return dia;
}

}  // namespace taxday

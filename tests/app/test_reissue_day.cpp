// A business of São Paulo sells an item on the whole program, layout 4.00; the authorised document
// comes back as another program wrote it, with insurance (vSeg 5,00, shared on its item) and a unit
// price of seven decimals (5,1231600 × 10 = 51,23), is imported with "Importar XML", saved and
// authorised again by the loopback authority (which refuses a vProd that is not qCom × vUnCom): the
// new document carries the price as the file has it and the file's vProd, vSeg and vNF (see
// tax_day.h).
#include "tests/app/tax_day.h"

namespace taxday {

QString PrefixoDoTeste() { return QStringLiteral("reissue_"); }

DiaDeImpostos DiaDoTeste() {
    DiaDeImpostos dia = VendaDeUmaArruela();
    // The one item's vProd is also the invoice's.
    dia.reemissao = {{"<vUnCom>2.50</vUnCom>", "<vUnCom>5.1231600</vUnCom>"},
                     {"<vUnTrib>2.50</vUnTrib>", "<vUnTrib>5.1231600</vUnTrib>"},
                     {"<vProd>25.00</vProd>", "<vProd>51.23</vProd>"},
                     {"<indTot>1</indTot>", "<vSeg>5.00</vSeg><indTot>1</indTot>"},
                     {"<vSeg>0.00</vSeg>", "<vSeg>5.00</vSeg>"},
                     {"<vNF>25.00</vNF>", "<vNF>56.23</vNF>"},
                     {"<vPag>25.00</vPag>", "<vPag>56.23</vPag>"}};
    dia.textosReemissao = {"<vUnCom>5.12316</vUnCom>", "<vUnTrib>5.12316</vUnTrib>",
                           "<vSeg>5.00</vSeg><indTot>1</indTot>"};
    dia.totaisReemissao = {"vProd", "vSeg", "vNF"};
    return dia;
}

}  // namespace taxday

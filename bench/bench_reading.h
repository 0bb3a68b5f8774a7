// What "read" means in the document model's benchmarks: every item of a loaded NF-e read through
// the binding's getters, as the program's windows and reports read them.
#pragma once

#include "nfe_model/nfe_v310.h"

#include <QString>

#include <initializer_list>
#include <memory>

namespace bench {

// Text of every element under `node` (the tax groups are read without creating absent ones).
inline qsizetype ReadTree(const std::shared_ptr<IXMLNode> &node) {
    if (node->IsTextElement()) return node->Text().size();
    qsizetype size = 0;
    const int count = node->ChildNodeCount();
    for (int i = 0; i < count; ++i) size += ReadTree(node->ChildNode(i));
    return size;
}

// Every item read through the getters; the total length of what was read, so nothing is skipped.
inline qsizetype ReadItems(IXMLTNFe &nfe) {
    qsizetype size = 0;
    const std::shared_ptr<IXMLInfNFe> inf = nfe.Get_infNFe();
    const std::shared_ptr<IXMLDetList> dets = inf->Get_det();
    const int count = dets->Count();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<IXMLDet> det = dets->Get_Item(i);
        size += det->Get_nItem().size();
        const std::shared_ptr<IXMLProd> prod = det->Get_prod();
        for (const QString &text : {prod->Get_cProd(), prod->Get_cEAN(), prod->Get_xProd(), prod->Get_NCM(),
                                    prod->Get_CFOP(), prod->Get_uCom(), prod->Get_qCom(), prod->Get_vUnCom(),
                                    prod->Get_vProd(), prod->Get_cEANTrib(), prod->Get_uTrib(), prod->Get_qTrib(),
                                    prod->Get_vUnTrib(), prod->Get_vDesc(), prod->Get_vOutro(), prod->Get_indTot()}) {
            size += text.size();
        }
        const std::shared_ptr<IXMLDIList> dis = prod->Get_DI();
        const int diCount = dis->Count();
        for (int d = 0; d < diCount; ++d) {
            const std::shared_ptr<IXMLDI> di = dis->Get_Item(d);
            size += di->Get_nDI().size() + di->Get_dDI().size() + di->Get_xLocDesemb().size() +
                    di->Get_UFDesemb().size() + di->Get_dDesemb().size() + di->Get_tpViaTransp().size() +
                    di->Get_vAFRMM().size() + di->Get_tpIntermedio().size() + di->Get_cExportador().size();
            const std::shared_ptr<IXMLAdiList> adis = di->Get_adi();
            const int adiCount = adis->Count();
            for (int a = 0; a < adiCount; ++a) {
                const std::shared_ptr<IXMLAdi> adi = adis->Get_Item(a);
                size += adi->Get_nAdicao().size() + adi->Get_nSeqAdic().size() + adi->Get_cFabricante().size() +
                        adi->Get_vDescDI().size();
            }
        }
        const std::shared_ptr<IXMLImposto> imposto = det->Get_imposto();
        size += imposto->Get_vTotTrib().size();
        size += ReadTree(imposto);
    }
    return size;
}

}  // namespace bench

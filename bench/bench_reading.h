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

// Every item read as the DANFE reads it, through the getters of the product's required values, and
// its import declarations and taxes as they stand. An optional value read through its getter would
// be added empty, as the binding does, and the saved document would be another one, which the
// schema refuses: what is optional is read only where present. The total length of what was read,
// so nothing is skipped.
inline qsizetype ReadItems(IXMLTNFe &nfe) {
    qsizetype size = 0;
    const std::shared_ptr<IXMLInfNFe> inf = nfe.Get_infNFe();
    const std::shared_ptr<IXMLDetList> dets = inf->Get_det();
    const int count = dets->Count();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<IXMLDet> det = dets->Get_Item(i);
        size += det->Get_nItem().size();
        const std::shared_ptr<IXMLProd> prod = det->Get_prod();
        for (const QString &text :
             {prod->Get_cProd(), prod->Get_cEAN(), prod->Get_xProd(), prod->Get_NCM(), prod->Get_CFOP(),
              prod->Get_uCom(), prod->Get_qCom(), prod->Get_vUnCom(), prod->Get_vProd(), prod->Get_cEANTrib(),
              prod->Get_uTrib(), prod->Get_qTrib(), prod->Get_vUnTrib(), prod->Get_indTot()}) {
            size += text.size();
        }
        const std::shared_ptr<IXMLDIList> dis = prod->Get_DI();
        const int diCount = dis->Count();
        for (int d = 0; d < diCount; ++d) size += ReadTree(dis->Get_Item(d));
        size += ReadTree(det->Get_imposto());
    }
    return size;
}

}  // namespace bench

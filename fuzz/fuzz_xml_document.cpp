// An NF-e document from any bytes: loaded and bound as the program loads one, every member read
// through the getters' own access, saved (byte for byte as libxml2's own writer writes), loaded
// again: every member reads the same. Loaded once more, it is read as "Importar XML" reads it:
// refused with a reason, or every value within its layout type and the item count within the
// layout's. The whole check of the layout that the document's version names (3.10 or 4.00), which
// the generation runs on its own documents, runs on it too: it finds a fault or none, and never fails
// otherwise.
#include "engine/importing/ler_documento_importacao.h"
#include "fuzz/xml_members.h"
#include "nfe_model/layout_check.h"
#include "nfe_model/layout_types.h"
#include "nfe_model/nfe_v310.h"
#include "tests/support/libxml2_writer.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

std::shared_ptr<IXMLTNFe> BindNFe(const QByteArray &bytes) {
    return GetDocBinding<IXMLTNFe>(LoadXMLData(bytes), "NFe", &NewTXMLTNFe, NFE_NAMESPACE);
}

QStringList Members(const std::shared_ptr<IXMLTNFe> &nfe) {
    QStringList values;
    fuzzing::ReadMembers(dynamic_cast<TXMLNode *>(nfe.get()), QStringLiteral("NFe"), values);
    return values;
}

[[noreturn]] void Fail(const char *what, const QByteArray &saved, const QString &detail) {
    std::fprintf(stderr, "%s\n%s\n--- saved document ---\n%s\n", what, detail.toUtf8().constData(), saved.constData());
    std::abort();
}

// The import's reading of a document of its own (reading the members creates absent elements).
void Import(const QByteArray &input) {
    const NFeImportada lida = LerDocumentoImportacao(*BindNFe(input));
    if (!lida.error.isEmpty()) return;
    if (lida.itens.size() > LayoutTypes::nfe(Leiaute::V310).maxOccurs(QStringLiteral("NFe/infNFe/det")))
        Fail("More items imported than the layout allows:", input, QString::number(lida.itens.size()));
    for (const ItemPedido &item : lida.itens) {
        for (const std::optional<Decimal> &value : {item.QUANTIDADE, item.PRC_VENDA, item.SUBTOTAL, item.VALOR_DESCONTO,
                                                    item.PERC_DESCONTO, item.BASE_ICMS}) {
            if (value && (value->units() > Decimal::kMaxUnits || value->units() < -Decimal::kMaxUnits))
                Fail("An imported amount beyond every column:", input, value->toString());
            if (value && value->units() < 0) Fail("A negative imported amount:", input, value->toString());
        }
    }
}

}  // namespace

// The payment means the import checks against are the application folder's table: a folder of the
// run's own, so that no user's is read or written.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static QTemporaryDir pasta;
    qputenv("QVNFE_HOME", pasta.path().toUtf8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    std::shared_ptr<IXMLTNFe> nfe;
    try {
        nfe = BindNFe(input);
    } catch (const XmlError &) {
        return 0;  // not well-formed, or not an NF-e: refused with a reason, as it should be
    }
    if (const auto fault = CheckLayout(*nfe); fault && !fault->element)
        Fail("A layout fault without its element:", input, QString::number(int(fault->kind)));
    const QStringList first = Members(nfe);
    // QVNFE_FUZZ_SHOW=1 lists what was read, to look into a reproducer.
    static const bool show = qEnvironmentVariableIsSet("QVNFE_FUZZ_SHOW");
    if (show) std::fprintf(stderr, "%s\n", first.join(QLatin1Char('\n')).toUtf8().constData());
    const QByteArray saved = nfe->OwnerDocument()->SaveToXML();
    const QByteArray byLibxml2 = testsupport::Libxml2Written(*nfe->OwnerDocument());
    if (testsupport::WrittenBody(*nfe->OwnerDocument()) != byLibxml2)
        Fail("Saved otherwise than libxml2's own writer writes:", saved, QString::fromUtf8(byLibxml2));

    std::shared_ptr<IXMLTNFe> again;
    try {
        again = BindNFe(saved);
    } catch (const XmlError &error) {
        Fail("A saved document does not load again:", saved, error.message());
    }
    const QStringList second = Members(again);
    if (first != second) {
        QString difference;
        for (qsizetype i = 0; i < std::max(first.size(), second.size()); ++i) {
            const QString a = i < first.size() ? first.at(i) : QStringLiteral("<none>");
            const QString b = i < second.size() ? second.at(i) : QStringLiteral("<none>");
            if (a != b) {
                difference = QStringLiteral("before: %1\nafter:  %2").arg(a, b);
                break;
            }
        }
        Fail("A member reads differently after save and load:", saved, difference);
    }
    Import(input);
    return 0;
}

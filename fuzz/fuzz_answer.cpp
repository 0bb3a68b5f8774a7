// An answer of the authority's web services, of either layout, from any bytes: the result element
// taken out of the SOAP answer as the transport takes it, written to a file as the transport writes it, loaded by
// the message unit's loader and every member read.
#include "fuzz/xml_members.h"
#include "messages/nfe_messages.h"
#include "transport/soap_envelope.h"

#include <QFile>
#include <QTemporaryDir>

#include "fuzz/scratch_folder.h"

#include <cstdlib>
#include <functional>

namespace {

struct Answer {
    const char *element;
    std::function<std::shared_ptr<IXMLNode>(const QString &)> load;
};

const Answer kAnswers[] = {
    {"retConsStatServ", [](const QString &f) { return retConsStatServ_v310::LoadRetConsStatServ(f); }},
    {"retEnviNFe", [](const QString &f) { return retEnviNFe_v310::LoadRetEnviNFe(f); }},
    {"retConsReciNFe", [](const QString &f) { return retConsReciNFe_v310::LoadRetConsReciNFe(f); }},
    {"retEnvEvento", [](const QString &f) { return retEnvEvento_v100::LoadRetEnvEvento(f); }},
    {"retInutNFe", [](const QString &f) { return retInutNFe_v310::LoadRetInutNFe(f); }},
    {"retConsSitNFe", [](const QString &f) { return retConsSitNFe_v400::LoadRetConsSitNFe(f); }},
};

const QString &AnswerFile() {
    static QTemporaryDir folder(fuzzing::ScratchFolderTemplate());
    static const QString file = folder.filePath(QStringLiteral("resposta.xml"));
    if (!folder.isValid()) std::abort();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const Answer &answer : kAnswers) {
        const QByteArray element =
            ExtrairElemento(input, QString::fromLatin1(answer.element), QString::fromLatin1(NFE_NAMESPACE));
        if (element.isEmpty()) continue;
        QFile file(AnswerFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + element);
        file.close();
        try {
            const std::shared_ptr<IXMLNode> root = answer.load(AnswerFile());
            QStringList values;
            fuzzing::ReadMembers(dynamic_cast<TXMLNode *>(root.get()), QString::fromLatin1(answer.element), values);
            (void)root->OwnerDocument()->SaveToXML();
        } catch (const XmlError &) {
            // refused with a reason: what the caller turns into an error line
        }
    }
    return 0;
}

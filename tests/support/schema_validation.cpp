#include "tests/support/schema_validation.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace testsupport {

namespace {

void CollectError(void *context, xmlErrorPtr error) {
    auto *errors = static_cast<QStringList *>(context);
    errors->append(QStringLiteral("line %1: %2").arg(error->line).arg(QString::fromUtf8(error->message).trimmed()));
}

}  // namespace

QString SchemasDir() { return QStringLiteral(QVNFE_SCHEMAS_DIR); }

QString CopySchemasWithOptionalSignature(const QString &package, const QString &targetDir) {
    const QDir source(SchemasDir() + QLatin1Char('/') + package);
    const QString target = targetDir + QLatin1Char('/') + package;
    QDir().mkpath(target);
    // Only the references that are still required gain minOccurs="0".
    static const QRegularExpression requiredSignature(QStringLiteral(R"(ref="ds:Signature"(?![^>]*minOccurs))"));
    for (const QString &name : source.entryList({QStringLiteral("*.xsd")}, QDir::Files)) {
        QFile in(source.filePath(name));
        if (!in.open(QIODevice::ReadOnly)) return {};
        QString text = QString::fromUtf8(in.readAll());
        text.replace(requiredSignature, QStringLiteral(R"(ref="ds:Signature" minOccurs="0")"));
        QFile out(target + QLatin1Char('/') + name);
        if (!out.open(QIODevice::WriteOnly)) return {};
        out.write(text.toUtf8());
    }
    return target;
}

QString ValidateAgainstSchema(const QByteArray &xml, const QString &schemaFile) {
    QStringList errors;
    xmlSchemaParserCtxtPtr parserContext = xmlSchemaNewParserCtxt(QFile::encodeName(schemaFile).constData());
    xmlSchemaSetParserStructuredErrors(parserContext, CollectError, &errors);
    xmlSchemaPtr schema = xmlSchemaParse(parserContext);
    xmlSchemaFreeParserCtxt(parserContext);
    if (!schema) return QStringLiteral("schema %1 did not load: %2").arg(schemaFile, errors.join(QLatin1Char('\n')));

    xmlDocPtr doc = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc) {
        xmlSchemaFree(schema);
        return QStringLiteral("document is not well-formed");
    }
    xmlSchemaValidCtxtPtr validContext = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(validContext, CollectError, &errors);
    const int result = xmlSchemaValidateDoc(validContext, doc);
    xmlSchemaFreeValidCtxt(validContext);
    xmlFreeDoc(doc);
    xmlSchemaFree(schema);
    if (result == 0) return {};
    if (errors.isEmpty()) errors << QStringLiteral("validation failed (code %1)").arg(result);
    return errors.join(QLatin1Char('\n'));
}

}  // namespace testsupport

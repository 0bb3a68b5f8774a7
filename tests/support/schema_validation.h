// Validation of documents against the authority's published schemas.
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// The read-only folder of the authority's schemas (one subfolder per package).
QString SchemasDir();

// Copies the schema package `package` (for example "PL_008i2") into `targetDir` with every
// reference to ds:Signature made optional, so that unsigned documents can be validated.
// Returns the path of the copied package folder.
QString CopySchemasWithOptionalSignature(const QString &package, const QString &targetDir);

// Validates `xml` against `schemaFile`. Gives an empty string when the document is valid,
// otherwise every error line the validator reported.
QString ValidateAgainstSchema(const QByteArray &xml, const QString &schemaFile);

}  // namespace testsupport

// The office a whole-program day works in: the program's folder, a scratch folder, the company's
// certificate and the loopback authority of one state, which signs its protocols with a key of its
// own. A day derives from it beside clerk::Day and opens it in initTestCase, before any database is
// open (a child process would keep its file).
#pragma once

#include "tests/support/private_keyring.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"

#include <QTemporaryDir>

namespace clerk {

class LoopbackOffice {
protected:
    testsupport::TemporaryAppFolder home_{QStringLiteral("QvNFe")};
    QTemporaryDir scratch_;
    testsupport::TestCertificateAuthority ca_;
    testsupport::TestCertificate company_;
    testsupport::TestCertificate server_;
    SefazTestServer authority_;

    // Issues the certificate of the company `cnpj` and the authority's, and starts the authority
    // `authority` (whose signing key it fills in). Passwords go to the private test keyring, or are
    // kept for the run where there is none. Empty when the office is open; else why not.
    QString openOffice(const QString &cnpj, SefazTestServer::Authority &authority) {
        if (!home_.isValid()) return QStringLiteral("no program folder");
        if (!scratch_.isValid()) return QStringLiteral("no scratch folder");
        testsupport::UsePrivateKeyringOrNone(scratch_.path());
        company_ = ca_.issue(testsupport::CompanySpec(QStringLiteral("COMERCIO PAULISTA"), cnpj));
        server_ = ca_.issue(testsupport::LocalServerSpec());
        authority.signCertificate = scratch_.filePath(QStringLiteral("sign.pem"));
        authority.signKey = scratch_.filePath(QStringLiteral("sign.key"));
        if (!ca_.certificate().writeCertificatePem(caFile()) ||
            !server_.writeCertificatePem(authority.signCertificate) || !server_.writePrivateKeyPem(authority.signKey))
            return QStringLiteral("the certificates could not be written to %1").arg(scratch_.path());
        QString error;
        if (!authority_.start(server_, ca_.certificate(), &error)) return error;
        authority_.setAuthority(authority);
        return {};
    }
    // The authority's CA, which the program is told to trust.
    QString caFile() const { return scratch_.filePath(QStringLiteral("ca.pem")); }
};

}  // namespace clerk

// What the issuing road tests share: the generation fixture's database and application folder, an
// issuer in BA with its document folder, the simulated authority on loopback with the test CA, the
// company certificate remembered in DefCertificado.res (its password given by the chooser), and the
// checks of files against the schemas and of signatures with xmlsec1's own verifier.
#pragma once

#include "common/layout_version.h"
#include "engine/issuing/issuing_road.h"
#include "signing/certificate_choice.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/test_certificates.h"
#include "transport/client_certificate.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace testsupport {

// The certificate password, always; the window is never needed (the default is remembered).
class PasswordChooser : public CertificateChooser {
public:
    explicit PasswordChooser(QString password) : password_(std::move(password)) {}
    Answer selectCertificate(const std::vector<CertificateInfo> &) override { return {}; }
    std::optional<QString> askCertificatePassword(const QString &, bool afterWrongPassword) override {
        if (afterWrongPassword) return std::nullopt;
        return password_;
    }

private:
    QString password_;
};

class RoadFixture {
public:
    // Once per test program.
    bool SetUp(QString *error);
    // Before each case: a fresh configuration, a new issuer (batch counter 0) and a new order of
    // BA in homologação with one item; the authority in the given state (a new one unless
    // `keepAuthority`).
    int NewOrder(const SefazTestServer::Authority &authority, const QString &numNF = QString(),
                 bool keepAuthority = false);
    // The orders that NewOrder makes from now on go in `leiaute`: [NFe] VersaoXML, and in 4.00 the
    // payment means the document needs (the authority's 4.00 addresses are always in the table).
    void SetLayout(Leiaute leiaute);
    // The items NewOrder makes from now on: the plain item with each one's columns over it; one
    // plain item when none is given.
    void SetItems(QList<testsupport::Columns> itens) { itens_ = std::move(itens); }
    // The simulated authority's path of each service in the fixture's layout: "NFeAutorizacao4",
    // "NFeRetAutorizacao4", "NFeConsultaProtocolo4" by the 4.00 names.
    QString PathOf(const QString &servico400) const;

    // The click as the window makes it: the road, then the boxes it handed back.
    ResultadoTransmissao Click(int codPedidos, const QDateTime &moment = QDateTime(QDate(2015, 12, 10), QTime(9, 30)),
                               IssuingObserver *observer = nullptr);
    // The road alone, its boxes left in the result.
    ResultadoTransmissao Road(int codPedidos, const QDateTime &moment = QDateTime(QDate(2015, 12, 10), QTime(9, 30)),
                              IssuingObserver *observer = nullptr);

    // The waits before receipt queries that the clicks asked for, in seconds (none is slept).
    QList<int> &Waits() { return waits_; }
    // The next wait ends its click by an exception, as a program stopped while it waits.
    void InterruptNextWait() { interruptNextWait_ = true; }

    GenerationFixture &Generation() { return generation_; }
    SefazTestServer &Server() { return server_; }
    QString IssuerFolder() const { return generation_.Home() + QStringLiteral("/emitente"); }
    QString CaFile() const { return scratch_.filePath(QStringLiteral("ca.pem")); }
    QString Column(int codPedidos, const QString &column);
    // The FNC_NFE of the order's LOGNFE rows, in order.
    QStringList LogFunctions(int codPedidos);
    int CodEmitente() const { return codEmitente_; }
    // The bodies of the requests posted to `path`.
    QList<QByteArray> Posted(const QString &path) const;

    // Schema errors of `xml` against the package's `schema` file (PL_008i2, or PL_010_V1.30 for a
    // schema of 4.00 and the events of today); empty when valid.
    static QString SchemaErrors(const QByteArray &xml, const QString &schema);
    static QString SchemaErrors400(const QByteArray &xml, const QString &schema);
    // xmlsec1 --verify of the element `idElement` (by its Id) of `xml` against the test CA; empty when
    // the signature is valid, else xmlsec1's output.
    QString VerifySignature(const QByteArray &xml, const QString &idElement) const;

    void SetDetailed(bool detailed);

    // The certificate password the chooser gives.
    static QString CertificatePassword();
    // The company certificate in use from now on: one of `cnpj` (the authority refuses a document
    // whose issuer's CNPJ base is not its certificate's). False with the reason otherwise.
    bool UseCompanyCertificate(const QString &cnpj, QString *error);
    // Closes this process's connections to the database (DM1's and the other workstation's), so
    // that another process's embedded engine may open the file, and opens them again.
    void CloseConnections();
    bool ReopenConnections(QString *error);

private:
    GenerationFixture generation_;
    QTemporaryDir scratch_;
    TestCertificateAuthority ca_;
    TestCertificate company_;
    TestCertificate server_certificate_;
    SefazTestServer server_;
    std::unique_ptr<PasswordChooser> chooser_;
    std::unique_ptr<ScopedCertificateChooser> chooserInUse_;
    int codEmitente_ = 0;
    QList<int> waits_;
    bool interruptNextWait_ = false;
    Leiaute leiaute_ = Leiaute::V310;
    QList<testsupport::Columns> itens_;
};

}  // namespace testsupport

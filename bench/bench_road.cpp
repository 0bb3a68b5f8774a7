// The "Transmitir" road of one invoice: generation, signature and the batch text, timed in one
// process over an embedded database, against `xmlsec1 --sign` of the very document generated.
//
// Prints one line per order size: medians of 7 runs, the ratio of generate+sign+batch to xmlsec1,
// the cost per item and the peak memory of the process while that size ran.
#include "bench/bench_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

namespace {

const QByteArray kNFeNamespace = "http://www.portalfiscal.inf.br/nfe";

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) bench::Fail(QStringLiteral("cannot read ") + path);
    return file.readAll();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        bench::Fail(QStringLiteral("cannot write ") + path);
}

// The document without its XML declaration.
QByteArray WithoutDeclaration(const QByteArray &xml) {
    qsizetype start = 0;
    if (xml.startsWith("<?xml")) start = xml.indexOf("?>") + 2;
    return xml.mid(start).trimmed();
}

// The enviNFe batch around one signed NFe, as the batch step will send it.
QByteArray BatchText(const QByteArray &signedNFe, qint64 idLote) {
    return "<enviNFe xmlns=\"" + kNFeNamespace + "\" versao=\"3.10\"><idLote>" + QByteArray::number(idLote) +
           "</idLote><indSinc>0</indSinc>" + WithoutDeclaration(signedNFe) + "</enviNFe>";
}

void WriteBatch(const QString &signedPath, const QString &batchPath, qint64 idLote) {
    WriteAll(batchPath, BatchText(ReadAll(signedPath), idLote));
}

// The unsigned document with the template of the signature the program makes: Canonical XML 1.0,
// RSA-SHA1, one reference to the infNFe with the enveloped and C14N transforms, SHA-1 digest, the
// signer's certificate in X509Data.
QByteArray SignatureTemplate(const QByteArray &unsignedNFe, const QByteArray &id) {
    const QByteArray signature =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#" +
        id +
        "\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference>"
        "</SignedInfo><SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature>";
    QByteArray xml = unsignedNFe;
    const qsizetype end = xml.lastIndexOf("</NFe>");
    if (end < 0) bench::Fail(QStringLiteral("no </NFe> in the generated document"));
    return xml.insert(end, signature);
}

// The text of the first `element`, without the line breaks xmlsec1 puts into base64 values.
QByteArray ElementText(const QByteArray &xml, const QByteArray &element) {
    const QByteArray open = '<' + element + '>';
    const qsizetype start = xml.indexOf(open);
    const qsizetype end = xml.indexOf("</" + element + '>', start);
    if (start < 0 || end < 0) return {};
    QByteArray text = xml.mid(start + open.size(), end - start - open.size());
    text.replace('\n', QByteArray()).replace('\r', QByteArray());
    return text;
}

struct Line {
    int items = 0;
    bench::Timing generate, sign, batch, road, xmlsec;
    double peak = 0;
    double base = 0;  // resident memory when the runs started
    bool sameSignature = false;
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes = {10, 100, 990};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) sizes << QByteArray(argv[i]).toInt();
    }

    bench::RoadFixture fixture;
    QMap<int, int> orders;
    for (int n : sizes) {
        std::fprintf(stderr, "bench_road: inserting an order of %d items\n", n);
        orders[n] = fixture.InsertOrder(n);
    }

    QList<Line> lines;
    qint64 idLote = 0;
    for (int n : sizes) {
        std::fprintf(stderr, "bench_road: %d items\n", n);
        const QString folder = fixture.Folder() + QStringLiteral("/road-%1").arg(n);
        const QString unsignedCopy = folder + QStringLiteral("-unsigned.xml");
        const QString signedPath = folder + QStringLiteral("-signed.xml");
        const QString batchPath = folder + QStringLiteral("-lote.xml");
        const QString templatePath = folder + QStringLiteral("-template.xml");
        const QString referencePath = folder + QStringLiteral("-xmlsec1.xml");

        // The first generation gives the order its number and key; the timed ones repeat it.
        const QString generated = fixture.Generate(orders[n]);
        const QByteArray unsignedNFe = ReadAll(generated);
        WriteAll(unsignedCopy, unsignedNFe);
        const QRegularExpressionMatch id =
            QRegularExpression(QStringLiteral("Id=\"(NFe\\d{44})\"")).match(QString::fromLatin1(unsignedNFe));
        if (!id.hasMatch()) bench::Fail(QStringLiteral("no access key in ") + generated);
        WriteAll(templatePath, SignatureTemplate(unsignedNFe, id.captured(1).toLatin1()));

        Line line;
        line.items = n;
        line.base = bench::ResetPeakMemory();
        line.generate = bench::MedianOf([&] { fixture.Generate(orders[n]); });
        line.sign = bench::MedianOf([&] { fixture.Sign(unsignedCopy, signedPath); });
        line.batch = bench::MedianOf([&] { WriteBatch(signedPath, batchPath, ++idLote); });
        line.road = bench::MedianOf([&] {
            const QString path = fixture.Generate(orders[n]);
            fixture.Sign(path, path);
            WriteBatch(path, batchPath, ++idLote);
        });
        line.peak = bench::PeakMemoryMiB();

        const QStringList xmlsecArguments = {
            QStringLiteral("--sign"),
            QStringLiteral("--privkey-pem"),
            fixture.KeyPem() + QLatin1Char(',') + fixture.CertificatePem(),
            QStringLiteral("--id-attr:Id"),
            QString::fromLatin1(kNFeNamespace) + QStringLiteral(":infNFe"),
            QStringLiteral("--output"),
            referencePath,
            templatePath,
        };
        QList<bench::Timing> runs;
        for (int i = 0; i < bench::kRuns; ++i) runs << bench::RunTool(QStringLiteral("xmlsec1"), xmlsecArguments);
        line.xmlsec = bench::Median(runs);
        // RSA PKCS#1 v1.5 signatures are deterministic: the same value means the same work was done.
        const QByteArray ours = ElementText(ReadAll(signedPath), "SignatureValue");
        line.sameSignature = !ours.isEmpty() && ours == ElementText(ReadAll(referencePath), "SignatureValue");
        lines << line;
    }

    std::printf("bench_road: medians of %d runs; times in ms as wall|processor; ratio and growth likewise\n",
                bench::kRuns);
    std::printf("%5s %13s %11s %9s %13s %11s %11s %8s %11s %14s %s\n", "items", "generate", "sign", "batch", "g+s+b",
                "xmlsec1", "ratio", "ms/item", "vs N=100", "peak(base) MiB", "same signature");
    std::optional<bench::Timing> hundred;
    for (const Line &l : lines) {
        if (l.items == 100) hundred = l.road;
    }
    for (const Line &l : lines) {
        const QString growth = bench::GrowthAgainstHundred(l.road, l.items, hundred);
        std::printf("%5d %13s %11s %9s %13s %11s %11s %8.3f %11s %7.1f(%5.1f) %s\n", l.items,
                    qPrintable(bench::Milliseconds(l.generate)), qPrintable(bench::Milliseconds(l.sign)),
                    qPrintable(bench::Milliseconds(l.batch)), qPrintable(bench::Milliseconds(l.road)),
                    qPrintable(bench::Milliseconds(l.xmlsec)), qPrintable(bench::Ratio(l.road, l.xmlsec)),
                    l.road.cpu * 1e3 / l.items, qPrintable(growth), l.peak, l.base, l.sameSignature ? "yes" : "NO");
    }
    std::printf(
        "ms/item: processor time. goals at 990 items: ratio <= 1.5, vs N=100 <= 1.2, peak < 60 MiB; base: resident "
        "memory before the runs\n");
    std::fflush(stdout);
    return 0;
}

// pingIp over the unprivileged ICMP datagram socket: loopback answers where the kernel lets this
// process's group use the socket; otherwise, and for an address that does not answer in time or an
// unknown host, the result is false with the reason in the audit log.
#include "engine/ping_ip.h"
#include "tests/support/temporary_app_folder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Whether net.ipv4.ping_group_range includes one of this process's groups.
bool KernelAllowsPing(QString *why) {
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
    if (!range.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("ping_group_range not readable");
        return false;
    }
    const QStringList bounds = QString::fromLatin1(range.readAll()).simplified().split(QLatin1Char(' '));
    const qlonglong low = bounds.value(0).toLongLong();
    const qlonglong high = bounds.value(1).toLongLong();
    QList<gid_t> groups(::getgroups(0, nullptr));
    groups.resize(::getgroups(int(groups.size()), groups.data()));
    groups.append(::getegid());
    for (gid_t group : groups) {
        if (qlonglong(group) >= low && qlonglong(group) <= high) return true;
    }
    *why = QStringLiteral("net.ipv4.ping_group_range is %1 %2 and excludes this process's groups").arg(low).arg(high);
    return false;
}

}  // namespace

class TestPingIp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(home_.isValid()); }

    void loopback() {
        QString why;
        const bool allowed = KernelAllowsPing(&why);
        const bool answered = pingIp(QStringLiteral("127.0.0.1"), 2000);
        if (allowed) {
            QVERIFY2(answered, qPrintable(pingIpError()));
        } else {
            QVERIFY(!answered);
            QVERIFY(!pingIpError().isEmpty());
            qInfo().noquote() << "Loopback ping refused as expected:" << why << "-" << pingIpError();
        }
    }

    // A documentation address (never routed) with a short time-out, and a name that cannot exist.
    void noAnswer_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("documentation address") << "192.0.2.1";
        QTest::newRow("unknown host") << "host.invalid";
    }
    void noAnswer() {
        QFETCH(QString, host);
        QVERIFY(!pingIp(host, 200));
        QVERIFY(!pingIpError().isEmpty());
        const QDir folder(home_.path());
        const QStringList logs = folder.entryList({QStringLiteral("VeltoLog*.log")});
        QCOMPARE(logs.size(), 1);
        QFile log(folder.filePath(logs.first()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Ping sem resposta de ") + host));
    }

private:
    testsupport::TemporaryAppFolder home_;
};

QTEST_GUILESS_MAIN(TestPingIp)
#include "test_ping_ip.moc"

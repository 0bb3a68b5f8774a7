// The base of the generation test classes: the fixture set up once with an issuer of the class's
// next production number, reset before each case, and each case's questions checked after it.
#pragma once

#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/test_database.h"

#include <QLatin1Char>
#include <QObject>
#include <QStringList>
#include <QTest>

namespace testsupport {

class GenerationTest : public QObject {
    Q_OBJECT

protected:
    explicit GenerationTest(int nextNumber) : nextNumber_(nextNumber) {}

    // What initTestCase does, for a class that does more there.
    void setUpFixture() {
        QVERIFY_OK(fixture_.SetUp(&error_));
        issuer_ = fixture_.InsertIssuer(nextNumber_);
    }

    GenerationFixture fixture_;
    int issuer_ = 0;

private slots:
    void initTestCase() { setUpFixture(); }
    void init() { fixture_.Reset(); }
    void cleanup() {
        const QStringList problems = fixture_.Questions().problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

private:
    int nextNumber_;
};

}  // namespace testsupport

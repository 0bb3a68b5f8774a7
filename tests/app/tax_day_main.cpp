// The tax days' test: the day a test file describes in `DiaDoTeste()` (tax_day.h), played through
// the whole program. Each tax day's executable is this file and its day's.
#include "tests/app/tax_day.h"

class TestTaxDay : public QObject, public taxday::TaxDay {
    Q_OBJECT

public:
    TestTaxDay() : TaxDay(taxday::PrefixoDoTeste(), taxday::DiaDoTeste()) {}

private slots:
    void initTestCase() { setUp(); }
    void firstStart() { TaxDay::firstStart(); }
    void userSetUp() { TaxDay::userSetUp(); }
    void day() { TaxDay::day(); }
    void fromOutside() { TaxDay::fromOutside(); }
    void cleanupTestCase() { finish(); }
};

int main(int argc, char **argv) {
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(taxday::kDayLimitMs + 60000));
    return testsupport::RunOnFixedScreen<QvNFeApplication, TestTaxDay>(argc, argv, QSize(1366, 768));
}

#include "tax_day_main.moc"

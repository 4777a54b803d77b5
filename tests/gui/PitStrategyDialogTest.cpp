#include "GuiHarness.h"

#include <QTest>

class PitStrategyDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opens() {}
};

QTEST_MAIN(PitStrategyDialogTest)
#include "PitStrategyDialogTest.moc"

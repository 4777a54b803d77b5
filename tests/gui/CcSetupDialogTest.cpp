#include "GuiHarness.h"

#include <QTest>

class CcSetupDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opens() {}
};

QTEST_MAIN(CcSetupDialogTest)
#include "CcSetupDialogTest.moc"

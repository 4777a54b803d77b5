#include "GuiHarness.h"

#include <QTest>

class RecordsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opens() {}
};

QTEST_MAIN(RecordsDialogTest)
#include "RecordsDialogTest.moc"

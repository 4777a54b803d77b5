#include "GuiHarness.h"

#include <QTest>

class YearDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opens() {}
};

QTEST_MAIN(YearDialogTest)
#include "YearDialogTest.moc"

#include "GuiHarness.h"

#include <QTest>

class JamCheckDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opens() {}
};

QTEST_MAIN(JamCheckDialogTest)
#include "JamCheckDialogTest.moc"

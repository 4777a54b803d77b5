#include "GuiHarness.h"

#include <QTest>

class TrackSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void opens() {}
};

QTEST_MAIN(TrackSelectionTest)
#include "TrackSelectionTest.moc"

#include "GuiHarness.h"

#include <QTest>

class TrackMapViewsTest : public QObject {
    Q_OBJECT
};

CIRCUITEER_GUI_TEST_MAIN(TrackMapViewsTest)
#include "TrackMapViewsTest.moc"

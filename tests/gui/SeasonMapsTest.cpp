#include "GuiHarness.h"

#include <QTest>

class SeasonMapsTest : public QObject {
    Q_OBJECT
};

CIRCUITEER_GUI_TEST_MAIN(SeasonMapsTest)
#include "SeasonMapsTest.moc"

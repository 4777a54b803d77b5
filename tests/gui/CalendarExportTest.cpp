#include "GuiHarness.h"

#include <QTest>

class CalendarExportTest : public QObject {
    Q_OBJECT
};

CIRCUITEER_GUI_TEST_MAIN(CalendarExportTest)
#include "CalendarExportTest.moc"

#pragma once

#include <QIcon>

class QPainter;
class QRectF;

namespace circuiteer::ui {

// Pictures we draw ourselves, as vector drawings, so they stay sharp at any scale.
enum class ToolPicture { New, Open, Save, Import, Export, Exit, ImageExport };
QIcon ToolIcon(ToolPicture picture);

// The program's own icon: a chequered flag over a curve of track.
QIcon AppIcon();

// The game settings dialog's aid icons on black: aid 1-7, bright green when on, dark olive
// when off.
QIcon AidIcon(int aid, bool on);

// The splash and About picture: the program's name over a racing motif, filling `area`.
void PaintSplash(QPainter& painter, const QRectF& area);

} // namespace circuiteer::ui

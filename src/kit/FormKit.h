#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>

// The kit in one include: its look, its widgets and its field tables.
#include "kit/FieldTable.h"
#include "kit/Widgets.h"

// Shared look and behaviour of the program's windows.
namespace FormKit {

inline const QColor kYellow{0xFF, 0xFF, 0x00};
inline const QColor kAliceBlue{0xF0, 0xF8, 0xFF};
inline const QColor kSkyBlue{0x87, 0xCE, 0xEB};
inline const QColor kDarkBlue{0x00, 0x00, 0x8B};
inline const QColor kOrange{0xFF, 0xA5, 0x00};

QFont verdana(int pixelSize = 12, bool bold = false);
QFont tahoma(int pixelSize = 12);

// Registers the pictures and help texts built into the program.
void ensureResources();

// Sets the process-wide formats: Italian locale, decimal comma; and the
// light palette the windows' colours are drawn for, whatever the desktop's.
void applyFormats();

// An SVG of the resources drawn at a given size.
QPixmap picture(const QString &name, QSize size);

} // namespace FormKit


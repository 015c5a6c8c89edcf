#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the single-byte code page the archives are written in.
namespace Cp1252 {
// Characters the code page cannot hold become '?'.
QByteArray encode(QStringView text);
QString decode(const char *bytes, int length);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), int(bytes.size())); }
}

// A text field of a record: one length byte, then `capacity` bytes.
namespace CountedString {
// Trims characters <= 32 at both ends, converts, cuts to the capacity.
// Returns capacity + 1 bytes; the bytes after the text are zero.
QByteArray encode(QStringView text, int capacity);
// Writes the same bytes into `field`, which must hold capacity + 1 bytes.
void encodeInto(char *field, QStringView text, int capacity);
// Reads a field of the given capacity. A damaged length byte larger than
// the capacity reads only the capacity's bytes.
QString decode(const char *field, int capacity);
// True when `text`, trimmed and converted, fits the capacity whole.
bool fits(QStringView text, int capacity);
// Trims characters whose code is 32 or less, as the archives do.
QString trimControl(QStringView text);
}

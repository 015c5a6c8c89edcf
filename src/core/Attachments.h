#pragma once

#include <QString>

// The folder "Documenti_Allegati" where the cards' attached files are
// copied, and the rule that keeps every name inside it: a stored name is
// outside input, so only its file-name part is ever used.
namespace Attachments {

QString folder();   // archive folder + "Documenti_Allegati", no trailing separator
// The file-name part of a name (after the last '/' or '\'); empty when
// nothing usable is left ("", ".", "..").
QString fileName(QStringView name);
// The name a chosen file is copied and recorded under: its file-name part
// as a card record keeps it (composed accents, characters the code page
// lacks as '?', trimmed). Empty when nothing usable is left.
QString storedName(QStringView name);
// Longest stored name a card record holds.
constexpr int kNameCapacity = 250;
// True when the stored name fits a card record whole.
bool fitsRecord(QStringView storedName);
// The full path of a stored name inside the folder; empty when the name
// has no usable part or what is there leads out of the folder (a link in
// the file's place, or the folder itself a link).
QString pathOf(QStringView name);
// True when a file of that name is already in the folder.
bool exists(QStringView name);
// Copies `source` into the folder under `name` (a stored name), replacing
// a file of that name; throws FileError.
void copyIn(const QString &source, const QString &name);

} // namespace Attachments

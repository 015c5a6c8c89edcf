/*
 * Removes one pair of surrounding double quotes and hands the target to Platform::openUrl: a valid
 * mailto, http, https or file URL as is, anything else as a local path.
 */
#include "kit/OpenURL.h"

#include "kit/Platform.h"

#include <QUrl>

void TMisc::Open(const QString &target)
{
    QString t = target.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2);
    const QUrl url = QUrl(t, QUrl::StrictMode);
    // A one-letter scheme is rejected, so a drive path such as C:\x opens as a local file.
    const bool isAddress = url.isValid() && url.scheme().size() > 1
                           && (url.scheme() == QLatin1String("mailto") || url.scheme() == QLatin1String("http")
                               || url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("file"));
    Platform::openUrl(isAddress ? url : QUrl::fromLocalFile(t));
}

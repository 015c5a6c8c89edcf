#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

// A real, tiny file system (tmpfs) for the full-disk cases. Mounting needs
// root; elsewhere `reason()` says why the case cannot run.
class SmallDisk
{
public:
    // Mounted on a folder of its own, or on the existing folder `at`.
    explicit SmallDisk(const char *size = "size=256k", const QString &at = QString())
        : m_at(at.isEmpty() ? m_dir.path() : at)
    {
        if (::geteuid() != 0) {
            m_reason = QStringLiteral("needs root to mount a small tmpfs");
            return;
        }
        const QByteArray where = QFile::encodeName(m_at);
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, size) != 0) {
            m_reason = QStringLiteral("cannot mount a tmpfs here");
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
    }
    bool ready() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_at; }
    QString file(const QString &name) const { return m_at + QLatin1Char('/') + name; }

    // Fills every free byte with a filler file; it can be removed again.
    void fill()
    {
        QFile filler(file(QStringLiteral("riempitivo")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        // The last partial block.
        for (int i = 0; i < 4096 && filler.write("x", 1) == 1; ++i) {
        }
    }
    void unfill() { QFile::remove(file(QStringLiteral("riempitivo"))); }

private:
    QTemporaryDir m_dir;
    QString m_at;
    bool m_mounted = false;
    QString m_reason;
};

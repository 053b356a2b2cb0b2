/*
 * Keeps a most-recent-first list of distinct paths, at most m_size long, mirrored in QSettings in
 * one group. Its keys are the entry format filled with a 1-based number. Every change rewrites the
 * whole list and removes keys past its end. A menu name combines a cached title, looked up per
 * path and refreshed when the file's size or time changes, with a display path shortened to fit.
 */
#include "app/recentfilelist.h"

#include "platform/pathbytes.h"
#include "resources/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

CRecentFileList::CRecentFileList(const QString &section, const QString &entryFormat, int size)
    : m_section(section), m_entryFormat(entryFormat), m_size(size)
{
}

void CRecentFileList::Add(const QString &path)
{
    // Reopening the latest file changes nothing: the settings file is not rewritten for it.
    if (!m_arrNames.isEmpty() && m_arrNames.first() == path)
        return;
    // The path moves to the front and the tail is trimmed. For example, with size 4, [A,B,C,D]
    // plus C gives [C,A,B,D], then plus E gives [E,C,A,B].
    m_arrNames.removeAll(path);
    m_arrNames.prepend(path);
    while (m_arrNames.size() > m_size)
        m_arrNames.removeLast();
    WriteList();
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= m_arrNames.size())
        return;
    m_arrNames.removeAt(index);
    WriteList();
}

void CRecentFileList::ReadList()
{
    QSettings settings;
    settings.beginGroup(m_section);
    m_arrNames.clear();
    for (int i = 0; i < m_size; ++i) {
        const QString name = settings.value(m_entryFormat.arg(i + 1)).toString();
        // Empty and repeated entries are skipped, so gaps in the stored numbering close up.
        if (!name.isEmpty() && !m_arrNames.contains(name))
            m_arrNames.append(name);
    }
}

void CRecentFileList::WriteList() const
{
    QSettings settings;
    settings.beginGroup(m_section);
    for (int i = 0; i < m_size; ++i) {
        const QString key = m_entryFormat.arg(i + 1);
        if (i < m_arrNames.size())
            settings.setValue(key, m_arrNames.at(i));
        else
            settings.remove(key);
    }
}

QString CRecentFileList::GetDisplayName(int index, int maxLength) const
{
    const QString path = m_arrNames.value(index);
    if (path.isEmpty())
        return {};
    // A lesson in the current folder needs no folder to tell it apart.
    const QFileInfo info(path);
    if (info.absolutePath() == QDir::currentPath())
        return PathForDisplay(info.fileName());
    return AbbreviateName(PathForDisplay(path), maxLength);
}

void CRecentFileList::SetTitleLookup(std::function<QString(const QString &)> lookup)
{
    m_titleOf = std::move(lookup);
    // Cached titles came from the old lookup, so they are dropped.
    m_titles.clear();
}

QString CRecentFileList::GetMenuName(int index) const
{
    // A title this long is cut: the menu is no place for a paragraph.
    constexpr qsizetype kMaxTitle = 40;
    const QString name = GetDisplayName(index);
    const QString path = m_arrNames.value(index);
    if (name.isEmpty() || !m_titleOf)
        return name;
    const QFileInfo info(path);
    Title &title = m_titles[path];
    // A title is looked up again only when the file's size or modification time differs from the
    // recorded values.
    if (title.size != info.size() || title.modified != info.lastModified()) {
        title.size = info.size();
        title.modified = info.lastModified();
        title.text = m_titleOf(path).simplified();
        // The result is exactly 40 characters: 39 characters followed by one ellipsis character.
        if (title.text.size() > kMaxTitle)
            title.text = title.text.left(kMaxTitle - 1) + QChar(0x2026);
    }
    return title.text.isEmpty() ? name : qs(Str::RecentFileTitled).arg(title.text, name);
}

// A path with no slash gives slash -1, so name is the whole path.
QString CRecentFileList::AbbreviateName(const QString &path, int maxLength)
{
    if (path.size() <= maxLength)
        return path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString root = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    const QString ellipsis = QStringLiteral(".../");
    // When even the root, ".../" and the name do not fit, only the name is returned.
    if (root.size() + ellipsis.size() + name.size() > maxLength)
        return name;
    // Keep as many trailing folders as fit between the root and the name.
    QString tail = name;
    QStringList folders = path.left(slash).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Take "/home/u/lessons/web/intro.blsh" (30 characters) with a maxLength of 25.
    // "web/intro.blsh" gives 1 + 4 + 14 = 19, which fits. "lessons/web/intro.blsh" gives 27, which
    // does not, so the result is "/.../web/intro.blsh".
    while (!folders.isEmpty()) {
        const QString candidate = folders.last() + QLatin1Char('/') + tail;
        if (root.size() + ellipsis.size() + candidate.size() > maxLength)
            break;
        tail = candidate;
        folders.removeLast();
    }
    return root + ellipsis + tail;
}

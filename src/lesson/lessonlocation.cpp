/*
 * Resolves theLesson's folder: its root comes from the program directory, the folder name and the
 * lesson file's directory, and the folder is resolved against that one root alone.
 */
#include "lesson/lessonlocation.h"

#include "app/paths.h"
#include "lesson/bolto.h"
#include "platform/lessonfolder.h"
#include "platform/lessonroots.h"
#include "platform/pathbytes.h"
#include "platform/qtcodepage.h"

QString TheLessonRoot()
{
    return LessonRootFor(FromPath(ProgramDirectory()), theLesson.m_folderName,
                         PathFromBytes(QByteArray::fromStdString(theLesson.m_fileDirectory)));
}

std::optional<QString> TheLessonFolder()
{
    if (theLesson.m_folderName.empty())
        return std::nullopt;
    return ResolveLessonFolder(LessonFolderPath(theLesson.m_folderName), {TheLessonRoot()});
}

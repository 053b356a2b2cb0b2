/*
 * Implements the pack command: it reads one JSON file and writes it as a lesson file. The JSON is
 * either an authoring source, which CLessonSource reads and then fills into the lesson, or the
 * shape that dump prints, which LessonFromJson converts. Either way the result is one CBolto,
 * stored with StoreLessonFile. Every failure prints a message naming the file and returns 1;
 * success returns 0.
 */
#include "command.h"

#include "lesson/bolto.h"
#include "lesson/lessonfile.h"
#include "lessonjson.h"
#include "lessonsource.h"
#include "platform/fileerror.h"
#include "platform/pathbytes.h"
#include "toolio.h"

#include <QCommandLineParser>

int RunPack(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes a lesson file from JSON: either the shape that dump prints, or an authoring\n"
        "source {\"folder\": ..., \"pages\": [{\"snippet\", \"kind\", \"line\", \"count\",\n"
        "\"program\"}, ...]} whose snippets get CR LF line ends (\"program\" is not stored).");
    parser.addPositionalArgument("JSON", "the lesson as JSON, or its authoring source");
    parser.addPositionalArgument(
        "OUT", "the lesson file to write (.blsh); a link is followed, anything but a file refused");
    ProcessCommandArguments(parser, arguments, 2);
    const QString input = parser.positionalArguments().at(0);
    const QString output = parser.positionalArguments().at(1);

    QJsonObject object;
    if (!ReadJsonObject(input, object))
        return 1;
    CBolto lesson;
    QString error;
    // The authoring source is tested for first, so an object that IsSource accepts never reaches
    // LessonFromJson.
    if (CLessonSource::IsSource(object)) {
        CLessonSource source;
        if (!source.Read(object, &error)) {
            PrintError(QString("%1: %2").arg(input, error));
            return 1;
        }
        source.FillLesson(lesson);
    } else if (!LessonFromJson(object, lesson, &error)) {
        PrintError(QString("%1: %2").arg(input, error));
        return 1;
    }

    // The path goes back to its raw bytes, so an output name that is not UTF-8 is written as the
    // user typed it.
    const LessonFileStatus status = StoreLessonFile(PathToBytes(output).toStdString(), lesson);
    // A target that exists but is not a regular file has no errno of its own, so it gets its own
    // message; every other failure is worded from the stored error number.
    if (status.m_cause == LessonFileStatus::notRegularFile) {
        PrintError(QString("%1: not a regular file; left as it is").arg(output));
        return 1;
    }
    if (status.m_cause != LessonFileStatus::ok) {
        PrintError(FileErrorMessage(status.m_error, output));
        return 1;
    }
    return 0;
}

#pragma once

// The lessons the start page lists: every lesson file in the program's directory.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct LessonSummary
{
    QString path;         // absolute path of the lesson file
    QString title;        // the lesson's own title, else its first page's title, else the file name
    int steps = 0;        // -1: the file could not be read as a lesson
    QList<int> stepPages; // the pages that are steps, ascending
};

// What is saved of the learner's work in one lesson.
struct LessonSaved
{
    int page = -1; // the page they were on
    QSet<int> doneSteps;
    QDateTime savedAt;
};

// The lesson files directly in `directory`, sorted by file name. A file that is no readable
// lesson is listed with steps -1, so the learner still sees it and gets the message on opening.
QList<LessonSummary> ListLessons(const QString &directory);

// One lesson file read as the start page lists it (its title, its steps).
LessonSummary SummariseLesson(const QString &path);

// The title a built lesson folder carries beside its pages (<folder>/html/lesson.json, written by
// the lesson tool); empty when there is none.
QString LessonFolderTitle(const QString &lessonFolder);

// The title of the lesson in the file `lessonFile`, as its card shows it (the lesson.json title,
// else the first page's <title>); empty when the file is no lesson or its folder has no title.
// Reads only regular files, each bounded.
QString LessonTitle(const QString &lessonFile);

// Whether every step of the lesson is done.
bool IsLessonFinished(const LessonSummary &lesson, const LessonSaved &saved);

// The script that fills the start page: one card per lesson in the element with id "lessons"
// (with the steps done, finished lessons marked) and, in the element with id "resume", a card for
// the lesson saved last. `saved` is one entry per lesson.
QString StartPageScript(const QList<LessonSummary> &lessons,
                        const QList<std::optional<LessonSaved>> &saved);

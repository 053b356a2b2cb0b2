#pragma once

// Where lessons live: next to the program, or, where that folder cannot be written (an installed
// program), in the user's own lesson folder, or in the machine's for every user. The tutorial
// pane, Run and the lesson tool's install share this rule, so a lesson installed in any of these
// places plays the same.

#include <QString>
#include <QStringList>

#include <string_view>

// <data>/Bolto アプリケーション/HTML5/lessons, the user's own lesson folder (the same folder
// QStandardPaths::AppDataLocation gives the program, whoever asks).
QString UserLessonRoot();

// /usr/local/share/bolto/lessons, the machine's own lesson folder, where `bolto-lesson install`
// run as root puts lessons for every user (never into the package's folder, which is the
// package's alone). The environment variable BOLTO_SYSTEM_LESSON_ROOT names another folder, so
// that tests do not depend on what the machine has installed.
QString SystemLessonRoot();

// Every folder lessons are found in, in the order they are searched: the program directory, the
// user's lesson folder, the machine's.
QStringList LessonRoots(const QString &programDirectory);

// The root whose <root>/<folder> holds the lesson folder: the lesson file's own folder
// (`lessonFileDirectory`) when the lesson folder lies beside the file as a real folder, not a
// link (a lesson played where it was built), else the first of LessonRoots where the folder is,
// else the program directory. Ends with '/'.
QString LessonRootFor(const QString &programDirectory, std::string_view folderName,
                      const QString &lessonFileDirectory = {});

#pragma once

// Where the open lesson's folder lies, as every user of it (the tutorial pane, the preview, Run,
// the author's reload) finds it: beside the lesson file when it is there, else in the lesson
// roots (platform/lessonroots.h); always through the one folder check (platform/lessonfolder.h).

#include <QString>

#include <optional>

// The root that holds theLesson's folder; ends with '/'.
QString TheLessonRoot();

// theLesson's folder, resolved, or nothing when it is refused (it climbs out, or a link on its
// way leads out of its root) or the lesson has none.
std::optional<QString> TheLessonFolder();

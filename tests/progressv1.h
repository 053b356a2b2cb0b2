#pragma once

// The lessons table as the first version of the progress database wrote it.
inline constexpr char kVersion1LessonsTable[] =
    "CREATE TABLE lessons (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE,"
    " lesson_hash TEXT NOT NULL DEFAULT '', program TEXT NOT NULL DEFAULT '',"
    " page INTEGER NOT NULL DEFAULT -1, done_steps TEXT NOT NULL DEFAULT '',"
    " caret_anchor INTEGER NOT NULL DEFAULT 0, caret_position INTEGER NOT NULL DEFAULT 0,"
    " first_line INTEGER NOT NULL DEFAULT 0, saved_at INTEGER NOT NULL DEFAULT 0)";

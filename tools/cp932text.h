#pragma once

// Lesson text is stored in code page 932: the characters it lacks, found where an author wrote
// them, with the nearest character it has.

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// A character that code page 932 lacks, where it is in the text.
struct Cp932Problem
{
    int line = 0;    // 1-based
    int column = 0;  // 1-based, in characters
    QString message; // "U+2014 (—) has no code page 932 form; the nearest it has is ― (U+2015)"
};

// Every such character of `text` (LF line ends), on lines for which `checkLine` (given the
// line's text) answers true, at most `limit` of them.
std::vector<Cp932Problem> FindCp932Problems(const QString &text,
                                            const std::function<bool(QStringView)> &checkLine = {},
                                            int limit = 1000);

// The first of them as "line L, column C: <message>"; empty when the whole text converts.
QString FirstCp932Problem(const QString &text);

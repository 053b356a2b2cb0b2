#pragma once

// What the editor and its gutter ask of whoever follows the page's lines into the learner's
// program (the lesson check): where the page's lines stand now, and which lines differ from the
// lesson's. Without a guide the editor uses the lesson's own numbers.

#include "lesson/lessoncompare.h"

class CPageLineGuide
{
public:
    virtual ~CPageLineGuide() = default;

    // The page's lines in the learner's program, found afresh, for the editor's selection.
    virtual CPageLines FollowPage(int page) = 0;
    // The same as last found, for painting the arrows.
    virtual CPageLines GutterLines(int page) const = 0;
    // Whether the learner's 1-based `line` differs from the lesson's program.
    virtual bool IsDifferentLine(int line) const = 0;
};

#pragma once

// Finds what would trip a learner in a lesson: lists of unequal length, kinds and lines the
// editor cannot use, tutorial pages missing or without a lesson page, files the program or the
// pages refer to that the lesson folder lacks, and, given the authoring source, steps that do not
// give the program the source expects. Every finding names its step; a lesson with a fault on
// every page is reported in bounded memory (CFindings keeps a hundred of each kind).

#include "findings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>
#include <vector>

class CBolto;
class CLessonSource;

class CLessonChecker
{
public:
    explicit CLessonChecker(const CBolto &lesson) : m_lesson(lesson) {}

    // The file a finding about the lesson's lists and snippets points to: the lesson file, or
    // for a source folder each step's program (`stepFiles`, by page).
    void SetLessonFile(const QString &path) { m_lessonFile = path; }
    void SetStepFiles(const std::vector<QString> &files) { m_stepFiles = files; }

    void CheckLists();
    // The tutorial pages <programDir>/<folder>/html/index<N>.html against the lesson's pages.
    void CheckTutorialPages(const QString &programDir);
    void CompareWithSource(const CLessonSource &source);
    // Carries out the lesson's pages from an empty program and, where `source` has programs,
    // compares each result with them; stops at the first step that cannot go on.
    void ReplaySteps(const CLessonSource *source);

    // Each page's snippet on its own: tabs, a missing last line break, lines ended by LF alone,
    // characters code page 932 lacks, an Add whose count is not its snippet's lines, a Replace
    // without a snippet.
    void CheckSnippets();
    // What the tutorial pages show: the snippet a click copies, a link on to the next page, links
    // to pages that exist, and the pictures, scripts and style sheets they load.
    void CheckPageContents(const QString &programDir);

    enum class Asset { present, missing, outside };
    // The files the program loads (src="...", <link href="...">, url(...)), each where a step
    // first brings it, looked up in the lesson folder by `lookup` (a path relative to it).
    void CheckProgramAssets(const std::function<Asset(const QString &relative)> &lookup);
    // `lookup` for a lesson folder on disk.
    static std::function<Asset(const QString &)> FolderLookup(const QString &lessonFolder);

    const CFindings &Findings() const { return m_findings; }
    // Why the check could not cover everything (no programs to compare with); empty when it did.
    const QString &Partial() const { return m_partial; }

    // "ステップ 3 / 13 (index2.html)" for page 2, as the learner sees it; "完成 (index13.html)" for
    // a closing page.
    QString PageLabel(int page) const;

private:
    int pageSlots() const;
    std::string_view textOf(int page) const;
    QString htmlDir(const QString &programDir) const;
    QString pageFile(int page) const;
    void fault(int page, const QString &code, const QString &message, int line = 0, int column = 0);
    void pageFault(int page, const QString &file, const QString &code, const QString &message,
                   int line = 0, int column = 0);
    void lessonFault(const QString &code, const QString &message);

    const CBolto &m_lesson;
    QString m_lessonFile;
    std::vector<QString> m_stepFiles;
    CFindings m_findings;
    QString m_partial;
};

// A file a text loads, as written in it, and where.
struct CReference
{
    QString target; // decoded: %20 is a space, &amp; an ampersand; no ?query or #fragment
    qsizetype offset = 0;
};

// The local files an HTML, CSS or JavaScript text loads: src="...", <link href="...">, url(...).
// Web addresses, data: and fragments are left out, and so is a string that a script joins
// with more ("img/" + name).
std::vector<CReference> FindReferences(const QString &text);

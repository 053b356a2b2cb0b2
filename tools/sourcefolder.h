#pragma once

// A lesson source folder: the learner's whole program after every step and a page text per
// step; the tool computes the rest (kinds, lines, counts, snippets and the tutorial pages).
//
//   lesson.json      {"title": "<shown on every page>", "folder": "<the lesson folder's name>",
//                     "replace": {"7": "10-13"},   (optional: step 7 replaces lines 10-13 whole)
//                     "exercises": [3, 7],         (optional: the learner writes steps 3 and 7)
//                     "next": "game.blsh"}         (optional: the lesson that follows this one)
//   steps/01.html    the program after step 1, steps/02.html after step 2, ... (UTF-8)
//   pages/01.md      "# <page title>", a blank line, then the page text in Markdown
//   pages/01.html    ... or the text in HTML
//   pages/end.md     optional closing page shown after the last step
//   template.html    the page frame: {{lesson}} {{step}} {{title}} {{body}} {{task}} {{links}}
//                    {{next}} (the link to the next lesson, on the closing page)
//   style.css        copied next to the pages
//   files/           the lesson's own pictures and scripts, copied into the lesson folder
//   tests/01.js      optional tests of step 1, run against the learner's program; tests/end.js
//                    the closing page's challenges
//   hints/01.md      optional hint for step 1 (or .txt), kept as plain text; hints/end.md
//
// The folder may come from anyone: only regular files are read, never through a link, and each
// at most kFileLimit bytes.

#include "cp932text.h"
#include "findings.h"
#include "lessonsource.h"
#include "lessonstep.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <vector>

class CFolder;

class CSourceFolder
{
public:
    struct Page
    {
        QString file; // relative to the folder, for messages
        QString title;
        QString bodyHtml;
    };
    struct Step
    {
        int number = 0;           // from the file name
        QString file;             // steps/NN.ext
        QString program;          // LF line ends
        bool readable = false;    // the program was read
        bool changeKnown = false; // `change` was computed from the step before it
        StepChange change;
        std::optional<Page> page;
        bool exercise = false; // listed in "exercises": the learner writes it
        QString tests;         // tests/NN.js, empty: none
        QString hint;          // hints/NN.md or .txt
    };
    // What a page of the built lesson carries beside the lesson file (CLessonSteps reads it).
    struct Extras
    {
        QString title;
        bool exercise = false;
        bool optional = false;
        QString tests;
        QString hint;
    };

    // Larger source files are refused unread.
    static constexpr qint64 kFileLimit = qint64(64) << 20;
    // What the player reads of one page's tests, and what a hint is kept within.
    static constexpr qint64 kTestsLimit = 256 * 1024;
    static constexpr qint64 kHintLimit = 16 * 1024;

    // Whether `path` is a folder with a lesson.json (as opposed to a file).
    static bool IsSourceFolder(const QString &path);

    // Reads and computes everything; every problem found goes to Findings(). Returns false when
    // there are faults (notes alone do not count).
    bool Read(const QString &dir);

    // The files the steps' programs load (src="...", url(...)) that files/ does not have, each
    // named where a step first brings it; added to Findings(). For check, after Read.
    void CheckAssets();

    // The lesson's pages with programs, as pack and check take them. Only after a clean Read.
    CLessonSource ToSource() const;
    // The tutorial pages index0.html, index1.html, ... in order.
    std::vector<QByteArray> RenderPages() const;
    // Per page, in the same order: title, exercise, tests and hint.
    std::vector<Extras> PageExtras() const;
    bool HasTests() const;

    // Every file the build reads, for rebuilding on change.
    QStringList InputFiles() const { return m_inputs; }
    // "ステップ 3 / 6" as the learner sees it for the step numbered `number`.
    QString StepLabel(int number) const;

    const CFindings &Findings() const { return m_findings; }
    // The faults as text lines, for tests and messages.
    QStringList Faults() const { return m_findings.TextLines(); }

    QString m_dir;
    QString m_title;
    QString m_folder;
    std::string m_folderBytes;
    QString m_template;
    QByteArray m_style;
    std::vector<Step> m_steps; // by number
    std::optional<Page> m_closing;
    QString m_closingTests; // tests/end.js: the closing page's challenges
    QString m_testsCommon;  // tests/common.js: what every page's tests start with
    QString m_closingHint;
    QString m_next;                             // the next lesson's file name, empty: none
    std::map<int, std::pair<int, int>> m_widen; // step number -> lines to replace whole
    // Whether files/ is there (a real folder), and the regular files below it, relative.
    bool m_hasFiles = false;
    QSet<QString> m_lessonFiles;

private:
    void fault(const QString &where, int step, const QString &file, const QString &code,
               const QString &message, int line = 0, int column = 0);
    void note(const QString &where, int step, const QString &file, const QString &code,
              const QString &message);
    bool readSettings(const CFolder &folder);
    void readSteps(const CFolder &folder);
    void computeSteps();
    void readPages(const CFolder &folder);
    void readFiles(const CFolder &folder);
    // tests/ and hints/, and the exercises lesson.json names.
    void readExtras(const CFolder &folder);
    void readExtraFolder(const CFolder &folder, const QString &name, const QStringList &suffixes,
                         bool hints);
    std::optional<Page> readPage(const CFolder &pages, const QString &name, int step);
    // A source file as text: UTF-8 without its byte order mark, with LF line ends.
    bool readText(const CFolder &folder, const QString &relative, int step, QString &text);
    void checkProgram(const Step &step, const QString &previous);
    QString stepWhere(const Step &step) const;

    CFindings m_findings;
    QStringList m_inputs;
    int m_lastNumber = 0;
    QList<int> m_missingNumbers; // gaps in the step numbers
    std::set<int> m_exerciseNumbers;
};

// Step and page files are named by number: "01.html", "2.js", "10.md"; -1 for other names.
int StepFileNumber(const QString &name);

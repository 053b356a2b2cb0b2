// The editor's syntax colours: each language's rules on a table of snippets, the borders between
// the languages of one page, and the editor that keeps its text, undo and copy with colours on.
// The step text for screen readers is checked on its own table.

#include "editor/highlighter.h"
#include "editor/programmingview.h"
#include "frame/mainframe.h"
#include "framefixture.h"
#include "lesson/bolto.h"
#include "lesson/stepdescription.h"
#include "resources/resource.h"
#include "resources/texts.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {
// The colour the highlighter gave the character at `position`, or an invalid colour.
QColor colorAt(QTextDocument *document, int position)
{
    // findBlock returns the paragraph holding the position. Layout formats start relative to their
    // block, so the position is made relative before the search.
    const QTextBlock block = document->findBlock(position);
    const int offset = position - block.position();
    // The first range that covers the offset gives the colour.
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (range.start <= offset && offset < range.start + range.length)
            return range.format.foreground().color();
    }
    // No covering range means the character keeps the editor's default colour. The default QColor
    // is invalid, which rules() turns into "".
    return {};
}
} // namespace

// Each slot ending in _data feeds the slot of the same name row by row. The other slots build
// their own document or window.
class TestHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void badRulesKeepTheOldOnes();
    void rulesArriveWithTheFirstText();
    void editorKeepsItsBehaviour();
    void stepDescription_data();
    void stepDescription();
};

// A token is found by its text and by which occurrence it is, so a word that appears in two
// languages can be checked in each.
void TestHighlighter::rules_data()
{
    QTest::addColumn<QString>("program");
    // The token's text, and which of its occurrences (from the start of the program) is meant.
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("occurrence");
    // "" for the editor's own white.
    QTest::addColumn<QString>("color");

    const QString page = QStringLiteral("<!DOCTYPE html>\n<p class=\"big\">vec3 &amp; 12</p>\n");
    QTest::newRow("html doctype") << page << "DOCTYPE" << 0 << "#9a9aff";
    QTest::newRow("html tag") << page << "<p" << 0 << "#6cb6ff";
    QTest::newRow("html attribute") << page << "class" << 0 << "#ffd866";
    QTest::newRow("html string") << page << "\"big\"" << 0 << "#f0a070";
    QTest::newRow("html entity") << page << "&amp;" << 0 << "#e0c080";
    QTest::newRow("html text") << page << "vec3" << 0 << "";
    QTest::newRow("html number is text") << page << "12" << 0 << "";
    // Occurrence 0 of "<p" lies inside the comment and takes the comment colour; occurrence 1 is
    // the real tag after "-->".
    const QString comment = QStringLiteral("<!-- one\n<p> two -->\n<p>three");
    QTest::newRow("html comment over lines") << comment << "two" << 0 << "#8fbc8f";
    QTest::newRow("html tag in comment") << comment << "<p" << 0 << "#8fbc8f";
    QTest::newRow("html after comment") << comment << "<p" << 1 << "#6cb6ff";

    // Occurrence 0 of "color" is the CSS property. Occurrence 1 is paragraph text after </style>,
    // which must be back to white.
    const QString style =
        QStringLiteral("<style>\nbody { color: #ffcc00; margin: 10px; } /* note\nstill */\n"
                       "</style>\n<p>color: red</p>");
    QTest::newRow("css property") << style << "color" << 0 << "#9cdcfe";
    QTest::newRow("css colour") << style << "#ffcc00" << 0 << "#b5e8a8";
    QTest::newRow("css length") << style << "10px" << 0 << "#b5e8a8";
    QTest::newRow("css comment over lines") << style << "still" << 0 << "#8fbc8f";
    QTest::newRow("css closing tag") << style << "</style" << 0 << "#6cb6ff";
    QTest::newRow("css ends with style") << style << "color" << 1 << "";

    // '</script>' inside a string still ends the script, so "vec3" after it is HTML text.
    const QString script =
        QStringLiteral("<script>\nvar gl = canvas.getContext(\"webgl\"); // note\n"
                       "if (x === 0.5) { return null; }\nvar s = '</script>'; vec3\n<p>after");
    QTest::newRow("js keyword") << script << "var" << 0 << "#6cb6ff";
    QTest::newRow("js string") << script << "\"webgl\"" << 0 << "#f0a070";
    QTest::newRow("js line comment") << script << "note" << 0 << "#8fbc8f";
    QTest::newRow("js number") << script << "0.5" << 0 << "#b5e8a8";
    QTest::newRow("js literal") << script << "null" << 0 << "#e08fe0";
    QTest::newRow("js identifier") << script << "canvas" << 0 << "";
    QTest::newRow("js ends at closing tag in a string") << script << "</script" << 0 << "#6cb6ff";
    QTest::newRow("js after its end is html") << script << "vec3" << 0 << "";
    // A line too long to colour at every key (minified code) stays white, but where its script
    // ends is still followed.
    const QString minified = QStringLiteral("<script>\n") +
                             QStringLiteral("var a = 1; ").repeated(1000) +
                             QStringLiteral("</script><p>x</p>\n<p>after\n<script>\nnull");
    // "var a = 1; " repeated 1000 times is one line of 11,000 characters. Occurrence 0 of "<p" is
    // on that line after </script>; occurrence 1 is "<p>after" on the next line, which is
    // coloured.
    QTest::newRow("long line uncoloured") << minified << "var" << 0 << "";
    QTest::newRow("long line's html tag uncoloured") << minified << "<p" << 0 << "";
    QTest::newRow("after a long line's script") << minified << "<p" << 1 << "#6cb6ff";
    // The "null" after the second <script> shows that script mode is entered again after the long
    // line.
    QTest::newRow("script after a long line") << minified << "null" << 0 << "#e08fe0";
    // A lone surrogate (broken UTF-16): the line stays white, and is never searched unchecked.
    const QString broken = QStringLiteral("<script>\nvar s = \"") + QChar(0xD800) +
                           QStringLiteral("\"; return null;\n</script>");
    // "null" on the broken line would otherwise take the literal colour; here it stays white.
    QTest::newRow("js line with broken utf-16") << broken << "null" << 0 << "";

    // The script's type selects GLSL, while its tag is still HTML, so "type" takes the attribute
    // colour.
    const QString shader =
        QStringLiteral("<script id=\"vs\" type=\"x-shader/x-vertex\">\n"
                       "precision mediump float;\nattribute vec3 position; // in\n"
                       "void main() { gl_Position = vec4(position, 1.0); }\n</script>\n"
                       "<script>\nvar vec4 = 1;\n</script>");
    QTest::newRow("glsl attribute of the tag") << shader << "type" << 0 << "#ffd866";
    QTest::newRow("glsl qualifier") << shader << "attribute" << 0 << "#6cb6ff";
    QTest::newRow("glsl precision") << shader << "mediump" << 0 << "#6cb6ff";
    QTest::newRow("glsl type") << shader << "vec3" << 0 << "#4ec9b0";
    QTest::newRow("glsl builtin") << shader << "gl_Position" << 0 << "#e6e69a";
    QTest::newRow("glsl number") << shader << "1.0" << 0 << "#b5e8a8";
    QTest::newRow("glsl comment") << shader << "// in" << 0 << "#8fbc8f";
    // Occurrence 0 of "vec4" is GLSL inside main; occurrence 1 sits in a plain script, where it is
    // only an identifier.
    QTest::newRow("glsl words are no js") << shader << "vec4" << 1 << "";
}

void TestHighlighter::rules()
{
    QFETCH(QString, program);
    QFETCH(QString, token);
    QFETCH(int, occurrence);
    QFETCH(QString, color);

    QTextDocument document(program);
    CSyntaxHighlighter highlighter;
    highlighter.setDocument(&document);
    // rehighlight colours every block at once, before the formats are read.
    highlighter.rehighlight();
    qsizetype at = -1;
    // The loop makes occurrence + 1 searches, each starting one character past the last hit. A
    // table row asking for more occurrences than exist fails with the token named.
    for (int i = 0; i <= occurrence; ++i) {
        at = program.indexOf(token, at + 1);
        QVERIFY2(at >= 0, qPrintable(token));
    }
    // Every character of the token has the colour.
    for (qsizetype i = at; i < at + token.size(); ++i) {
        const QColor found = colorAt(&document, int(i));
        // name() gives lowercase "#rrggbb", the form the table uses.
        QCOMPARE(found.isValid() ? found.name() : QString(), color);
    }
}

void TestHighlighter::badRulesKeepTheOldOnes()
{
    QTextDocument document(QStringLiteral("<script>var x;</script>"));
    CSyntaxHighlighter highlighter;
    highlighter.setDocument(&document);
    highlighter.rehighlight();
    // Position 8 is the "v" of "var" right after "<script>"; it must be coloured before any bad
    // rules are offered.
    const QColor before = colorAt(&document, 8);
    QVERIFY(before.isValid());
    QString error;
    // Three failures follow: text that is not JSON, a pattern that does not compile, and a block
    // with a start but no end.
    QVERIFY(!highlighter.LoadRules("{", &error));
    QVERIFY(!error.isEmpty());
    const QByteArray badPattern = "{\"javascript\": {\"rules\": [{\"pattern\": \"(\"}]}}";
    QVERIFY(!highlighter.LoadRules(badPattern, &error));
    const QByteArray halfBlock = "{\"css\": {\"block\": {\"start\": \"/*\"}}}";
    QVERIFY(!highlighter.LoadRules(halfBlock, &error));
    highlighter.rehighlight();
    // The colour is unchanged after a rehighlight, so a rejected rule set leaves the rules already
    // in use.
    QCOMPARE(colorAt(&document, 8), before);
}

void TestHighlighter::rulesArriveWithTheFirstText()
{
    // Attached to an empty document, as the editor is at start-up, it reads its rules only with
    // the first text, and colours that text.
    QTextDocument document;
    CSyntaxHighlighter highlighter;
    highlighter.setDocument(&document);
    highlighter.rehighlight();
    document.setPlainText(QStringLiteral("\n<script>var x;</script>"));
    highlighter.rehighlight();
    // Position 9 is the "v" after the leading newline and "<script>".
    QVERIFY(colorAt(&document, 9).isValid());
}

void TestHighlighter::editorKeepsItsBehaviour()
{
    // Clearing the stored settings puts the toggle at its default, which the next check expects to
    // be on.
    QSettings(qs(Str::SettingsOrganization), qs(Str::AppName)).clear();
    CMainFrame frame;
    QVERIFY(ShowMainFrame(&frame));
    CProgrammingView *editor = frame.m_editorView;
    QAction *toggle = frame.GetCommandAction(ID_VIEW_SYNTAX_COLORS);
    QVERIFY(toggle->isChecked());
    // CRLF breaks let GetWindowText be compared with this exact string later.
    const QString text = QStringLiteral("<script>\r\nvar a = 1;\r\n</script>");
    editor->SetWindowText(text);
    // Position 10 falls in the word "var" on the script's line. QTRY_VERIFY runs the event loop
    // until the colour appears.
    QTRY_VERIFY(colorAt(editor->document(), 10).isValid());

    // Colours are no edits: no change, nothing to undo, the same text.
    QSignalSpy changes(editor, &CEditView::EnChange);
    toggle->trigger();
    QVERIFY(!toggle->isChecked());
    // Switching off is checked without waiting: the colours are gone at once.
    QVERIFY(!colorAt(editor->document(), 10).isValid());
    toggle->trigger();
    QTRY_VERIFY(colorAt(editor->document(), 10).isValid());
    // Neither toggle may count as an edit: no change signal, no undo step, and the text unchanged
    // byte for byte.
    QCOMPARE(changes.count(), 0);
    QVERIFY(!editor->document()->isUndoAvailable());
    QCOMPARE(editor->GetWindowText(), text);

    // Copy gives the text and no colours.
    editor->SetSel(0, editor->GetWindowTextLength());
    editor->copy();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    // CRs are removed on both sides because the clipboard text may carry other line breaks. The
    // HTML must not hold 6cb6ff, the tag colour.
    QCOMPARE(copied->text().remove(QLatin1Char('\r')), QString(text).remove(QLatin1Char('\r')));
    QVERIFY(!copied->html().contains(QStringLiteral("6cb6ff"), Qt::CaseInsensitive));

    // The choice is remembered.
    toggle->trigger();
    // The third trigger turns colours off, and the choice is stored as false under
    // Learner/SyntaxColors.
    QCOMPARE(QSettings(qs(Str::SettingsOrganization), qs(Str::AppName))
                 .value("Learner/SyntaxColors")
                 .toBool(),
             false);
    // Clears again so later runs start from the default.
    QSettings(qs(Str::SettingsOrganization), qs(Str::AppName)).clear();
}

void TestHighlighter::stepDescription_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");

    QTest::newRow("replace") << 2 << int(Replace) << 10 << 4 << "ステップ 3: 10〜13行目を置き換え";
    QTest::newRow("replace one") << 0 << int(Replace) << 5 << 1 << "ステップ 1: 5行目を置き換え";
    QTest::newRow("delete") << 4 << int(Delete) << 7 << 2 << "ステップ 5: 7〜8行目を削除";
    // An add names only its starting line, even with a count of 6.
    QTest::newRow("add") << 1 << int(Add) << 9 << 6 << "ステップ 2: 9行目に追加";
    // A count of 0, like a count of 1, names a single line.
    QTest::newRow("no count") << 1 << int(Replace) << 3 << 0 << "ステップ 2: 3行目を置き換え";
    // Kind 9 is none of the three and is described as an add.
    QTest::newRow("unknown kind") << 1 << 9 << 3 << 0 << "ステップ 2: 3行目に追加";
    // Page INT_MAX is shown as 2147483648, and the last line is INT_MAX + INT_MAX − 1 =
    // 4294967293. The arithmetic is done wider than int, so it does not wrap.
    QTest::newRow("huge") << INT_MAX << int(Delete) << INT_MAX << INT_MAX
                          << "ステップ 2147483648: 2147483647〜4294967293行目を削除";
}

void TestHighlighter::stepDescription()
{
    QFETCH(int, page);
    QFETCH(int, kind);
    QFETCH(int, line);
    QFETCH(int, count);
    QFETCH(QString, text);
    // StepDescription returns a std::string; fromStdString reads it as UTF-8.
    QCOMPARE(QString::fromStdString(StepDescription(page, kind, line, count)), text);
}

QTEST_MAIN(TestHighlighter)
#include "tst_highlighter.moc"

/*
 * Shows two programs side by side in read-only views. Each program is decoded from code page 932,
 * its differing lines get a full-width background, and in line pairs the alignment puts beside
 * each other the differing characters get a stronger colour. ShowPrograms builds a
 * CProgramComparison and keeps its CLineAlignment. The scroll handlers use that alignment to keep
 * matching lines at the top of both views, while horizontal scrolling copies the position as is.
 * m_syncing stops the two handlers from triggering each other, and the adopt button only emits
 * AdoptExpected, leaving the caller to read GetExpected.
 */
#include "check/comparewnd.h"

#include "lesson/lessoncompare.h"
#include "platform/qtcodepage.h"
#include "resources/texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <vector>

namespace {
// Whole-line background for changed lines; the next colour is for the changed characters drawn
// over it.
const QColor kChanged(255, 200, 140);
const QColor kChangedText(255, 140, 60);

QPlainTextEdit *programView(QWidget *parent, const QString &name)
{
    auto *view = new QPlainTextEdit(parent);
    view->setObjectName(name);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont text = view->font();
    // The CJK monospace family comes first so Japanese text lines up; the style hint lets Qt pick
    // another monospace font when none of these is installed.
    text.setFamilies({QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("monospace")});
    text.setStyleHint(QFont::Monospace);
    view->setFont(text);
    return view;
}

// Shows `program` and colours its 1-based `lines`.
QList<QTextEdit::ExtraSelection> fill(QPlainTextEdit *view, const std::string &program,
                                      const std::vector<int> &lines)
{
    QString text = FromCp932(program);
    // With CRLF collapsed, each program line is exactly one text block, so block number + 1 equals
    // the comparison's line number.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    view->setPlainText(text);
    QList<QTextEdit::ExtraSelection> marks;
    for (const int line : lines) {
        // Lines are 1-based and blocks 0-based; a line number past the end of the text is skipped.
        const QTextBlock block = view->document()->findBlockByNumber(line - 1);
        if (!block.isValid())
            continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(block);
        mark.format.setBackground(kChanged);
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(mark);
    }
    return marks;
}

// The characters that differ within a changed line, over its line's colour.
QTextEdit::ExtraSelection spanMark(const QTextBlock &block, size_t begin, size_t end)
{
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(block);
    // Cursor positions count from the document start, so the UTF-16 offsets within the line are
    // added to the block's position.
    mark.cursor.setPosition(block.position() + int(begin));
    mark.cursor.setPosition(block.position() + int(end), QTextCursor::KeepAnchor);
    mark.format.setBackground(kChangedText);
    return mark;
}

// Marks, on both sides, what changed within the lines that stand beside each other.
void markChangedText(QPlainTextEdit *mine, QPlainTextEdit *expected,
                     QList<QTextEdit::ExtraSelection> &mineMarks,
                     QList<QTextEdit::ExtraSelection> &expectedMarks,
                     const CProgramComparison &comparison, const CLineAlignment &alignment)
{
    // binary_search below relies on these expected line numbers being in ascending order.
    const std::vector<int> &changed = comparison.DifferentExpectedLines();
    for (const int line : comparison.DifferentLines()) {
        const int other = alignment.ExpectedFor(line);
        // A changed line of mine whose aligned partner is an unchanged line gets no character
        // marks.
        if (!std::binary_search(changed.begin(), changed.end(), other))
            continue;
        const QTextBlock a = mine->document()->findBlockByNumber(line - 1);
        const QTextBlock b = expected->document()->findBlockByNumber(other - 1);
        if (!a.isValid() || !b.isValid())
            continue;
        const QString textA = a.text();
        const QString textB = b.text();
        const CChangedSpan span =
            ChangedSpan(std::u16string_view(reinterpret_cast<const char16_t *>(textA.utf16()),
                                            size_t(textA.size())),
                        std::u16string_view(reinterpret_cast<const char16_t *>(textB.utf16()),
                                            size_t(textB.size())));
        // Only lines that are versions of each other, sharing at least half of the longer one:
        // beside a line put in or rewritten whole, characters say nothing more.
        const size_t shared = span.begin + (size_t(textA.size()) - span.endA);
        // Example: "x = 1" against "x = 2" gives begin 4 and endA 5, so shared = 4 + 0 = 4; since
        // 8 ≥ 5, it is marked. For "abc" against "xyz", shared is 0 and the pair is skipped.
        if (shared * 2 < size_t(std::max(textA.size(), textB.size())))
            continue;
        // A side whose changed span is empty, such as text only inserted on the other side, gets
        // no mark.
        if (span.endA > span.begin)
            mineMarks.append(spanMark(a, span.begin, span.endA));
        if (span.endB > span.begin)
            expectedMarks.append(spanMark(b, span.begin, span.endB));
    }
}
} // namespace

CCompareWnd::CCompareWnd(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("compareWnd"));
    setWindowTitle(qs(Str::CompareTitle));
    resize(900, 600);

    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_mine = programView(this, QStringLiteral("mine"));
    m_expectedView = programView(this, QStringLiteral("expected"));
    m_adopt = new QPushButton(qs(Str::CompareAdopt), this);
    m_adopt->setObjectName(QStringLiteral("adopt"));

    auto *columns = new QHBoxLayout;
    // Builds the same column twice, with the title label above its program view.
    for (const auto &[title, view] :
         {std::pair{Str::CompareMine, m_mine}, std::pair{Str::CompareExpected, m_expectedView}}) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(qs(title), this));
        column->addWidget(view);
        columns->addLayout(column);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_adopt);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_note);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    // The two sides move together, both ways: down to the lines that stand beside each other,
    // across by position.
    auto sync = [this](QScrollBar *to, bool fromMine, bool byLine) {
        return [this, to, fromMine, byLine](int value) {
            // Setting the other bar emits its own valueChanged, which would call straight back
            // here; the flag ends that loop after one step.
            if (m_syncing)
                return;
            m_syncing = true;
            // A view without wrapping scrolls by lines: its value is the first line shown.
            if (byLine && m_alignment)
                value = (fromMine ? m_alignment->ExpectedFor(value + 1)
                                  : m_alignment->MineFor(value + 1)) -
                        1;
            to->setValue(value);
            m_syncing = false;
        };
    };
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        auto bar = [orientation](QPlainTextEdit *view) {
            return orientation == Qt::Vertical ? view->verticalScrollBar()
                                               : view->horizontalScrollBar();
        };
        const bool byLine = orientation == Qt::Vertical;
        connect(bar(m_mine), &QScrollBar::valueChanged, this,
                sync(bar(m_expectedView), true, byLine));
        connect(bar(m_expectedView), &QScrollBar::valueChanged, this,
                sync(bar(m_mine), false, byLine));
    }
    connect(m_adopt, &QPushButton::clicked, this, &CCompareWnd::AdoptExpected);
}

CCompareWnd::~CCompareWnd() = default;

void CCompareWnd::ShowPrograms(const std::string &mine, const std::string &expected,
                               const QString &note)
{
    // Kept so that GetExpected still answers after the adopt button is pressed.
    m_expected = expected;
    const CProgramComparison comparison(mine, expected);
    // Replaced on every call, since scrolling must follow the programs currently shown.
    m_alignment = std::make_unique<CLineAlignment>(comparison);
    QList<QTextEdit::ExtraSelection> mineMarks = fill(m_mine, mine, comparison.DifferentLines());
    QList<QTextEdit::ExtraSelection> expectedMarks =
        fill(m_expectedView, expected, comparison.DifferentExpectedLines());
    markChangedText(m_mine, m_expectedView, mineMarks, expectedMarks, comparison, *m_alignment);
    m_mine->setExtraSelections(mineMarks);
    m_expectedView->setExtraSelections(expectedMarks);
    // The "same" message appears only when no note was passed; a given note is shown even for
    // identical programs.
    const QString text = note.isEmpty() && comparison.Same() ? qs(Str::CompareSame) : note;
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

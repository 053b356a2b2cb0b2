/*
 * Registers four keyboard commands with a command table and handles them: copying the page's
 * snippet through the tutorial view, showing the page's lines in the editor, and following the
 * page's next or back link. OnCmdMsg dispatches by id, and OnUpdateCmdUI claims the same four ids
 * and keeps no state of its own. Following a link first checks the lesson's current page against
 * the step state. Otherwise it runs a script in the tutorial page whose answer arrives later. A
 * refusal or a missing link is reported through the StatusText signal.
 */
#include "frame/stepcommands.h"

#include "editor/programmingview.h"
#include "frame/commandtable.h"
#include "frame/smartsplitter.h"
#include "lesson/bolto.h"
#include "lesson/stepstate.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

CStepCommands::CStepCommands(CHTML5View *tutorial, CProgrammingView *editor,
                             CSmartSplitterWnd *splitter, CStepState *step, CCommandTable *table,
                             QObject *parent)
    : QObject(parent), m_tutorial(tutorial), m_editor(editor), m_splitter(splitter), m_step(step)
{
    table->Add({
        {ID_COPY_STEP, Str::MenuCopyStep, MenuPlace::EditStep, {Qt::CTRL | Qt::SHIFT | Qt::Key_C}},
        {ID_SELECT_STEP, Str::MenuSelectStep, MenuPlace::EditStep, {Qt::CTRL | Qt::Key_L}},
        {ID_NEXT_PAGE, Str::MenuNextPage, MenuPlace::ControlPages, {Qt::CTRL | Qt::Key_PageDown}},
        {ID_PREVIOUS_PAGE,
         Str::MenuPreviousPage,
         MenuPlace::ControlPages,
         {Qt::CTRL | Qt::Key_PageUp}},
    });
    table->AddTarget(this);
}

bool CStepCommands::OnCmdMsg(int id)
{
    switch (id) {
    case ID_COPY_STEP:
        CopyStep();
        return true;
    case ID_SELECT_STEP:
        SelectStep();
        return true;
    case ID_NEXT_PAGE:
    case ID_PREVIOUS_PAGE:
        FollowPageLink(id == ID_NEXT_PAGE);
        return true;
    default:
        return false;
    }
}

// Claims its four ids without setting anything on ui; FollowPageLink decides at run time whether a
// move is allowed and reports a refusal itself.
bool CStepCommands::OnUpdateCmdUI(CCmdUI &ui)
{
    switch (ui.m_nID) {
    case ID_COPY_STEP:
    case ID_SELECT_STEP:
    case ID_NEXT_PAGE:
    case ID_PREVIOUS_PAGE:
        return true;
    default:
        return false;
    }
}

void CStepCommands::CopyStep()
{
    // As the page's context menu copies: whether or not the page's clicks still copy.
    m_tutorial->OnCopyScript(ID_COPY_SCRIPT);
}

void CStepCommands::SelectStep()
{
    m_splitter->SetActivePane(0, 1);
    m_editor->ShowPageLines();
}

void CStepCommands::FollowPageLink(bool next)
{
    const int page = theLesson.m_currentPage;
    const bool done = m_step->PageDone();
    // Both lookups check bounds, since m_currentPage is -1 before a lesson opens. A page that is
    // out of range or has an empty snippet counts as having no step, so next is not held back for
    // it.
    const bool hasStep = CBolto::isValidIndex(theLesson.m_pageTexts, page) &&
                         !theLesson.m_pageTexts[size_t(page)].empty();
    const bool deletePage = CBolto::isValidIndex(theLesson.m_pageKinds, page) &&
                            theLesson.m_pageKinds[size_t(page)] == Delete;
    // As with the mouse: the way on opens once the step is done, and a delete page lets no one
    // leave before its lines are gone.
    if ((next && hasStep && !done) || (deletePage && !done)) {
        // Ctrl+PageUp on an unfinished ordinary page passes the check above, but on an unfinished
        // delete page it stops here; the message names an exercise when one is shown.
        emit StatusText(qs(m_step->ExerciseShown() ? Str::ExerciseNotDone : Str::StepNotDone));
        return;
    }
    // The page's own link, found by its class or by the page it leads to, and followed as a
    // click follows it.
    const QString script =
        QStringLiteral(
            "(function (next, page) {"
            " var wanted = 'index' + (page + (next ? 1 : -1)) + '.html';"
            " var a = document.querySelector(next ? 'a.next[href]' : 'a.back[href]');"
            " if (!a) a = Array.prototype.find.call(document.querySelectorAll('a[href]'),"
            "   function (l) { return l.pathname.split('/').pop() === wanted; });"
            " if (!a) return false;"
            " a.removeAttribute('target'); a.click(); return true; })(%1, %2)")
            .arg(next ? QLatin1String("true") : QLatin1String("false"))
            .arg(page);
    // The script's answer comes back later, when this object may already be gone; the QPointer is
    // null then and the callback emits nothing.
    QPointer<CStepCommands> self(this);
    m_tutorial->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                      [self](const QVariant &followed) {
                                          // Anything but a true result shows the no-link message.
                                          // For example, with page 3 and next, the fallback looks
                                          // for an anchor whose last path segment is index4.html
                                          // and reports false if none exists.
                                          if (self && !followed.toBool())
                                              emit self->StatusText(qs(Str::NoPageLink));
                                      });
}

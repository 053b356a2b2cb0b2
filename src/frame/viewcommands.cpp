/*
 * Registers the view commands for zoom and syntax colours, restores their stored values on
 * construction, and writes each change back to the settings. Each of the three panes keeps its own
 * zoom level, an offset from kZoomOrigin into kZoomFactors. SetZoomLevel clamps and stores the
 * level, and applyZoom turns it into a font size, a web zoom factor or the preview's factor. Zoom
 * keys act on the pane FocusedPane finds holding the focus. Syntax colouring is on exactly while
 * the highlighter is attached to the editor's document.
 */
#include "frame/viewcommands.h"

#include "editor/highlighter.h"
#include "editor/programmingview.h"
#include "frame/commandtable.h"
#include "platform/settings.h"
#include "preview/previewdock.h"
#include "preview/previewpane.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include <QApplication>
#include <QDockWidget>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {
// Indexed by Pane, so the order must stay editor, tutorial, preview.
const char *const kZoomKeys[] = {"Learner/ZoomEditor", "Learner/ZoomTutorial",
                                 "Learner/ZoomPreview"};
const char kSyntaxColorsKey[] = "Learner/SyntaxColors";

bool holds(const QWidget *pane, const QWidget *focus)
{
    // False when either pointer is null; otherwise true for the pane itself or anything inside it.
    return pane && focus && (pane == focus || pane->isAncestorOf(focus));
}
} // namespace

// m_editorFont keeps the editor's font from before any zoom; every editor zoom scales from it, so
// repeated steps never compound.
CViewCommands::CViewCommands(CHTML5View *tutorial, CProgrammingView *editor, CPreviewDock *preview,
                             CCommandTable *table, QObject *parent)
    : QObject(parent), m_tutorial(tutorial), m_editor(editor), m_preview(preview),
      m_editorFont(editor->font())
{
    m_highlighter = new CSyntaxHighlighter(this);
    table->Add({
        {ID_VIEW_SYNTAX_COLORS, Str::MenuSyntaxColors, MenuPlace::ViewPreview, {}, true},
        {ID_ZOOM_IN,
         Str::MenuZoomIn,
         MenuPlace::ViewZoom,
         {QKeySequence::ZoomIn, Qt::CTRL | Qt::Key_Equal}},
        {ID_ZOOM_OUT, Str::MenuZoomOut, MenuPlace::ViewZoom, {QKeySequence::ZoomOut}},
        {ID_ZOOM_RESET, Str::MenuZoomReset, MenuPlace::ViewZoom, {Qt::CTRL | Qt::Key_0}},
    });
    table->AddTarget(this);
    // The engine may reset the zoom when it loads another page.
    connect(m_tutorial, &QWebEngineView::loadFinished, this, [this] { applyZoom(TutorialPane); });

    const QSettings s = AppSettings();
    // A missing key reads as level 0, and SetZoomLevel clamps any stored value, so a stored 40
    // becomes 7, the top step.
    for (int pane = 0; pane < PaneCount; ++pane)
        SetZoomLevel(Pane(pane), s.value(QLatin1String(kZoomKeys[pane]), 0).toInt());
    SetSyntaxColors(s.value(QLatin1String(kSyntaxColorsKey), true).toBool());
}

bool CViewCommands::OnCmdMsg(int id)
{
    switch (id) {
    case ID_VIEW_SYNTAX_COLORS:
        SetSyntaxColors(!SyntaxColors());
        return true;
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
    case ID_ZOOM_RESET: {
        const Pane pane = FocusedPane();
        // From level 2 (factor 1.25), zoom in gives 3 (factor 1.5); at 7 it would give 8, which
        // SetZoomLevel clamps back to 7.
        const int level = id == ID_ZOOM_RESET ? 0 : m_zoom[pane] + (id == ID_ZOOM_IN ? 1 : -1);
        SetZoomLevel(pane, level);
        return true;
    }
    default:
        return false;
    }
}

bool CViewCommands::OnUpdateCmdUI(CCmdUI &ui)
{
    switch (ui.m_nID) {
    case ID_VIEW_SYNTAX_COLORS:
        ui.SetCheck(SyntaxColors());
        return true;
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
    case ID_ZOOM_RESET:
        return true;
    default:
        return false;
    }
}

CViewCommands::Pane CViewCommands::FocusedPane() const
{
    const QWidget *focus = QApplication::focusWidget();
    // The tutorial's focus proxy is matched directly as well as through the ancestor test.
    if (holds(m_preview->Dock(), focus))
        return PreviewPane;
    if (holds(m_tutorial, focus) || (focus && focus == m_tutorial->focusProxy()))
        return TutorialPane;
    return EditorPane;
}

void CViewCommands::SetZoomLevel(Pane pane, int level)
{
    // With 13 factors and origin 5 the range is -5 to 7: level -5 maps to 0.5 and level 7 to 3.0.
    const int lowest = -kZoomOrigin;
    const int highest = int(std::size(kZoomFactors)) - 1 - kZoomOrigin;
    m_zoom[pane] = std::clamp(level, lowest, highest);
    applyZoom(pane);
    StoreSetting(kZoomKeys[pane], m_zoom[pane], 0);
}

void CViewCommands::applyZoom(Pane pane)
{
    // SetZoomLevel keeps m_zoom in range, so this index lies between 0 and 12.
    const double factor = kZoomFactors[m_zoom[pane] + kZoomOrigin];
    switch (pane) {
    case EditorPane: {
        // The gutter follows the editor's font: its rows and arrows take the new line height.
        QFont font = m_editorFont;
        // A font set in pixels reports no point size, so it is scaled in pixels instead, with a
        // floor of 1: 13 px at 0.67 becomes 9 px.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(m_editorFont.pointSizeF() * factor);
        else
            font.setPixelSize(std::max(1, int(std::lround(m_editorFont.pixelSize() * factor))));
        m_editor->setFont(font);
        break;
    }
    case TutorialPane:
        // This runs after every page load, so an unchanged factor is not set again.
        if (!qFuzzyCompare(m_tutorial->zoomFactor(), factor))
            m_tutorial->setZoomFactor(factor);
        break;
    case PreviewPane:
        m_preview->Preview()->SetZoomFactor(factor);
        break;
    case PaneCount:
        break;
    }
}

bool CViewCommands::SyntaxColors() const
{
    // The attached document is the on/off state itself; no separate flag is kept.
    return m_highlighter->document() != nullptr;
}

void CViewCommands::SetSyntaxColors(bool on)
{
    QTextDocument *document = on ? m_editor->document() : nullptr;
    // Only a change of document reattaches the highlighter; the setting is stored either way.
    if (m_highlighter->document() != document) {
        // Colouring touches no text, but the document reports it as a change; the editor's
        // listeners must not take it for an edit. Colouring now also cancels the engine's own
        // later pass, which would report it after the block.
        const QSignalBlocker quiet(m_editor);
        m_highlighter->setDocument(document);
        if (document)
            m_highlighter->rehighlight();
    }
    StoreSetting(kSyntaxColorsKey, on);
}

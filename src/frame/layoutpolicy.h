#pragma once

// How the window's work area (between the toolbar and the status bar) is shared between the
// tutorial, the editor and the live preview, decided in one place for every window size.
//
// What each pane keeps, in this order when there is not room for all: the editor its floor (and
// with the preview below, the editor and the tutorial their lines), the tutorial a readable
// column, the preview its minimum, the editor the columns its font asks for, then whatever the
// learner chose (the tutorial's width, the preview's size, each at most half the window). A
// tutorial the learner dragged narrower than its hiding width stays hidden, as does one the
// window leaves narrower than that.

enum class PreviewPlace { Off, Beside, Below };

namespace layout {
constexpr int kBarWidth = 5;                // the splitter's bar between tutorial and editor
constexpr int kTutorialReadableWidth = 300; // about 18 Japanese characters of a lesson page
constexpr int kEditorFloorWidth = 200;      // about 24 columns: still a line of code
constexpr int kPreviewMinWidth = 200;       // half the game's canvas, scaled to fit
constexpr int kPreviewMinHeight = 150;      // the program and two lines of messages
constexpr int kPanesMinHeight = 150;        // about eight lines of the editor or a page
} // namespace layout

struct LayoutRequest
{
    int width = 0; // the work area
    int height = 0;
    PreviewPlace preview = PreviewPlace::Off;
    int previewSize = -1;       // the preview's width (beside) or height (below) now; -1: none
    int tutorialIdeal = -1;     // the tutorial's chosen width; -1: half of its row
    int tutorialHideBelow = 0;  // a chosen width under this hides the tutorial
    int editorColumnsWidth = 0; // what the editor's minimum columns take at its font
    int dockGap = 0;            // between the preview and the other panes
};

struct ColumnSizes
{
    int tutorial = 0; // 0: hidden
    int editor = 0;
    int editorMinimum = 0; // the narrowest the editor may be dragged
};

struct LayoutSizes
{
    ColumnSizes columns;
    int preview = 0;     // its width (beside) or height (below); 0: off
    int panesHeight = 0; // the height of the tutorial and the editor
};

// The tutorial and editor columns in a row `space` wide. With the preview beside them, a
// tutorial wider than two thirds of the row gives the editor half back.
ColumnSizes SplitColumns(int space, const LayoutRequest &request);

// Every pane's size for the request.
LayoutSizes LayOutWindow(const LayoutRequest &request);

#include "frame/layoutpolicy.h"

#include <algorithm>

using namespace layout;

ColumnSizes SplitColumns(int space, const LayoutRequest &request)
{
    ColumnSizes sizes;
    space = std::max(space, 0);
    // The editor asks for its columns, but not at the cost of the tutorial's readable column,
    // and never for less than its floor (nor more than the row).
    sizes.editorMinimum = std::min(
        space, std::max(kEditorFloorWidth, std::min(request.editorColumnsWidth,
                                                    space - kBarWidth - kTutorialReadableWidth)));
    // A hidden tutorial still leaves its bar, to drag it back by.
    sizes.editor = std::max(space - kBarWidth, 0);
    int ideal = request.tutorialIdeal < 0 ? space / 2 : request.tutorialIdeal;
    if (ideal < request.tutorialHideBelow)
        return sizes;
    if (request.preview == PreviewPlace::Beside && ideal > space * 2 / 3)
        ideal = std::max(space / 2, kTutorialReadableWidth);
    const int tutorial = std::min(ideal, space - kBarWidth - sizes.editorMinimum);
    if (tutorial < std::max(request.tutorialHideBelow, 1))
        return sizes;
    sizes.tutorial = tutorial;
    sizes.editor = space - kBarWidth - tutorial;
    return sizes;
}

LayoutSizes LayOutWindow(const LayoutRequest &request)
{
    LayoutSizes sizes;
    const int width = std::max(request.width, 0);
    const int height = std::max(request.height, 0);
    const int gap = std::max(request.dockGap, 0);
    switch (request.preview) {
    case PreviewPlace::Off:
        sizes.panesHeight = height;
        sizes.columns = SplitColumns(width, request);
        break;
    case PreviewPlace::Beside: {
        // A third of the window or the learner's width, at most half; it gives way to the
        // tutorial's readable column and the editor's columns down to its own minimum.
        const int wanted = request.previewSize > 0 ? request.previewSize : width / 3;
        const int room = width - gap - kBarWidth - kTutorialReadableWidth -
                         std::max(request.editorColumnsWidth, kEditorFloorWidth);
        const int preview =
            std::min(std::max(kPreviewMinWidth, std::min({wanted, width / 2, room})),
                     std::max(width - gap - kEditorFloorWidth, 0));
        sizes.preview = preview;
        sizes.panesHeight = height;
        sizes.columns = SplitColumns(width - gap - preview, request);
        break;
    }
    case PreviewPlace::Below: {
        const int wanted = request.previewSize > 0 ? request.previewSize : height / 3;
        // A third of the window or the learner's height, at most half; the panes above keep
        // their lines first.
        const int preview = std::min(std::max(kPreviewMinHeight, std::min(wanted, height / 2)),
                                     std::max(height - gap - kPanesMinHeight, 0));
        sizes.preview = preview;
        sizes.panesHeight = std::max(height - gap - preview, 0);
        sizes.columns = SplitColumns(width, request);
        break;
    }
    }
    return sizes;
}

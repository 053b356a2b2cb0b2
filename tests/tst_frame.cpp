/*
 * Each test gets a new CMainFrame, with no application object or document, and checks its menus,
 * accelerators, toolbar and status bar, how the splitter sizes the tutorial and editor columns,
 * and how commands and their enabled state follow the active view. init creates and shows the
 * frame and cleanup deletes it, so splitter ideals, the browser path and preview settings never
 * carry from one case to the next. The _data functions fill rows that the matching test reads back
 * with QFETCH. layoutPolicy checks the LayOutWindow function on its own with worked numbers, and
 * windowKeepsEveryMinimum checks the same rules on the real window and its preview dock.
 */
#include "editor/programmingview.h"
#include "frame/commandtable.h"
#include "frame/layoutpolicy.h"
#include "frame/mainframe.h"
#include "frame/smartsplitter.h"
#include "frame/statusbar.h"
#include "framefixture.h"
#include "preview/previewdock.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// Registers PreviewPlace with the meta-type system so that QTest::addColumn<PreviewPlace> and
// QFETCH can store and read it back as test data.
Q_DECLARE_METATYPE(PreviewPlace)

// The main window as the pane tests build it: no application, no document.
class TestFrame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuBar_data();
    void menuBar();
    void accelerators_data();
    void accelerators();
    void keysReachCommands();
    void toolBar();
    void statusBar();
    void viewTogglesHandBackSpace();
    void browserSettingCheckMark();

    void splitterStartsAtHalfTheWindow();
    void maximiseBalancesColumns();
    void narrowMaximisedColumnIsHidden();
    void columnDraggedBelowMinimumHides();
    void layoutPolicy_data();
    void layoutPolicy();
    void windowKeepsEveryMinimum_data();
    void windowKeepsEveryMinimum();
    void setActivePaneMakesEditorActive();
    void commandsGoToActiveView();
    void commandStateFollowsSelection();
    void titleWithoutDocument();

private:
    // Owned by the test object; it is non-null only between init and cleanup.
    CMainFrame *m_frame = nullptr;
};

void TestFrame::init()
{
    // A fresh window for every case. If it cannot be shown, the case fails here before its test
    // function runs.
    m_frame = new CMainFrame;
    QVERIFY(ShowMainFrame(m_frame));
}

void TestFrame::cleanup()
{
    // Deleting the frame takes its child views, splitter and actions with it. Resetting the
    // pointer keeps a later case from touching a deleted window.
    delete m_frame;
    m_frame = nullptr;
}

void TestFrame::menuBar_data()
{
    // The menu's title exactly as it appears on the menu bar, including the & that marks its
    // mnemonic.
    QTest::addColumn<QString>("menu");
    // One entry per item: text, then after '|' the status-bar prompt; "-" is a separator.
    QTest::addColumn<QStringList>("items");

    // The expected text includes the tab and shortcut, such as "\tCtrl+O". menuBar compares
    // action->text() directly, so this suffix has to be part of each action's own text.
    QTest::newRow("file") << "ファイル(&F)"
                          << QStringList{
                                 "開く(&O)...\tCtrl+O|既存のファイルを開く",
                                 "スタートページに戻る(&H)|レッスンを閉じて、レッスンの一覧の"
                                 "ページに戻る",
                                 "-",
                                 "最近使ったファイル|指定のファイルを開く",
                                 "-",
                                 "アプリケーションの終了(&X)|アプリケーションを終了し、ファイ"
                                 "ルの保存を指示"};
    QTest::newRow("edit") << "編集(&E)"
                          << QStringList{
                                 "元に戻す(&U)\tCtrl+Z|直前に行った動作を元に戻す",
                                 "やり直し(&R)\tCtrl+Y|取り消した動作をやり直す",
                                 "-",
                                 "切り取り(&T)\tCtrl+X|選択範囲を切り取ってクリップボードに保存",
                                 "コピー(&C)\tCtrl+C|選択範囲をコピーしてクリップボードに保存",
                                 "貼り付け(&P)\tCtrl+V|クリップボードの内容を貼り付け",
                                 "-",
                                 "このステップのコードをコピー(&S)|このステップのコードをクリップ"
                                 "ボードにコピー",
                                 "このステップの行を選択(&L)|このステップの行をエディタで選択"};
    QTest::newRow("control") << "制御(&C)"
                             << QStringList{
                                    "実行(&X)|プログラムを実行する",
                                    "-",
                                    "次のページへ(&N)|ページの「次へ」のリンクをたどる",
                                    "前のページへ(&V)|ページの「戻る」のリンクをたどる",
                                    "次のレッスンへ(&L)|このレッスンの次のレッスンを開く",
                                    "-",
                                    "実行するブラウザの設定(&B)|Firefox等のブラウザのディ"
                                    "レクトリを設定",
                                    "-",
                                    "このステップをやり直す(&R)\tCtrl+Shift+R|現在のステ"
                                    "ップを未完了に戻し、もう一度行う",
                                    "履歴(&I)...\tCtrl+H|このレッスンのプログラムの履歴を"
                                    "表示し、過去の時点に戻す",
                                    "最初からやり直す(&A)...\tCtrl+Shift+N|プログラムを空"
                                    "にしてレッスンの最初のページからやり直す",
                                    "-",
                                    "手本と比べる\tCtrl+D|自分のプログラムを手本と並べて比べる",
                                    "このステップまで進める\tCtrl+Shift+J|このページの前まで"
                                    "のステップを手本から取り込む"};
    // The zoom items take their prompts from CCommandTable::Prompt rather than from literals, so
    // these three rows always match whatever the command table holds.
    QTest::newRow("view") << "表示(&V)"
                          << QStringList{"ツール バー(&T)|ツール バーの 表示/非表示",
                                         "ステータス バー(&S)|ステータス バーの表示/非表示",
                                         "-",
                                         "プレビュー(&P)|プログラムの結果をプレビューに表示/非表示",
                                         "プレビューを下に表示(&B)|プレビューをエディタの右ではなく"
                                         "下に表示",
                                         "プレビューを枠に合わせる(&F)|幅の広いページをプレビューの"
                                         "幅に縮めて表示",
                                         "構文の色分け(&L)|HTML・CSS・JavaScript・GLSL を色分けし"
                                         "て表示",
                                         "-",
                                         "拡大(&I)|" + CCommandTable::Prompt(ID_ZOOM_IN),
                                         "縮小(&O)|" + CCommandTable::Prompt(ID_ZOOM_OUT),
                                         "元のサイズ(&R)|" + CCommandTable::Prompt(ID_ZOOM_RESET)};
    QTest::newRow("help") << "ヘルプ(&H)"
                          << QStringList{"使い方(&G)\tF1|使い方のページを開く",
                                         "ヒント(&T)\tF2|このステップのヒントを 1 つずつ表示 "
                                         "(説明、違う行、答え)",
                                         "-",
                                         "レジストリを削除(&U)|レジストリを削除",
                                         "-",
                                         "バージョン情報 Bolto(&A)...|プログラム情報、バージョン、"
                                         "著作権を表示します。"};
}

// Looks up a top-level menu by its exact title, then flattens its visible items into the same
// "text|prompt" or "-" form the data rows use.
void TestFrame::menuBar()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    QMenu *popup = nullptr;
    for (QAction *action : m_frame->menuBar()->actions()) {
        // If two top-level menus had the same title, the later one would win.
        if (action->text() == menu)
            popup = action->menu();
    }
    // The menu title goes into the failure message, so a renamed menu is reported by name rather
    // than as a null pointer.
    QVERIFY2(popup, qPrintable(menu));
    QStringList shown;
    for (QAction *action : popup->actions()) {
        // Hidden actions are skipped, so a row lists only what the user actually sees in that
        // menu.
        if (!action->isVisible())
            continue;
        shown.append(action->isSeparator()
                         ? QStringLiteral("-")
                         : action->text() + QLatin1Char('|') + action->statusTip());
    }
    // QCOMPARE on two string lists reports the first item that differs, which points straight at
    // the changed menu entry.
    QCOMPARE(shown, items);
}

// Several commands have two keys: Copy, Cut and Paste also have their Insert and Delete forms,
// Undo also has Alt+Backspace, and the redo-step command has both Ctrl+Y and Ctrl+Shift+Z.
void TestFrame::accelerators_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<int>("command");

    QTest::newRow("F9") << QKeySequence(Qt::Key_F9) << int(ID_PAGE_SETTING);
    QTest::newRow("Ctrl+C") << QKeySequence(Qt::CTRL | Qt::Key_C) << int(ID_EDIT_COPY);
    QTest::newRow("Ctrl+Insert") << QKeySequence(Qt::CTRL | Qt::Key_Insert) << int(ID_EDIT_COPY);
    QTest::newRow("Shift+Delete") << QKeySequence(Qt::SHIFT | Qt::Key_Delete) << int(ID_EDIT_CUT);
    QTest::newRow("Ctrl+X") << QKeySequence(Qt::CTRL | Qt::Key_X) << int(ID_EDIT_CUT);
    QTest::newRow("Ctrl+V") << QKeySequence(Qt::CTRL | Qt::Key_V) << int(ID_EDIT_PASTE);
    QTest::newRow("Shift+Insert") << QKeySequence(Qt::SHIFT | Qt::Key_Insert) << int(ID_EDIT_PASTE);
    QTest::newRow("Alt+Backspace")
        << QKeySequence(Qt::ALT | Qt::Key_Backspace) << int(ID_EDIT_UNDO);
    QTest::newRow("Ctrl+Z") << QKeySequence(Qt::CTRL | Qt::Key_Z) << int(ID_EDIT_UNDO);
    QTest::newRow("Ctrl+N") << QKeySequence(Qt::CTRL | Qt::Key_N) << int(ID_FILE_NEW);
    QTest::newRow("Ctrl+O") << QKeySequence(Qt::CTRL | Qt::Key_O) << int(ID_FILE_OPEN);
    QTest::newRow("Ctrl+S") << QKeySequence(Qt::CTRL | Qt::Key_S) << int(ID_FILE_SAVE);
    QTest::newRow("F6") << QKeySequence(Qt::Key_F6) << int(ID_NEXT_PANE);
    QTest::newRow("Shift+F6") << QKeySequence(Qt::SHIFT | Qt::Key_F6) << int(ID_PREV_PANE);
    QTest::newRow("Ctrl+Shift+R") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)
                                  << int(ID_PROGRESS_REDO_STEP);
    QTest::newRow("Ctrl+H") << QKeySequence(Qt::CTRL | Qt::Key_H) << int(ID_PROGRESS_HISTORY);
    QTest::newRow("Ctrl+Shift+N") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)
                                  << int(ID_PROGRESS_START_OVER);
    QTest::newRow("Ctrl+Y") << QKeySequence(Qt::CTRL | Qt::Key_Y) << int(ID_EDIT_REDO_STEP);
    QTest::newRow("Ctrl+Shift+Z") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)
                                  << int(ID_EDIT_REDO_STEP);
    QTest::newRow("F1") << QKeySequence(Qt::Key_F1) << int(ID_HELP_GUIDE);
    QTest::newRow("Ctrl+Q") << QKeySequence(Qt::CTRL | Qt::Key_Q) << int(ID_APP_EXIT);
}

// Only the actions added to the window itself are searched, since QWidget::actions() does not
// include actions that live only in a menu or toolbar.
void TestFrame::accelerators()
{
    QFETCH(QKeySequence, key);
    QFETCH(int, command);
    // Exactly one of the window's actions carries the key, and it is the command's.
    QList<QAction *> owners;
    for (QAction *action : m_frame->actions()) {
        if (action->shortcuts().contains(key))
            owners.append(action);
    }
    // If two actions in the same context share a shortcut, Qt treats the key as ambiguous and
    // triggers neither of them, so exactly one owner is required.
    QCOMPARE(owners.size(), 1);
    QCOMPARE(owners.first(), m_frame->GetCommandAction(command));
    // A WindowShortcut fires wherever the focus is inside the window, and keysReachCommands relies
    // on that.
    QCOMPARE(owners.first()->shortcutContext(), Qt::WindowShortcut);
}

void TestFrame::keysReachCommands()
{
    // F6 and Shift+F6 switch panes, whichever pane has the focus.
    m_frame->m_splitter->SetActivePane(0, 0);
    // Pane (0, 0) is the tutorial and pane (0, 1) is the editor, matching what
    // splitterStartsAtHalfTheWindow checks with GetPane.
    QCOMPARE(m_frame->GetActiveView(), static_cast<CView *>(m_frame->m_tutorialView));
    // The key goes to the toolbar, not to a view, so only the window-wide shortcut can switch the
    // pane.
    QTest::keyClick(m_frame->m_toolBar, Qt::Key_F6);
    QCOMPARE(m_frame->GetActiveView(), static_cast<CView *>(m_frame->m_editorView));
    QVERIFY(m_frame->m_editorView->hasFocus());
    QTest::keyClick(m_frame->m_editorView, Qt::Key_F6, Qt::ShiftModifier);
    QCOMPARE(m_frame->GetActiveView(), static_cast<CView *>(m_frame->m_tutorialView));

    // Ctrl+Z reaches the editor's undo through the window.
    m_frame->m_splitter->SetActivePane(0, 1);
    // The editor starts out empty, so the text after typing and the empty text after undo can both
    // be compared exactly.
    m_frame->m_editorView->SetWindowText(QString());
    QTest::keyClicks(m_frame->m_editorView, QStringLiteral("ab"));
    QCOMPARE(m_frame->m_editorView->GetWindowText(), QStringLiteral("ab"));
    // The undo action must already be enabled after typing. A disabled QAction does not fire on
    // its shortcut, so the next step depends on this.
    QVERIFY(m_frame->GetCommandAction(ID_EDIT_UNDO)->isEnabled());
    // The key again goes to the toolbar, so the undo can only reach the editor through the
    // window's action and the routing to the active view.
    QTest::keyClick(m_frame->m_toolBar, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(m_frame->m_editorView->GetWindowText().isEmpty());
}

void TestFrame::toolBar()
{
    // The toolbar is fixed in place, with text shown under each 16-pixel icon.
    QToolBar *bar = m_frame->m_toolBar;
    QVERIFY(bar->isVisible());
    QVERIFY(!bar->isMovable());
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(bar->iconSize(), QSize(16, 16));

    const struct
    {
        int id;
        const char *text;
        // A row with id 0 stands for a separator; the other rows give a command, the button's text
        // and its tooltip.
        const char *tooltip;
    } expected[] = {
        {ID_FILE_OPEN, "開く", "開く"},
        {ID_START_PAGE, "一覧", "スタートページに戻る"},
        {0, nullptr, nullptr},
        {ID_EDIT_CUT, "切取", "切り取り"},
        {ID_EDIT_COPY, "ｺﾋﾟｰ", "コピー"},
        {ID_EDIT_PASTE, "貼付", "貼り付け"},
        {0, nullptr, nullptr},
        {ID_RUN, "実行", "実行"},
        {0, nullptr, nullptr},
        {ID_STEP_HINT, "ﾋﾝﾄ", "ヒント"},
        {ID_APP_ABOUT, "ﾍﾙﾌﾟ", "バージョン情報"},
    };
    const QList<QAction *> actions = bar->actions();
    // The count includes separators, so adding or removing either a button or a separator makes
    // this fail.
    QCOMPARE(actions.size(), int(std::size(expected)));
    QSize buttonSize;
    for (int i = 0; i < actions.size(); ++i) {
        QAction *action = actions.at(i);
        if (expected[i].id == 0) {
            QVERIFY(action->isSeparator());
            continue;
        }
        QCOMPARE(action, m_frame->GetCommandAction(expected[i].id));
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
        QVERIFY(button);
        QCOMPARE(button->text(), qs(expected[i].text));
        QCOMPARE(button->toolTip(), qs(expected[i].tooltip));
        QCOMPARE(button->statusTip(), action->statusTip());
        // Renders the icon at 16 × 16 to confirm that it actually yields an image of that size.
        const QImage image = action->icon().pixmap(16, 16).toImage();
        QCOMPARE(image.size(), QSize(16, 16));
        // The first real button sets the size, and every later button has to match it exactly.
        if (buttonSize.isEmpty())
            buttonSize = button->size();
        QCOMPARE(button->size(), buttonSize);
    }
    // With text under the icon, a button must be taller than the 16-pixel icon plus about one line
    // of text; the minus 2 leaves a little slack for the font.
    QVERIFY(buttonSize.height() > 16 + bar->fontMetrics().height() - 2);
}

void TestFrame::statusBar()
{
    CStatusBar *bar = m_frame->m_statusBar;
    // Pane 0 shows this idle text whenever nothing is being pointed at.
    QCOMPARE(bar->GetPaneText(0), qs("レディ"));

    // Pointing at a button shows its prompt; leaving brings the idle text back.
    QWidget *button = m_frame->m_toolBar->widgetForAction(m_frame->GetCommandAction(ID_RUN));
    // Enter and Leave are sent straight to the button, so the prompt logic can be tested without
    // moving a real mouse.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    QCOMPARE(bar->GetPaneText(0), qs("プログラムを実行する"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    QCOMPARE(bar->GetPaneText(0), qs("レディ"));

    // A menu item's prompt while it is highlighted, the idle text once the menu closes.
    QAction *about = m_frame->GetCommandAction(ID_APP_ABOUT);
    // Shows the About item's prompt the way a highlighted menu item would. The Help menu is taken
    // as the last one on the bar, which matches the order in menuBar_data.
    about->showStatusText(m_frame->menuBar());
    QCOMPARE(bar->GetPaneText(0), qs("プログラム情報、バージョン、著作権を表示します。"));
    QMenu *help = m_frame->menuBar()->actions().last()->menu();
    emit help->aboutToHide();
    QCOMPARE(bar->GetPaneText(0), qs("レディ"));

    // The three flags go to panes 1, 2 and 3 in order, shown as CAP, NUM and SCRL. A flag that is
    // off leaves its pane empty.
    bar->SetIndicators(true, false, true);
    QCOMPARE(bar->GetPaneText(1), qs("CAP"));
    QCOMPARE(bar->GetPaneText(2), QString());
    QCOMPARE(bar->GetPaneText(3), qs("SCRL"));
    bar->SetIndicators(false, true, false);
    QCOMPARE(bar->GetPaneText(1), QString());
    QCOMPARE(bar->GetPaneText(2), qs("NUM"));
}

void TestFrame::viewTogglesHandBackSpace()
{
    // Both bars start visible, with their menu items checked.
    QAction *toolbar = m_frame->GetCommandAction(ID_VIEW_TOOLBAR);
    QAction *statusbar = m_frame->GetCommandAction(ID_VIEW_STATUS_BAR);
    QVERIFY(toolbar->isChecked());
    QVERIFY(statusbar->isChecked());
    const int height = m_frame->m_splitter->height();

    toolbar->trigger();
    statusbar->trigger();
    QVERIFY(m_frame->m_toolBar->isHidden());
    QVERIFY(m_frame->m_statusBar->isHidden());
    QVERIFY(!toolbar->isChecked());
    QVERIFY(!statusbar->isChecked());
    // Runs the pending layout right away, so the splitter's new height can be read without waiting
    // for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The space freed by the two hidden bars goes to the splitter.
    QVERIFY(m_frame->m_splitter->height() > height);

    toolbar->trigger();
    statusbar->trigger();
    QVERIFY(!m_frame->m_toolBar->isHidden());
    QVERIFY(toolbar->isChecked());
    QVERIFY(statusbar->isChecked());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Showing both bars again gives back exactly the starting height, so nothing accumulates over
    // repeated toggles.
    QCOMPARE(m_frame->m_splitter->height(), height);
}

void TestFrame::browserSettingCheckMark()
{
    // The Control menu shows the item checked exactly while a browser is chosen.
    QAction *setting = m_frame->GetCommandAction(ID_BROWSER_SETTING);
    // Finds the menu that holds the action through associatedObjects. If the action were in more
    // than one menu, the last one found would be used.
    QMenu *control = nullptr;
    for (QObject *owner : setting->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(owner))
            control = menu;
    }
    QVERIFY(control);
    m_frame->m_browserPath.clear();
    // The check mark is worked out from m_browserPath when the menu is about to open, so
    // aboutToShow is emitted again after each change.
    emit control->aboutToShow();
    QVERIFY(!setting->isChecked());
    m_frame->m_browserPath = QStringLiteral("/usr/bin/firefox");
    emit control->aboutToShow();
    QVERIFY(setting->isChecked());
    QVERIFY(setting->isEnabled());
}

void TestFrame::splitterStartsAtHalfTheWindow()
{
    CSmartSplitterWnd *splitter = m_frame->m_splitter;
    // The bar between the columns is 5 pixels wide, which is the 5 used in the width sums below.
    QCOMPARE(splitter->handleWidth(), 5);
    QCOMPARE(splitter->GetPane(0, 0), static_cast<QWidget *>(m_frame->m_tutorialView));
    QCOMPARE(splitter->GetPane(0, 1), static_cast<QWidget *>(m_frame->m_editorView));
    // The ideal is half the frame's outer width, using integer division.
    QCOMPARE(splitter->GetColumnIdeal(0), m_frame->frameGeometry().width() / 2);
    int left = 0, leftMin = -1, right = 0, rightMin = -1;
    splitter->GetColumnInfo(0, left, leftMin);
    splitter->GetColumnInfo(1, right, rightMin);
    QCOMPARE(left, m_frame->frameGeometry().width() / 2);
    // Before any maximise, column 0 has a minimum of 0.
    QCOMPARE(leftMin, 0);
    // For example, a 1000-pixel frame gives a left column of 500, and the right column gets the
    // splitter's width minus 505.
    QCOMPARE(left + 5 + right, splitter->width());
    QVERIFY(left >= right);

    // A wider window gives its width to the right column.
    const int before = left;
    // Widening the window leaves column 0 at its width, so all the extra space goes to the editor
    // column.
    m_frame->resize(1200, 700);
    splitter->GetColumnInfo(0, left, leftMin);
    QCOMPARE(left, before);
}

void TestFrame::maximiseBalancesColumns()
{
    CSmartSplitterWnd *splitter = m_frame->m_splitter;
    // OnSize is called directly, with no real maximise. Integer division of 1601 gives an ideal of
    // 800.
    m_frame->OnSize(SIZE_MAXIMIZED, 1601, 900);
    int left = 0, minimum = 0;
    splitter->GetColumnInfo(0, left, minimum);
    QCOMPARE(splitter->GetColumnIdeal(0), 800);
    // A maximise raises column 0's minimum from 0 to 100.
    QCOMPARE(minimum, 100);

    // Other size types leave the columns alone.
    m_frame->OnSize(SIZE_RESTORED, 700, 500);
    // A restore message does not recompute the ideal, so it stays at the maximised value of 800.
    QCOMPARE(splitter->GetColumnIdeal(0), 800);

    // The real window: maximised, then restored with the maximised ideal kept.
    m_frame->showMaximized();
    // Maximising is asynchronous, so these checks poll until the window manager has applied it.
    QTRY_VERIFY(m_frame->isMaximized());
    QTRY_COMPARE(splitter->GetColumnIdeal(0), m_frame->width() / 2);
    const int ideal = splitter->GetColumnIdeal(0);
    splitter->GetColumnInfo(0, left, minimum);
    QCOMPARE(left, ideal);
    m_frame->showNormal();
    QTRY_VERIFY(!m_frame->isMaximized());
    // After restoring, the ideal is still the maximised one. The "restored" rows of
    // layoutPolicy_data start from this state.
    QCOMPARE(splitter->GetColumnIdeal(0), ideal);
}

void TestFrame::narrowMaximisedColumnIsHidden()
{
    CSmartSplitterWnd *splitter = m_frame->m_splitter;
    // 150 / 2 gives an ideal of 75, which is below the minimum of 100 set by the maximise.
    m_frame->OnSize(SIZE_MAXIMIZED, 150, 400);
    int left = -1, minimum = 0;
    splitter->GetColumnInfo(0, left, minimum);
    QCOMPARE(splitter->GetColumnIdeal(0), 75);
    // A column that falls below its minimum is hidden, with a width of 0. The editor column then
    // takes the splitter's width minus the 5-pixel bar.
    QCOMPARE(left, 0);
    int right = 0;
    splitter->GetColumnInfo(1, right, minimum);
    QCOMPARE(right, splitter->width() - 5);
}

void TestFrame::columnDraggedBelowMinimumHides()
{
    CSmartSplitterWnd *splitter = m_frame->m_splitter;
    // Maximising and then restoring sets column 0's minimum to 100. A frame that was never
    // maximised would still have a minimum of 0, and nothing could fall below it.
    m_frame->showMaximized();
    QTRY_VERIFY(m_frame->isMaximized());
    m_frame->showNormal();
    QTRY_VERIFY(!m_frame->isMaximized());
    int left = 0, minimum = 0;
    splitter->GetColumnInfo(0, left, minimum);
    QCOMPARE(minimum, 100);
    QVERIFY(left > 100);

    // The bar dragged with the mouse to 50 pixels from the left edge, and let go.
    QWidget *bar = splitter->handle(1);
    // Takes an x position in splitter coordinates, converts it through global coordinates into the
    // bar's own coordinates at height 10, and sends the event to the bar.
    const auto send = [bar, splitter](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPoint global = splitter->mapToGlobal(QPoint(x, 10));
        QMouseEvent event(type, bar->mapFromGlobal(global), bar->mapFromGlobal(global), global,
                          Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    // The bar starts at x = left, so pressing at left + 2 lands 2 pixels into it. Moving to 52
    // then puts the bar's left edge at 50, which is the ideal checked below.
    send(QEvent::MouseButtonPress, left + 2, Qt::LeftButton);
    send(QEvent::MouseMove, 52, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 52, Qt::NoButton);

    QCOMPARE(splitter->GetColumnIdeal(0), 50);
    splitter->GetColumnInfo(0, left, minimum);
    // 50 is below the minimum of 100, so letting go hides the tutorial column just as a narrow
    // maximise does.
    QCOMPARE(left, 0);
    int right = 0;
    splitter->GetColumnInfo(1, right, minimum);
    QCOMPARE(right, splitter->width() - 5);
}

void TestFrame::layoutPolicy_data()
{
    // A row's width and height are the work area left for the panes. Its tutorial width, bar,
    // editor width, and the preview plus its gap when beside, must add up to the width.
    QTest::addColumn<QSize>("window"); // the work area
    QTest::addColumn<PreviewPlace>("place");
    QTest::addColumn<int>("previewSize");
    QTest::addColumn<int>("ideal");
    QTest::addColumn<int>("hideBelow");
    QTest::addColumn<int>("editorColumns");
    // Tutorial, editor, preview (width beside, height below), height of tutorial and editor.
    QTest::addColumn<QList<int>>("sizes");

    const QSize small(800, 420); // a window of 800 × 500 without its menu, toolbar and status
    // With the preview off, 400 + 5 + 395 = 800. In the beside row below, 300 + 5 + 289 + 200 + 6
    // = 800. These rows only add up with a 5-pixel bar and a 6-pixel dock gap.
    QTest::newRow("800x500, off") << small << PreviewPlace::Off << -1 << 400 << 0 << 330
                                  << QList<int>{400, 395, 0, 420};
    // The preview gets its minimum, the tutorial its readable column, the editor gives way.
    QTest::newRow("800x500, beside")
        << small << PreviewPlace::Beside << -1 << 400 << 0 << 330 << QList<int>{300, 289, 200, 420};
    // With the preview below, the columns stay at 400 and 395. The height splits as 264 for the
    // panes, 6 for the gap and 150 for the preview, which is 420. Only the width sum is asserted
    // by the test.
    QTest::newRow("800x500, below")
        << small << PreviewPlace::Below << -1 << 400 << 0 << 330 << QList<int>{400, 395, 150, 264};
    // Restored from a maximised 1920-pixel window: the tutorial's ideal and the preview's size
    // are the maximised window's.
    QTest::newRow("restored, off")
        << small << PreviewPlace::Off << -1 << 960 << 100 << 330 << QList<int>{465, 330, 0, 420};
    // A tutorial ideal of 960 does not fit an 800 work area. With the preview beside, 300 + 5 +
    // 289 + 200 + 6 = 800, the same as the fresh window, even though the preview asks for 640.
    QTest::newRow("restored, beside") << small << PreviewPlace::Beside << 640 << 960 << 100 << 330
                                      << QList<int>{300, 289, 200, 420};
    QTest::newRow("restored, below") << small << PreviewPlace::Below << 350 << 960 << 100 << 330
                                     << QList<int>{465, 330, 210, 204};
    QTest::newRow("maximised, beside") << QSize(1920, 1000) << PreviewPlace::Beside << -1 << 960
                                       << 100 << 330 << QList<int>{637, 632, 640, 1000};
    // A zoomed editor asks for more than the window has: the tutorial stays readable.
    QTest::newRow("zoomed editor")
        << small << PreviewPlace::Off << -1 << 400 << 0 << 600 << QList<int>{300, 495, 0, 420};
    // An ideal of 50 is below the hide-below value of 100, so the tutorial gets 0 and the editor
    // 795, which is 800 minus the bar.
    QTest::newRow("tutorial dragged away")
        << small << PreviewPlace::Off << -1 << 50 << 100 << 330 << QList<int>{0, 795, 0, 420};
    // Too small for everything: the editor keeps its floor, then the tutorial what is left.
    QTest::newRow("very small, beside") << QSize(400, 250) << PreviewPlace::Beside << -1 << -1 << 0
                                        << 330 << QList<int>{0, 195, 194, 250};
    // Height splits as 150 + 6 + 44 = 200; width as 195 + 5 + 200 = 400.
    QTest::newRow("very small, below") << QSize(400, 200) << PreviewPlace::Below << -1 << -1 << 0
                                       << 330 << QList<int>{195, 200, 44, 150};
}

void TestFrame::layoutPolicy()
{
    QFETCH(QSize, window);
    QFETCH(PreviewPlace, place);
    QFETCH(int, previewSize);
    QFETCH(int, ideal);
    QFETCH(int, hideBelow);
    QFETCH(int, editorColumns);
    QFETCH(QList<int>, sizes);
    // LayOutWindow works only on this request, so the layout rules can be checked with exact
    // numbers without any window.
    LayoutRequest request;
    request.width = window.width();
    request.height = window.height();
    request.preview = place;
    request.previewSize = previewSize;
    request.tutorialIdeal = ideal;
    request.tutorialHideBelow = hideBelow;
    request.editorColumnsWidth = editorColumns;
    request.dockGap = 6;
    const LayoutSizes laid = LayOutWindow(request);
    QCOMPARE(
        (QList<int>{laid.columns.tutorial, laid.columns.editor, laid.preview, laid.panesHeight}),
        sizes);
    // Whatever the window, the panes and the gaps between them fill the row exactly.
    const int beside = place == PreviewPlace::Beside ? laid.preview + request.dockGap : 0;
    // Only a preview beside the editor takes part of the row, together with its dock gap. A
    // preview below, or no preview, adds nothing to the width.
    QCOMPARE(laid.columns.tutorial + layout::kBarWidth + laid.columns.editor + beside,
             window.width());
}

// Three preview places times two starting states give six rows.
void TestFrame::windowKeepsEveryMinimum_data()
{
    QTest::addColumn<PreviewPlace>("place");
    QTest::addColumn<bool>("fromMaximised");
    for (const auto &[name, place] :
         {std::pair{"off", PreviewPlace::Off}, std::pair{"beside", PreviewPlace::Beside},
          std::pair{"below", PreviewPlace::Below}}) {
        QTest::addRow("800x500, preview %s", name) << place << false;
        QTest::addRow("restored from maximised, preview %s", name) << place << true;
    }
}

// The real window at 800 × 500, also after a maximised one was restored to it: the tutorial keeps
// a readable column, the editor its floor, the preview its share, the panes their lines.
void TestFrame::windowKeepsEveryMinimum()
{
    QFETCH(PreviewPlace, place);
    QFETCH(bool, fromMaximised);
    auto *preview = m_frame->findChild<CPreviewDock *>();
    QVERIFY(preview);
    QDockWidget *dock = preview->Dock();
    preview->SetPreviewBelow(place == PreviewPlace::Below);
    preview->ShowPreview(place != PreviewPlace::Off);
    // Puts the preview back to hidden and beside on every exit, including the early return of a
    // failed check.
    const auto cleanup = qScopeGuard([preview] {
        preview->ShowPreview(false);
        preview->SetPreviewBelow(false);
    });
    // OnSize with a maximised size records the big window's ideals without a real maximise. The
    // dock then grows, which is polled for because the dock's layout is queued.
    if (fromMaximised) {
        m_frame->resize(1920, 1050);
        m_frame->OnSize(SIZE_MAXIMIZED, 1920, 1050);
        // The preview takes its third of the big window.
        if (place == PreviewPlace::Beside)
            QTRY_VERIFY(dock->width() > 500);
        if (place == PreviewPlace::Below)
            QTRY_VERIFY(dock->height() > 250);
    }
    m_frame->resize(800, 500);
    const QWidget *tutorial = m_frame->m_tutorialView;
    const QWidget *editor = m_frame->m_editorView;
    // Builds the failure message, listing each pane's geometry or "off" for a hidden dock.
    const auto shown = [&] {
        return QStringLiteral("tutorial %1, editor %2, preview %3")
            .arg(QDebug::toString(tutorial->geometry()), QDebug::toString(editor->geometry()),
                 dock->isVisible() ? QDebug::toString(dock->geometry()) : QStringLiteral("off"));
    };
    // The readable, floor and minimum widths and heights are taken from layout:: so that the real
    // window and the layout policy are held to the same limits.
    const auto keeps = [&] {
        if (tutorial->width() < layout::kTutorialReadableWidth ||
            editor->width() < layout::kEditorFloorWidth ||
            editor->height() < layout::kPanesMinHeight)
            return false;
        if (place == PreviewPlace::Beside)
            return dock->width() >= layout::kPreviewMinWidth &&
                   dock->geometry().left() > editor->mapTo(m_frame, QPoint(editor->width(), 0)).x();
        if (place == PreviewPlace::Below)
            return dock->height() >= layout::kPreviewMinHeight;
        return true;
    };
    // Resizes and dock moves queue further layouts, so the check is polled for up to 10 seconds.
    QTRY_VERIFY2_WITH_TIMEOUT(keeps(), qPrintable(shown()), 10000);
    // And it stays so once every queued layout has run.
    QTest::qWait(200);
    QVERIFY2(keeps(), qPrintable(shown()));
}

void TestFrame::setActivePaneMakesEditorActive()
{
    m_frame->m_tutorialView->setFocus();
    // Start with the tutorial active and focused, so the switch below is a real change.
    m_frame->SetActiveView(m_frame->m_tutorialView, false);
    m_frame->m_splitter->SetActivePane(0, 1);
    QCOMPARE(m_frame->GetActiveView(), static_cast<CView *>(m_frame->m_editorView));
    // SetActivePane both makes the editor the active view and gives it the keyboard focus.
    QVERIFY(m_frame->m_editorView->hasFocus());

    // Focus moving into the tutorial pane makes it the active view again.
    m_frame->m_tutorialView->setFocus();
    // The active view follows the focus, even without a SetActivePane call.
    QCOMPARE(m_frame->GetActiveView(), static_cast<CView *>(m_frame->m_tutorialView));
}

void TestFrame::commandsGoToActiveView()
{
    CProgrammingView *editor = m_frame->m_editorView;
    editor->SetWindowText(QStringLiteral("copied text"));
    editor->selectAll();
    m_frame->m_splitter->SetActivePane(0, 1);
    QApplication::clipboard()->clear();
    // RouteCommand returns true once some handler has taken the command; here the active editor
    // copies its selection.
    QVERIFY(m_frame->RouteCommand(ID_EDIT_COPY));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("copied text"));

    // With the tutorial active, the editor's selection is not what Copy takes.
    m_frame->m_splitter->SetActivePane(0, 0);
    // The editor still has its text selected, but Copy goes only to the active view, so with the
    // tutorial active the command is disabled.
    QVERIFY(!m_frame->QueryCommandUI(ID_EDIT_COPY).m_enabled);

    // Nobody handles a command of the application without one: it is disabled.
    QVERIFY(!m_frame->QueryCommandUI(ID_APP_ABOUT).m_enabled);
    // This frame has no application object, so nothing handles About: its state is disabled and
    // routing it returns false.
    QVERIFY(!m_frame->RouteCommand(ID_APP_ABOUT));
}

void TestFrame::commandStateFollowsSelection()
{
    CProgrammingView *editor = m_frame->m_editorView;
    QAction *copy = m_frame->GetCommandAction(ID_EDIT_COPY);
    m_frame->m_splitter->SetActivePane(0, 1);
    editor->SetWindowText(QStringLiteral("abc"));
    editor->moveCursor(QTextCursor::End);
    // moveCursor(End) leaves no selection, so Copy is disabled. Selecting text enables it with no
    // explicit UpdateCommandUI call, and the toolbar button follows the action.
    QVERIFY(!copy->isEnabled());
    editor->selectAll();
    QVERIFY(copy->isEnabled());
    QVERIFY(m_frame->m_toolBar->widgetForAction(copy)->isEnabled());
    editor->moveCursor(QTextCursor::Start);
    QVERIFY(!copy->isEnabled());
}

void TestFrame::titleWithoutDocument()
{
    QCOMPARE(m_frame->windowTitle(), qs("Bolto x64 Version 1.7"));
    QVERIFY(!m_frame->windowIcon().isNull());
}

// Builds the application object and runs each private slot as a test, calling init before each one
// and cleanup after it.
QTEST_MAIN(TestFrame)
#include "tst_frame.moc"

/*
 * Collects every text the program shows as UTF-8 character arrays in namespace Str, plus a table
 * of status-bar prompts and tooltips keyed by command number, and a lookup over that table. Texts
 * containing %1, %2 and so on are templates, meant to be turned into a QString with qs and then
 * filled in with QString::arg. Menu labels mark their access key with '&' and may add the shortcut
 * text after a tab. kCommandStrings uses the same bare numbers as the command enum in
 * resources/resource.h, and commandString finds one entry by that number.
 */
#pragma once

// Every text the program shows, in one place. Sources are UTF-8; wrap with qs() where a QString
// is needed.

#include <QString>

// Converts one of the Str arrays, or any other UTF-8 C string, into a QString, so that non-ASCII
// text such as the Japanese messages and the ✓ and ✗ marks is decoded as UTF-8.
inline QString qs(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

namespace Str {
// Application and document
inline constexpr char AppName[] = "HTML5";
// Being inline constexpr arrays, each text has one definition shared by every translation unit
// that includes this header, and sizeof gives its byte length plus the terminating zero.
inline constexpr char SettingsOrganization[] = "Bolto アプリケーション";
// WindowTitle and AboutVersion (in the About box section) spell the same name and version in two
// slightly different forms, so a version change has to edit both.
inline constexpr char WindowTitle[] = "Bolto x64 Version 1.7";
inline constexpr char Untitled[] = "無題";
inline constexpr char FileNewName[] = "BOLTO5";
inline constexpr char FilterName[] = "Bolto Files (*.blsh)";
// FilterExtension keeps the leading dot, while LessonExtension below does not. Code that compares
// a suffix must pick the matching one: ".blsh" for a suffix test, "blsh" for a bare suffix.
inline constexpr char FilterExtension[] = ".blsh";
inline constexpr char FileTypeId[] = "Bolto.Document";
inline constexpr char FileTypeName[] = "Bolto.Document";
inline constexpr char LessonExtension[] = "blsh";
inline constexpr char OpenFilter[] = "Boltoファイル(*.blsh)";
inline constexpr char SaveAsTitle[] = "名前を付けて保存";
inline constexpr char OleInitFailed[] =
    "OLE の初期化に失敗しました。OLE ライブラリのバージョンが正しいことを確認してください。";
inline constexpr char RegistryDeleted[] = "レジストリを削除しました。";
inline constexpr char RegistryNothingToDelete[] =
    "削除するレジストリはありません。このユーザーの登録はありませんでした。";
inline constexpr char RegistryOfPackage[] =
    "レッスンファイルは、このコンピューターに Bolto をインストールしたときの登録で開きます。";
// The %1 here receives a document name, which becomes the subject of the save-changes question.
inline constexpr char SaveChangesPrompt[] = "%1 への変更を保存しますか?";
inline constexpr char Ready[] = "レディ";
inline constexpr char IndicatorCaps[] = "CAP";
inline constexpr char IndicatorNum[] = "NUM";
inline constexpr char IndicatorScroll[] = "SCRL";

// File and archive errors, %1 is the path
inline constexpr char FileNotFound[] = "%1 が見つかりませんでした。";
inline constexpr char FileBadPath[] = "%1 に正しくないパスが含まれています。";
inline constexpr char FileAccessDenied[] = "%1 へのアクセスは拒否されました。";
inline constexpr char FileSharingViolation[] = "%1 へのアクセス中に共有違反が発生しました。";
inline constexpr char FileGeneric[] = "%1 へのアクセス中に不明なエラーが発生しました。";
inline constexpr char FileDiskFull[] = "%1 へのアクセス中にディスクがいっぱいになりました。";
inline constexpr char FileTooManyOpen[] = "%1 を開くのに必要なファイルハンドルが足りません。";
inline constexpr char FileLocked[] = "%1 へのアクセス中にロック違反が発生しました。";
inline constexpr char FileEndOfFile[] =
    "%1 へのアクセス中にファイルの終わりを越えてアクセスしようとしました。";
inline constexpr char FileHardIo[] = "%1 へのアクセス中にハードウェア I/O エラーが発生しました。";
// Unlike the file errors above, these two archive messages have no %1, so they are shown without a
// path.
inline constexpr char ArchiveBadFormat[] = "予期しないファイル形式です。";
inline constexpr char ArchiveGeneric[] = "ドキュメントを開くことに失敗しました。";

// Tutorial pane
inline constexpr char CannotGoBack[] = "戻れません！";
inline constexpr char CannotGoForward[] = "進めません！";
// The tutorial pane's texts have no placeholders and can be used directly after qs.
inline constexpr char SnippetCopied[] = "左のスクリプトをクリップボードにコピーしました";
inline constexpr char ClipboardUnavailable[] = "クリップボードが開けません";
inline constexpr char PageMissingTitle[] = "ページが見つかりません";
inline constexpr char PageStoppedTitle[] = "ページを表示できなくなりました";
inline constexpr char PageHung[] =
    "このページのスクリプトが応答しなくなったため、ページを止めました。";
inline constexpr char PageEnded[] =
    "このページの表示が途中で止まりました（メモリーが足りなくなったときなどに起こります）。";
inline constexpr char PageReload[] = "もう一度読み込む";
// Two adjacent string literals are joined by the compiler into one array, so the line break in the
// source adds no newline to the message.
inline constexpr char PageMissingHint[] =
    "レッスンのページは、レッスンファイルの横（またはレッスンを置くフォルダー）の「レッスンの"
    "フォルダー/html」にあるはずです。レッスンを入れ直すと直ることがあります。";

// Run
inline constexpr char NoBrowser[] =
    "「制御」→「実行するブラウザの設定」メニューを実行し、Firefoxプログラムを指定してください！";
inline constexpr char BrowserDialogTitle[] = "Firefox等のWebGL対応ブラウザのexeファイルを指定";
inline constexpr char BrowserFilter[] = "WebGL対応ブラウザ ファイル";
inline constexpr char BrowserSection[] = "Bolto";
inline constexpr char BrowserEntry[] = "WebGLBrowser";

// Menus (menu bar 128)
inline constexpr char MenuFile[] = "ファイル(&F)";
// The part after the tab, here Ctrl+O, is the shortcut text shown beside the menu label. The
// letter after '&' is the access key.
inline constexpr char MenuFileOpen[] = "開く(&O)...\tCtrl+O";
inline constexpr char MenuRecentFiles[] = "最近使ったファイル";
inline constexpr char MenuExit[] = "アプリケーションの終了(&X)";
inline constexpr char MenuEdit[] = "編集(&E)";
inline constexpr char MenuUndo[] = "元に戻す(&U)\tCtrl+Z";
inline constexpr char MenuCut[] = "切り取り(&T)\tCtrl+X";
inline constexpr char MenuCopy[] = "コピー(&C)\tCtrl+C";
inline constexpr char MenuPaste[] = "貼り付け(&P)\tCtrl+V";
inline constexpr char MenuControl[] = "制御(&C)";
inline constexpr char MenuRun[] = "実行(&X)";
inline constexpr char MenuBrowserSetting[] = "実行するブラウザの設定(&B)";
inline constexpr char MenuView[] = "表示(&V)";
inline constexpr char MenuToolbar[] = "ツール バー(&T)";
inline constexpr char MenuStatusBar[] = "ステータス バー(&S)";
inline constexpr char MenuHelp[] = "ヘルプ(&H)";
inline constexpr char MenuDeleteRegistry[] = "レジストリを削除(&U)";
inline constexpr char MenuAbout[] = "バージョン情報 Bolto(&A)...";

// Context menus 310, 311, 312
inline constexpr char PopupHtml[] = "HTML";
inline constexpr char PopupProgramming[] = "Programming";
inline constexpr char PopupCopy[] = "コピー";
inline constexpr char PopupCut[] = "切り取り";
inline constexpr char PopupPaste[] = "貼り付け";

// About box (dialog 100)
inline constexpr char AboutCaption[] = "バージョン情報 Bolto";
inline constexpr char AboutVersion[] = "Bolto x64, Version 1.7";
inline constexpr char AboutOk[] = "OK";

// Live preview, syntax colours, keyboard commands, zoom and names for assistive technology
inline constexpr char MenuPreview[] = "プレビュー(&P)";
inline constexpr char MenuPreviewBelow[] = "プレビューを下に表示(&B)";
// The label of the syntax-colours command, whose status prompt is entry 33408 in kCommandStrings.
inline constexpr char MenuSyntaxColors[] = "構文の色分け(&L)";
inline constexpr char MenuZoomIn[] = "拡大(&I)";
inline constexpr char MenuZoomOut[] = "縮小(&O)";
inline constexpr char MenuZoomReset[] = "元のサイズ(&R)";
inline constexpr char MenuCopyStep[] = "このステップのコードをコピー(&S)";
inline constexpr char MenuSelectStep[] = "このステップの行を選択(&L)";
inline constexpr char MenuNextPage[] = "次のページへ(&N)";
inline constexpr char MenuPreviousPage[] = "前のページへ(&V)";
inline constexpr char PreviewStopped[] =
    "プレビューのスクリプトが応答しないため、停止しました。プログラムを直すと再開します。";
inline constexpr char PreviewStoppedBusy[] =
    "プレビューのプログラムが（終わらない繰り返しなどで）コンピューターを使い続けたため、停止しま"
    "した。プログラムを直すと再開します。";
inline constexpr char PreviewStoppedMemory[] = "プレビューのプログラムがメモリーを使いすぎたため、"
                                               "停止しました。プログラムを直すと再開します。";
inline constexpr char PreviewStoppedEnded[] =
    "プレビューの表示が途中で止まったため、停止しました。プログラムを直すと再開します。";
inline constexpr char PreviewNotRun[] =
    "このプログラムは前に停止したため、実行していません。プログラムを直すと実行します。";
// %1 receives the number of leading lines that were kept for the preview.
inline constexpr char PreviewTooLarge[] =
    "プログラムが大きすぎるため、先頭の %1 行だけをプレビューしています。";
inline constexpr char PreviewRefused[] = "プレビューでは別のページへ移動しません: %1";
// %1 is the line number and %2 the message text reported for that line.
inline constexpr char PreviewLine[] = "%1行目: %2";
inline constexpr char PreviewMoreMessages[] = "これ以上のメッセージは省略します。";
inline constexpr char StepNotDone[] = "このステップを済ませてから次のページへ進めます";
inline constexpr char NoPageLink[] = "このページには移動先のリンクがありません";
inline constexpr char NameTutorial[] = "チュートリアル";
inline constexpr char NameEditor[] = "プログラム";
inline constexpr char NameGutter[] = "行番号";
inline constexpr char NamePreview[] = "プレビュー";
inline constexpr char NamePreviewMessages[] = "プレビューのメッセージ";
inline constexpr char NameStatusMessage[] = "ステータス";
inline constexpr char NameToolbar[] = "ツール バー";
// The lock-key names are given to assistive technology for the status-bar indicators CAP, NUM and
// SCRL defined near the top.
inline constexpr char NameCapsLock[] = "Caps Lock";
inline constexpr char NameNumLock[] = "Num Lock";
inline constexpr char NameScrollLock[] = "Scroll Lock";
// Guidance: step feedback, step-aware undo, the start page's lesson list, the default browser and
// the learner guide
inline constexpr char StepPasted[] = "貼り付けました。ページの「次へ」をクリックして進みます";
inline constexpr char StepDeleted[] = "削除しました。ページの「次へ」をクリックして進みます";
inline constexpr char PasteFirstHint[] = "（先にエディタに貼り付けてください：Ctrl+V）";
inline constexpr char DeleteFirstHint[] = "（先にエディタで選択行を削除してください：Delete）";
inline constexpr char DeletePageNoPaste[] =
    "このステップは削除です。選択された行を Delete キーで削除してください";
inline constexpr char StepReopened[] = "貼り付けを取り消しました。ステップをやり直せます";
inline constexpr char StepDeleteUndone[] = "削除を取り消しました。ステップをやり直せます";
inline constexpr char ClickRestoresStep[] =
    "クリックでステップの行を選び直しました。貼り付けるか自分で書き始めると、クリックでカーソルを"
    "動かせます";
inline constexpr char UndoAtStepStart[] = "このステップより前には戻せません";
inline constexpr char MenuRedo[] = "やり直し(&R)\tCtrl+Y";
inline constexpr char MenuGuide[] = "使い方(&G)\tF1";
inline constexpr char GuideTitle[] = "Bolto の使い方";
inline constexpr char GuideMissing[] = "使い方のページが見つかりません: %1";
// This is HTML markup: an anchor whose href is the bare word "guide". The label that shows it must
// render rich text, and whatever handles the link sees that word as its target.
inline constexpr char AboutGuideLink[] = "<a href=\"guide\">使い方（F1）</a>";
inline constexpr char RunDefaultBrowser[] = "既定のブラウザ %1 で実行しました";
inline constexpr char StartLessonsHeading[] = "レッスン";
inline constexpr char StartLessonSteps[] = "%1 ステップ";
inline constexpr char StartNoLessons[] =
    "レッスンが見つかりません。レッスンファイル（.blsh）は「ファイル」→「開く」で開けます。";
inline constexpr char StartResumeHeading[] = "続きから";
// Takes two numbers: %1 is the current step and %2 the lesson's step count.
inline constexpr char StartResumeStep[] = "ステップ %1 / %2";
inline constexpr char StartResumeEnd[] = "完成のページ";
inline constexpr char StartResumeDone[] = "%1 / %2 ステップ完了";
inline constexpr char StartFinished[] = "✓ 完了";
// The way into and out of a lesson: the start page, the recent files, the Open dialog
inline constexpr char MenuStartPage[] = "スタートページに戻る(&H)";
inline constexpr char ToolStartPage[] = "一覧";
// Puts %2 in full-width parentheses after %1, for a recent-file entry that has a lesson title.
inline constexpr char RecentFileTitled[] = "%1（%2）";
inline constexpr char OpenDialogLesson[] = "レッスン: %1";
inline constexpr char MenuPreviewFit[] = "プレビューを枠に合わせる(&F)";

// Saved progress, resume, history and start over
inline constexpr char MenuRedoStep[] = "このステップをやり直す(&R)\tCtrl+Shift+R";
inline constexpr char MenuHistory[] = "履歴(&I)...\tCtrl+H";
inline constexpr char MenuStartOver[] = "最初からやり直す(&A)...\tCtrl+Shift+N";
inline constexpr char ProgressResumed[] = "前回の続きから再開しました";
inline constexpr char ProgressResumedChanged[] =
    "前回の続きから再開しました (レッスンのファイルは前回から変更されています)";
inline constexpr char ProgressCannotSave[] = "学習の記録を保存できません: %1";
inline constexpr char ProgressLinked[] =
    "学習の記録のファイル %1 は別の場所へのリンクなので、使いません";
inline constexpr char ProgressMovedAside[] =
    "学習の記録のファイルが壊れていたため %1 に移し、新しい記録を始めました。";
inline constexpr char StartOverPrompt[] =
    "プログラムを空にして、最初のページからやり直しますか?\n今のプログラムは履歴に残ります。";
inline constexpr char ProgressStepReopened[] = "このステップをやり直せます";
inline constexpr char HistoryTitle[] = "履歴";
inline constexpr char HistoryRestore[] = "この時点に戻す";
// Five placeholders for one history row; %3 and %4 are the counts of added and removed lines,
// shown after + and -.
inline constexpr char HistoryRow[] = "%1    %2    +%3 -%4 行    %5";
inline constexpr char HistoryStep[] = "ステップ %1";
inline constexpr char HistoryNoStep[] = "ステップなし";
inline constexpr char HistoryReasonStep[] = "ステップ完了";
inline constexpr char HistoryReasonRestore[] = "戻す前";
inline constexpr char HistoryReasonStartOver[] = "やり直す前";
inline constexpr char HistoryReasonKept[] = "以前の記録";
inline constexpr char HistoryReasonOtherWindow[] = "別のウィンドウの記録";
inline constexpr char ProgressStartPageDone[] = "%1 ステップ完了";
// Step tests: the learner's program checked by the step's tests
inline constexpr char StepTestsEndless[] = "プログラムが終わらないため、テストを止めました。";
inline constexpr char StepTestsTimeout[] =
    "テスト「%1」が時間内に終わらないため、テストを止めました。";
inline constexpr char StepTestsMemory[] =
    "プログラムがメモリーを使いすぎたため、テストを止めました。";
inline constexpr char StepTestsEnded[] =
    "テストしていたプロセスが終了したため、テストを止めました。";
inline constexpr char StepTestsNotLoaded[] = "プログラムを読み込めなかったため、テストできません。";
inline constexpr char StepTestsTooLarge[] = "プログラムが大きすぎるため、テストできません。";
// %1 receives the error text for the step's tests.
inline constexpr char StepTestsSyntax[] =
    "このステップのテストに書き間違いがあるため、実行できません: %1";
inline constexpr char StepTestsNotRun[] = "このステップのテストを実行できませんでした: %1";
inline constexpr char StepTestsNone[] = "このステップにはテストが一つもありません。";
inline constexpr char LessonStepsUnreadable[] =
    "レッスンのテストとヒント (%1) を読めないため、使いません: %2";

// Check, compare and catch up against the lesson's expected program
inline constexpr char CheckMatches[] = "手本どおり";
inline constexpr char NameLessonCheck[] = "手本との比較";
inline constexpr char CheckDiffers[] = "手本と違う行: %1";
inline constexpr char CheckNotReplayed[] = "手本なし";
inline constexpr char CheckCannotReplay[] =
    "ステップ %1 はレッスンどおりに再現できないため、ここから先は手本と比べられません";
inline constexpr char CheckNoPage[] = "手本と比べるレッスンのページがありません";
inline constexpr char MenuCompare[] = "手本と比べる\tCtrl+D";
inline constexpr char MenuCatchUp[] = "このステップまで進める\tCtrl+Shift+J";
inline constexpr char CompareTitle[] = "手本と比べる";
inline constexpr char CompareMine[] = "あなたのプログラム";
inline constexpr char CompareExpected[] = "手本";
inline constexpr char CompareAdopt[] = "手本に合わせる";
inline constexpr char CompareSame[] = "手本どおりです";
inline constexpr char CompareConflict[] =
    "自動では進められない箇所があります。手本と見比べて、直すか「手本に合わせる」を選んでください";
inline constexpr char CatchUpApplied[] = "%1 ステップ進めました";
inline constexpr char CatchUpNothing[] = "進めるステップはありません";
inline constexpr char CatchUpAlready[] = "すでにこのステップの手本どおりです";
inline constexpr char CatchUpFailed[] = "このステップまで進められませんでした";
inline constexpr char SnapshotAdopt[] = "手本に合わせる前";
inline constexpr char SnapshotCatchUp[] = "このステップまで進める前";
inline constexpr char CatchUpOffered[] =
    "前のステップがまだ済んでいません。「制御」→「このステップまで進める」(Ctrl+Shift+J) で"
    "手本から取り込めます";
inline constexpr char AdoptPrompt[] = "今のプログラムを手本に置きかえますか?\n"
                                      "今のプログラムは履歴 (Ctrl+H) に残り、いつでも戻せます。";

// Exercises, the steps' tests, staged hints and the finished lesson
inline constexpr char ExerciseWriteYourself[] =
    "このステップは自分で書いてみましょう。ページの説明を読んで右のプログラムに書き、"
    "困ったら「ヒント」(F2) を押してください";
inline constexpr char ExerciseNotDone[] =
    "書いたプログラムがテストに合格すると、次のページへ進めます。困ったら「ヒント」(F2) を"
    "押してください";
inline constexpr char TestsPassed[] = "できています";
inline constexpr char TestsPassedStep[] =
    "テストに合格しました。ページの「次へ」をクリックして進みます";
inline constexpr char TestsSummary[] = "テスト: %1 / %2 合格";
inline constexpr char TestsChallengeSummary[] = "チャレンジ: %1 / %2 できました";
inline constexpr char TestPassedRow[] = "✓ %1";
inline constexpr char TestFailedRow[] = "✗ %1";
inline constexpr char NameTestResults[] = "テストの結果";
inline constexpr char MenuHint[] = "ヒント(&T)\tF2";
// The total of three hint stages is written into the text itself, and only %1, the current stage,
// and %2, the hint body, are filled in. Command 33302's prompt in kCommandStrings names the same
// three stages.
inline constexpr char HintText[] =
    "ヒント %1 / 3\n\n%2\n\nもう一度「ヒント」(F2) を押すと、手本と違う行に印を付けます。";
inline constexpr char HintLinesMarked[] =
    "手本と違う行に赤い印を付けました (%1 行)。もう一度「ヒント」(F2) で答えを見られます";
inline constexpr char HintLinesNone[] =
    "このステップの手本と違う行はありません。もう一度「ヒント」(F2) で答えを見られます";
inline constexpr char HintNothing[] = "このページにはヒントがありません";
inline constexpr char HintAnswerNote[] =
    "答え: このステップを終えたときの手本です。「手本に合わせる」を押すと、あなたが書いた行を"
    "できるだけ残したまま取り込みます。";
inline constexpr char AnswerPrompt[] =
    "このステップの手本を取り込みますか?\nあなたが書いた行はできるだけ残します。"
    "今のプログラムは履歴 (Ctrl+H) に残り、いつでも戻せます。";
inline constexpr char SnapshotAnswer[] = "答えを取り込む前";
// Three numbers fill this text: the lesson's step count, the steps the learner wrote alone, and
// the steps where hints were used. LessonFinishedNext can be appended to it with the next lesson's
// title as %1.
inline constexpr char LessonFinished[] =
    "レッスン完了！\n\n全 %1 ステップのうち、自分で書いたステップ: %2、"
    "ヒントを使ったステップ: %3";
inline constexpr char LessonFinishedNext[] = "\n\n次のレッスン「%1」を開きますか?";
inline constexpr char MenuNextLesson[] = "次のレッスンへ(&L)";
inline constexpr char NextLessonMissing[] = "次のレッスン %1 が見つかりません";

// Lessons confined to their folder
inline constexpr char FolderRefusedTitle[] = "レッスンのフォルダーを開けません";
inline constexpr char FolderRefused[] =
    "レッスンのフォルダー %1 は、レッスンを置くフォルダーの中にありません。";
inline constexpr char FolderRefusedHint[] =
    "レッスンのページは、レッスンファイルの横（またはレッスンを置くフォルダー）の「レッスンの"
    "フォルダー/html」に置きます。その外を指すフォルダーやリンクは、安全のため表示しません。";
} // namespace Str

// Status-bar prompt and tooltip of a command, separated by '\n' as the string table keeps them.
struct CommandString
{
    // The command number, written as a bare int, equal to the matching enumerator in
    // resources/resource.h; for example, 57601 is ID_FILE_OPEN.
    int id;
    // The status-bar prompt, then optionally '\n' and the tooltip. An entry without '\n', such as
    // 57616, has a prompt only.
    const char *text;
};

// Each id is written as a literal rather than as an enumerator, so renumbering a command in
// resources/resource.h does not update this table. Commands without an entry here, such as
// ID_EDIT_SELECT_ALL (57642) or ID_FILE_SAVE_AS (57604), get no prompt. Every id in the table
// appears once.
inline constexpr CommandString kCommandStrings[] = {
    {57601, "既存のファイルを開く\n開く"},
    {57616, "指定のファイルを開く"},
    {57665, "アプリケーションを終了し、ファイルの保存を指示\n終了"},
    {57643, "直前に行った動作を元に戻す\n元に戻す"},
    {57635, "選択範囲を切り取ってクリップボードに保存\n切り取り"},
    {57634, "選択範囲をコピーしてクリップボードに保存\nコピー"},
    {57637, "クリップボードの内容を貼り付け\n貼り付け"},
    {32772, "プログラムを実行する\n実行"},
    {32775, "Firefox等のブラウザのディレクトリを設定\nブラウザの設定"},
    {59392, "ツール バーの 表示/非表示\nツール バーの表示切り替え"},
    {59393, "ステータス バーの表示/非表示\nステータス バーの表示切り替え"},
    {32793, "レジストリを削除\nレジストリを削除"},
    {57664, "プログラム情報、バージョン、著作権を表示します。\nバージョン情報"},
    {57600, "新規にファイルを作成\n新規ファイル"},
    {57603, "作業中のファイルを上書きして保存\n保存"},
    {32784, "ページの設定\nページの設定"},
    {32800, "色付き文字のスクリプトをコピー\nスクリプトコピー"},
    {57680, "次のウィンドウに切り替える\n次のペイン"},
    {57681, "前のウィンドウに切り替える\n前のペイン"},
    {33100, "現在のステップを未完了に戻し、もう一度行う\nステップをやり直す"},
    {33101, "このレッスンのプログラムの履歴を表示し、過去の時点に戻す\n履歴"},
    {33102, "プログラムを空にしてレッスンの最初のページからやり直す\n最初からやり直す"},
    {33400, "プログラムの結果をプレビューに表示/非表示\nプレビュー"},
    {33401, "このステップのコードをクリップボードにコピー\nステップのコピー"},
    {33402, "このステップの行をエディタで選択\nステップの行を選択"},
    {33403, "ページの「次へ」のリンクをたどる\n次のページ"},
    {33404, "ページの「戻る」のリンクをたどる\n前のページ"},
    {33405, "選んでいるところ（チュートリアル、エディタ、プレビュー）を大きく表示\n拡大"},
    {33406, "選んでいるところ（チュートリアル、エディタ、プレビュー）を小さく表示\n縮小"},
    {33407,
     "選んでいるところ（チュートリアル、エディタ、プレビュー）を元の大きさで表示\n元のサイズ"},
    {33408, "HTML・CSS・JavaScript・GLSL を色分けして表示\n構文の色分け"},
    {33409, "プレビューをエディタの右ではなく下に表示\nプレビューの位置"},
    {33410, "幅の広いページをプレビューの幅に縮めて表示\nプレビューを枠に合わせる"},
    {33500, "レッスンを閉じて、レッスンの一覧のページに戻る\nスタートページに戻る"},
    {33200, "取り消した動作をやり直す\nやり直し"},
    {33201, "使い方のページを開く\n使い方"},
    {33300, "自分のプログラムを手本と並べて比べる\n手本と比べる"},
    {33301, "このページの前までのステップを手本から取り込む\nこのステップまで進める"},
    {33302, "このステップのヒントを 1 つずつ表示 (説明、違う行、答え)\nヒント"},
    {33303, "このレッスンの次のレッスンを開く\n次のレッスン"},
};

// The command's string-table entry, or nullptr.
inline const char *commandString(int id)
{
    // A linear scan over the roughly forty entries; because each id appears only once, the table's
    // order does not affect the result.
    for (const CommandString &entry : kCommandStrings) {
        if (entry.id == id)
            return entry.text;
    }
    // Returned for any command without an entry, for example 57642, so a caller must check for
    // nullptr before splitting the text at '\n'.
    return nullptr;
}

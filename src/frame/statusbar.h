#pragma once

#include <QStatusBar>

class QLabel;

// The status bar: pane 0 carries messages ("レディ" when idle, command prompts while a menu item
// is highlighted); the CAP, NUM and SCRL indicators follow and show their text while the lock
// is on.
class CStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    enum { CountOfPanes = 4 };
    // What a message in pane 0 is about, so that it can go when that is over.
    enum MessageKind {
        Message,       // stays until the next message
        StepResult,    // a step's result, which asks for 「次へ」: over once another page shows
        SnippetCopied, // the copy message: over once the clipboard no longer holds text
        PageHint,      // about the page shown: over once another page shows
        LessonNote,    // about the lesson open: over once another lesson opens
    };

    explicit CStatusBar(QWidget *parent = nullptr);

    void SetPaneText(int pane, const QString &text, bool update = true, MessageKind kind = Message);
    QString GetPaneText(int pane) const;
    // Brings the idle text back when pane 0 still shows a message of that kind.
    void ClearMessage(MessageKind kind);

    // Reads the keyboard's lock state again; the indicators stay empty where it is unknown.
    void UpdateIndicators();
    void SetIndicators(bool capsLock, bool numLock, bool scrollLock);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_message = nullptr;
    MessageKind m_messageKind = Message;
    QLabel *m_indicators[3] = {};
};

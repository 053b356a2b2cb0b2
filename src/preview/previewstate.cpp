/*
 * Keeps the preview's messages in a list capped at kMaxMessages. An immediate repeat of the same
 * level, line and text is folded into a count, and changed is emitted on each change. ErrorLines
 * and HasError read the list for error marks, PreviewMessageText formats one message, and
 * ExplainPreviewMessage looks a message up in a table built once from the resources.
 */
#include "preview/previewstate.h"

#include "preview/errorexplanations.h"
#include "resources/boltoresources.h"
#include "resources/texts.h"

#include <QFile>

#include <algorithm>

CPreviewState::CPreviewState(QObject *parent) : QObject(parent) {}

QList<int> CPreviewState::ErrorLines() const
{
    QList<int> lines;
    for (const Message &message : m_messages) {
        if (message.level == Error && message.line > 0)
            lines.append(message.line);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

bool CPreviewState::HasError(int line) const
{
    return std::any_of(m_messages.cbegin(), m_messages.cend(), [line](const Message &message) {
        return message.level == Error && message.line == line;
    });
}

void CPreviewState::Clear()
{
    if (m_messages.isEmpty() && !m_truncated)
        return;
    m_messages.clear();
    m_truncated = false;
    emit changed();
}

void CPreviewState::Add(Level level, int line, const QString &text, const QString &explanation)
{
    // Only the last entry is compared, so A, B, A adds three entries, while A, A gives one entry
    // with repeats 2.
    if (!m_messages.isEmpty()) {
        Message &last = m_messages.last();
        if (last.level == level && last.line == line && last.text == text) {
            ++last.repeats;
            emit changed();
            return;
        }
    }
    if (m_truncated)
        return;
    // The 201st distinct message is not stored. A single notice takes its place, and m_truncated
    // stops all later ones, so the list holds at most kMaxMessages plus one entry.
    if (m_messages.size() >= kMaxMessages) {
        m_truncated = true;
        m_messages.append({Notice, 0, qs(Str::PreviewMoreMessages), 1});
    } else {
        m_messages.append({level, std::max(line, 0), text, 1, explanation});
    }
    emit changed();
}

QString PreviewMessageText(const CPreviewState::Message &message)
{
    QString text = message.explanation.isEmpty() ? message.text : message.explanation;
    if (message.line > 0)
        text = qs(Str::PreviewLine).arg(message.line).arg(text);
    if (message.repeats > 1)
        text += QStringLiteral(" (×%1)").arg(message.repeats);
    if (!message.explanation.isEmpty())
        text += QLatin1Char('\n') + message.text;
    return text;
}

QString ExplainPreviewMessage(const QString &message, QStringView program, int line,
                              const QString &file)
{
    // As a function-local static, the table is built on the first call only. An unreadable
    // resource passes an empty array to FromJson.
    static const CErrorExplanations table = [] {
        InitBoltoResources();
        QFile json(QStringLiteral(":/preview/explanations.json"));
        return CErrorExplanations::FromJson(json.open(QIODevice::ReadOnly) ? json.readAll()
                                                                           : QByteArray());
    }();
    return table.Explain(message, program, line, file);
}

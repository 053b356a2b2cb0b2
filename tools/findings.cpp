/*
 * Collects findings, caps how many of each code are kept, and renders them as text or JSON. Add is
 * the single entry point. It counts faults and per-code totals before applying the cap, so
 * HasFaults and Has stay right after findings are left out. AddAll merges another collection with
 * its places prefixed, and both renderers go through Sorted for step order.
 */
#include "findings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

void CFindings::Add(CFinding finding)
{
    // Counted before the cap, so a fault that is left out still makes HasFaults true.
    if (!finding.note)
        ++m_faults;
    int &count = m_counts[finding.code];
    // With kPerCode at 100, the 101st finding of a code goes only into m_dropped.
    if (++count > kPerCode) {
        ++m_dropped[finding.code];
        return;
    }
    m_findings.push_back(std::move(finding));
}

void CFindings::AddAll(const CFindings &other, const QString &wherePrefix,
                       const QString &filePrefix)
{
    for (CFinding finding : other.m_findings) {
        if (finding.where.isEmpty())
            finding.where = wherePrefix.endsWith('/') ? wherePrefix.chopped(1) : wherePrefix;
        else
            finding.where.prepend(wherePrefix);
        // An absolute file path is kept as it is.
        if (!finding.file.isEmpty() && !finding.file.startsWith('/'))
            finding.file.prepend(filePrefix);
        // Merged findings go through Add, so this collection's own cap and fault count apply to
        // them too.
        Add(std::move(finding));
    }
    for (const auto &[code, dropped] : other.m_dropped) {
        // The findings `other` dropped never reach Add, so their counts are carried over directly.
        m_counts[code] += dropped;
        m_dropped[code] += dropped;
    }
    // Findings left out of `other` count as faults unless they were notes; notes are never
    // that many, so the count errs on the side of a fault.
    int dropped = 0;
    for (const auto &[code, n] : other.m_dropped)
        dropped += n;
    m_faults += dropped;
}

std::vector<CFinding> CFindings::Sorted() const
{
    std::vector<CFinding> sorted = m_findings;
    // The sort is stable, so within a step the order found is kept; step 0, the lesson's own
    // findings, sorts first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CFinding &a, const CFinding &b) { return a.step < b.step; });
    return sorted;
}

QStringList CFindings::TextLines() const
{
    QStringList lines;
    for (const CFinding &finding : Sorted()) {
        QString line = finding.where.isEmpty() ? QString() : finding.where + ": ";
        if (finding.note)
            line += "note: ";
        if (finding.line > 0 && finding.column > 0)
            line += QString("line %1, column %2: ").arg(finding.line).arg(finding.column);
        else if (finding.line > 0)
            line += QString("line %1: ").arg(finding.line);
        lines << line + finding.message;
    }
    for (const auto &[code, dropped] : m_dropped)
        lines
            << QString("... and %1 more findings of the kind %2, left out").arg(dropped).arg(code);
    return lines;
}

QByteArray CFindings::Json(QJsonObject extra) const
{
    QJsonArray list;
    // Zero means "none" for step, line and column, so it is written as JSON null.
    auto numberOrNull = [](int value) { return value > 0 ? QJsonValue(value) : QJsonValue(); };
    for (const CFinding &finding : Sorted()) {
        list.append(QJsonObject{
            {"step", numberOrNull(finding.step)},
            {"file", finding.file.isEmpty() ? QJsonValue() : QJsonValue(finding.file)},
            {"line", numberOrNull(finding.line)},
            {"column", numberOrNull(finding.column)},
            {"code", finding.code},
            {"message", finding.message},
            {"severity", finding.note ? "note" : "error"},
        });
    }
    extra.insert("findings", list);
    if (!m_dropped.empty()) {
        QJsonObject leftOut;
        for (const auto &[code, dropped] : m_dropped)
            leftOut.insert(code, dropped);
        extra.insert("leftOut", leftOut);
    }
    return QJsonDocument(extra).toJson(QJsonDocument::Indented);
}

/*
 * Finds the characters of a text that do not survive a round trip through code page 932, and
 * reports each with its line, its column and, where there is one, the nearest character the code
 * page has. FindCp932Problems first tries each line whole. It scans a failing line character by
 * character and asks nearestInCp932 for a suggestion, which comes from the kNearest table or else
 * from NFKC normalization. FirstCp932Problem runs the same scan with a limit of one and formats
 * the single result.
 */
#include "cp932text.h"

#include "platform/qtcodepage.h"

#include <map>

namespace {
// Characters authors paste from word processors that code page 932 spells differently.
const std::map<char32_t, char32_t> kNearest = {
    {0x2014, 0x2015}, // EM DASH -> HORIZONTAL BAR
    {0x2013, 0x2010}, // EN DASH -> HYPHEN
    {0x2012, 0x2010}, // FIGURE DASH -> HYPHEN
    {0x301C, 0xFF5E}, // WAVE DASH -> FULLWIDTH TILDE
    {0x2016, 0x2225}, // DOUBLE VERTICAL LINE -> PARALLEL TO
    {0x2212, 0xFF0D}, // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    {0x00A2, 0xFFE0}, // CENT SIGN
    {0x00A3, 0xFFE1}, // POUND SIGN
    {0x00AC, 0xFFE2}, // NOT SIGN
    {0x00A0, 0x0020}, // NO-BREAK SPACE -> SPACE
    {0x00A6, 0xFFE4}, // BROKEN BAR
};

// A character counts as in the code page only when encoding and decoding give it back unchanged
// and the decoder reports valid bytes, so a character the encoder swaps for a substitute fails.
bool inCp932(const QString &one)
{
    bool valid = false;
    return FromCp932(ToCp932(one), &valid) == one && valid;
}

QString codeName(char32_t code)
{
    // Upper-case hex padded to at least four digits: 0xA0 gives "U+00A0" and 0x1F600 gives
    // "U+1F600".
    return QString("U+%1").arg(QString::number(uint(code), 16).toUpper().rightJustified(4, '0'));
}

QString nearestInCp932(char32_t code, const QString &one)
{
    // The table wins over normalization. NFKC may give several characters, as U+FB01 (the fi
    // ligature) becomes "fi", which is returned without a code name. Nothing is suggested when the
    // candidate is empty, unchanged or itself not in the code page.
    QString candidate;
    const auto it = kNearest.find(code);
    if (it != kNearest.end())
        candidate = QString::fromUcs4(&it->second, 1);
    else
        candidate = one.normalized(QString::NormalizationForm_KC);
    if (candidate.isEmpty() || candidate == one || !inCp932(candidate))
        return {};
    if (candidate == " ")
        return "a space";
    return candidate.size() == 1
               ? QString("%1 (%2)").arg(candidate, codeName(candidate.at(0).unicode()))
               : candidate;
}

} // namespace

std::vector<Cp932Problem>
FindCp932Problems(const QString &text, const std::function<bool(QStringView)> &checkLine, int limit)
{
    std::vector<Cp932Problem> problems;
    int lineNumber = 0;
    qsizetype start = 0;
    // The `<=` visits the empty line after a final LF, and one empty line for empty text; both are
    // skipped below. The scan stops as soon as `limit` problems are collected.
    while (start <= text.size() && int(problems.size()) < limit) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        ++lineNumber;
        const QStringView line = QStringView(text).mid(start, end - start);
        start = end + 1;
        // Most lines convert whole; only the rest are looked at a character at a time.
        if (line.isEmpty() || inCp932(line.toString()) || (checkLine && !checkLine(line)))
            continue;
        int column = 1;
        // Columns count characters, not UTF-16 units: a surrogate pair is taken as one unit and
        // advances the column once, so in "a😀—" the dash is at column 3.
        for (qsizetype i = 0; i < line.size() && int(problems.size()) < limit; ++i, ++column) {
            // A high surrogate at the very end of the line has no partner and is checked on its
            // own.
            const qsizetype length = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
            const QString one = line.mid(i, length).toString();
            i += length - 1;
            if (inCp932(one))
                continue;
            const char32_t code = length == 2 ? QChar::surrogateToUcs4(one.at(0), one.at(1))
                                              : char32_t(one.at(0).unicode());
            QString message = QString("%1 (%2) has no code page 932 form").arg(codeName(code), one);
            const QString nearest = nearestInCp932(code, one);
            if (!nearest.isEmpty())
                message += "; the nearest it has is " + nearest;
            problems.push_back({lineNumber, column, message});
        }
    }
    return problems;
}

QString FirstCp932Problem(const QString &text)
{
    const std::vector<Cp932Problem> problems = FindCp932Problems(text, {}, 1);
    if (problems.empty())
        return {};
    return QString("line %1, column %2: %3")
        .arg(problems.front().line)
        .arg(problems.front().column)
        .arg(problems.front().message);
}

// The layout half of kite::Label: letter placement, wrapping and line
// alignment over the label's own fields. Pen positions are pixels; letter
// records hold points.

#include "kite/2d/label/Label.h"
#include "kite/2d/label/TextFieldTTF.h"

#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/base/Macros.h"
#include "kite/base/StringUtils.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kite {

namespace {

// The font a letter is looked up in, for the missing-letter line.
std::string labelTextFormatterFontName(const Label& label)
{
    // The name becomes part of the line handed to logOnce, so the same letter missing from two
    // fonts is reported for each of them.
    switch (label.getLabelType()) {
    case Label::LabelType::BMFONT:
        return "\"" + escapeForLog(label.getBMFontFilePath()) + "\"";
    case Label::LabelType::TTF:
        return "\"" + escapeForLog(label.getTTFConfig().fontFilePath) + "\"";
    default:
        return "the character map";
    }
}

// Once per font and letter, however often the text is set again. A letter
// beyond the 16-bit range (two code units, neither in the font) is said once,
// as itself.
void labelTextFormatterLogMissingLetter(const Label& label, const std::u16string& text, size_t at)
{
    // What a player types (a password among it) stays out of the log.
    if (dynamic_cast<const TextFieldTTF*>(&label)) {
        // Neither the letter nor its code is named, so all letters missing from one font share
        // this single line.
        logOnce("WARNING: can't find letter definition in font file for a letter typed into a text field, of " + labelTextFormatterFontName(label));
        return;
    }
    const char16_t unit = text[at];
    std::u16string letter(1, unit);
    unsigned code = unit;
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    // The second half of a pair stays silent, because the pair is reported as a whole at its first
    // half.
    if (low && at > 0 && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF)
        return;
    if (high && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
        letter += text[at + 1];
        // For the units D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        code = 0x10000 + ((unit - 0xD800u) << 10) + (text[at + 1] - 0xDC00u);
    }
    std::string utf8;
    // A lone half of a pair has no UTF-8 form: the quotes stay empty and the U+ code alone tells
    // which unit it was.
    if (letter.size() == 2 || !(high || low))
        StringUtils::UTF16ToUTF8(letter, utf8);
    char codeText[16];
    snprintf(codeText, sizeof codeText, "U+%04X", code);
    logOnce("WARNING: can't find letter definition in font file for letter: \"" + escapeForLog(utf8) + "\" (" + codeText + ") of " + labelTextFormatterFontName(label));
}

} // namespace

namespace {

// No table, or an index past its end, counts as no kerning. The index must be zero or more.
int kerningAt(const Label& label, const std::unique_ptr<int[]>& kernings, int count, int index)
{
    KT_UNUSED_PARAM(label);
    return kernings && index < count ? kernings[static_cast<size_t>(index)] : 0;
}

void appendTo(std::vector<char16_t>& out, const std::vector<char16_t>& word)
{
    out.insert(out.end(), word.begin(), word.end());
}

} // namespace

// Walks the text once with a pen that starts at the top of the first line and moves down a line
// height at each line feed, since y grows upwards. Each unit is recorded at its own text index,
// which multilineText and alignText rely on. Empty text returns false with no records and leaves
// the content size as it was.
bool LabelTextFormatter::createStringSprites(Label* label)
{
    label->_letterRecordCount = 0;
    const std::u16string& text = label->_utf16Text;
    const int length = static_cast<int>(text.length());
    if (length < 1)
        return false;

    const float scale = NodeContext::current()->getContentScaleFactor();
    const float lineHeight = label->_commonLineHeight;
    float totalHeight = lineHeight * static_cast<float>(label->_lineCount);
    float penY = totalHeight;
    if (label->_labelHeight > 0.0f) {
        const float boxHeight = label->_labelHeight * scale;
        // Only whole lines count towards the height. With a line height of 20, a box of 50 and
        // four lines, 80 becomes 40; the pen then starts at 50 for the top, 45 for the centre and
        // 40 for the bottom.
        if (totalHeight > boxHeight && lineHeight > 0.0f)
            totalHeight = lineHeight * static_cast<float>(static_cast<int>(boxHeight / lineHeight));
        switch (label->_vAlignment) {
        case TextVAlignment::CENTER:
            penY = (boxHeight + totalHeight) / 2.0f;
            break;
        case TextVAlignment::BOTTOM:
            penY = totalHeight;
            break;
        default:
            penY = boxHeight;
            break;
        }
    }

    const bool clip = label->_currentLabelType == Label::LabelType::TTF && label->_clipEnabled;
    float penX = 0.0f;
    float longestLine = 0.0f;
    int lineIndex = 0;
    bool lineStart = true;
    float clipTop = 0.0f;
    float clipBottom = 0.0f;
    float advance = 0.0f;
    FontLetterDefinition def;
    FontAtlas* atlas = label->_fontAtlas;

    for (int i = 0; i < length; ++i) {
        const char16_t c = text[static_cast<size_t>(i)];
        float xOffset = -1.0f;
        float yOffset = -1.0f;
        if (atlas && atlas->getLetterDefinitionForChar(c, def)) {
            xOffset = static_cast<float>(static_cast<int>(def.offsetX));
            yOffset = static_cast<float>(static_cast<int>(def.offsetY));
            advance = static_cast<float>(def.xAdvance);
        } else {
            // def is reused from letter to letter, so the previous letter's definition has to be
            // marked invalid or it would pass for this one's.
            def.validDefinition = false;
            advance = -1.0f;
        }

        if (c == u'\n') {
            penY -= lineHeight;
            label->recordPlaceholderInfo(i);
            // Stops when no full line fits below the pen; the units after this line feed get no
            // record. Starting at 45 with a line height of 20, the pen goes to 25 and a second
            // line fits, then to 5 and the loop ends.
            if (penY < lineHeight)
                break;
            ++lineIndex;
            lineStart = true;
            penX = 0.0f;
            continue;
        }

        // Letters without height, such as blanks, do not take part. clipTop ends as the smallest
        // offset on the first line. clipBottom starts afresh on each line, so it ends as the
        // smallest value of the last line that had a letter with height.
        if (clip && def.height > 0.0f) {
            if (lineStart) {
                clipBottom = static_cast<float>(def.clipBottom);
                if (lineIndex == 0)
                    clipTop = yOffset;
                lineStart = false;
            } else {
                clipBottom = std::min(clipBottom, static_cast<float>(def.clipBottom));
            }
            if (lineIndex == 0)
                clipTop = std::min(clipTop, yOffset);
        }

        const float kerning = static_cast<float>(kerningAt(*label, label->_horizontalKernings, label->_horizontalKerningCount, i));
        // Kerning moves the letter itself and is added to the pen afterwards as well. The sums are
        // in pixels, and the division turns them into points for the record.
        const Vec2 position((penX + xOffset + kerning) / scale, (penY - yOffset) / scale);
        if (label->recordLetterInfo(position, def, i)) {
            penX += kerning + advance;
            // Measured before the extra spacing is added, so none trails the line: three letters
            // advancing 10 with a spacing of 2 give 34, not 36.
            longestLine = std::max(longestLine, penX);
            penX += label->_additionalKerning;
        } else {
            // The pen has not moved, so a letter the font lacks leaves no gap.
            labelTextFormatterLogMissingLetter(*label, text, static_cast<size_t>(i));
        }
    }

    // The last letter's image may stick out beyond its advance.
    float width = longestLine;
    const float lastWidth = def.width * scale;
    if (def.validDefinition && advance < lastWidth)
        width = longestLine - advance + lastWidth;

    float height = label->_labelHeight > 0.0f ? label->_labelHeight * scale : totalHeight;
    if (clip) {
        // The empty bands above the first line and below the last are cut off, in whole points: at
        // scale 2, bands of 6 and 5 pixels make 5.5 points, cut to 5, so 10 pixels go. The letters
        // then move down by the lower band alone.
        height -= scale * static_cast<float>(static_cast<int>((clipTop + clipBottom) / scale));
        for (int i = 0; i < label->_letterRecordCount; ++i)
            label->_lettersInfo[static_cast<size_t>(i)].position.y -= clipBottom / scale;
    }
    label->setContentSize(Size(width / scale, height / scale));
    return true;
}

// Wraps by rewriting the text with line feeds, measuring with the records createStringSprites left
// for the unwrapped text; records and text must therefore match index for index. Units beyond the
// record count, and letters the font lacks, do not get into the new text. The records are not
// touched here, so they still describe the old text afterwards.
bool LabelTextFormatter::multilineText(Label* label)
{
    const int limit = label->_letterRecordCount;
    const std::u16string text = label->_utf16Text;
    const std::vector<Label::LetterInfo>& letters = label->_lettersInfo;
    // Positions are measured at the label's horizontal scale: at scale 2 a letter ending at 30
    // counts as ending at 60 against the line width.
    const float scaleX = label->getScaleX();
    const float lineWidth = label->_maxLineWidth;
    const bool breakAnywhere = label->_lineBreakWithoutSpaces;

    std::vector<char16_t> output;
    output.reserve(static_cast<size_t>(std::max(limit, 0)));
    std::vector<char16_t> lastWord;
    lastWord.reserve(25);
    float startOfWord = -1.0f;
    float startOfLine = -1.0f;
    bool wordStarted = false;
    bool lineStarted = false;
    int skip = 0;
    // Ends the word being built: it goes to the output and the next letter
    // starts a new word, on this line or (lineGoesOn false) on a new one.
    auto endWord = [&](bool lineGoesOn) {
        // Each place that ends a word has already put any blank or line feed into lastWord, so the
        // separator travels with the word.
        appendTo(output, lastWord);
        lastWord.clear();
        wordStarted = false;
        startOfWord = -1.0f;
        lineStarted = lineGoesOn;
        if (!lineGoesOn)
            startOfLine = -1.0f;
    };

    for (int j = 0; j + skip < limit; ++j) {
        // Letters the font lacks take no room; a line feed among them ends the line.
        int k = 0;
        while (!letters[static_cast<size_t>(j + skip + k)].def.validDefinition) {
            if (text[static_cast<size_t>(j + skip + k)] == u'\n') {
                StringUtils::trimUTF16Vector(lastWord);
                lastWord.push_back(u'\n');
                endWord(false);
            }
            ++k;
            if (j + skip + k >= limit)
                break;
        }
        // j counts the units handled and skip the ones passed over, so j + skip is the index into
        // both text and records.
        skip += k;
        if (j + skip >= limit)
            break;

        const char16_t c = text[static_cast<size_t>(j + skip)];
        const Label::LetterInfo& record = letters[static_cast<size_t>(j + skip)];
        // The x of a word's first letter is kept while the word grows. If the word has to move
        // down, this becomes the start of its new line without looking back at earlier records.
        if (!wordStarted)
            startOfWord = scaleX * record.position.x;
        if (!lineStarted)
            startOfLine = startOfWord;

        // A blank is never tested against the width, so blanks at the end of a line cannot cause a
        // wrap.
        if (StringUtils::isUnicodeSpace(c)) {
            lastWord.push_back(c);
            endWord(true);
            continue;
        }

        // A CJK letter is a word by itself.
        if (!lastWord.empty() && StringUtils::isCJKUnicode(lastWord.back()) && !StringUtils::isCJKUnicode(c)) {
            endWord(true);
            lastWord.push_back(c);
            continue;
        }

        const float posRight = scaleX * (record.position.x + record.contentSize.width);
        // The distance runs from the line's first letter to this letter's right edge, and an exact
        // fit still counts as fitting.
        if (posRight - startOfLine <= lineWidth) {
            lastWord.push_back(c);
            wordStarted = true;
            lineStarted = true;
            continue;
        }

        if (breakAnywhere || StringUtils::isCJKUnicode(c)) {
            StringUtils::trimUTF16Vector(lastWord);
            // Stepping j back makes the loop handle c again. It cannot repeat for ever: lastWord
            // is empty by then, so c either fits or is put out by the other branch.
            if (!lastWord.empty())
                --j; // c starts the next line
            else
                lastWord.push_back(c); // wider than the whole line: alone on it
            lastWord.push_back(u'\n');
            endWord(false);
        } else {
            // The word moves whole to the next line.
            lastWord.push_back(c);
            // True for an empty output too. With nothing but spaces before the word, they are
            // dropped instead of leaving a blank first line.
            const bool onlySpaces = std::all_of(output.begin(), output.end(), [](char16_t unit) { return unit == u' '; });
            if (!onlySpaces) {
                StringUtils::trimUTF16Vector(output);
                if (!output.empty())
                    output.push_back(u'\n');
            } else {
                output.clear();
            }
            // The word is still open but its line is not, so the next pass sets the line start to
            // the word's start. With a width of 60 and a word starting at 50, a letter ending at
            // 70 moves the word down; one ending at 80 then measures 30 and fits.
            wordStarted = true;
            lineStarted = false;
            startOfLine = -1.0f;
        }
    }

    // The last word has no separator after it to send it to the output.
    appendTo(output, lastWord);
    label->_utf16Text.assign(output.begin(), output.end());
    // Line count and kernings belong to the old text and have to follow the new one before letters
    // are placed again.
    label->computeStringNumLines();
    label->computeHorizontalKernings(label->_utf16Text);
    return true;
}

// Shifts each finished line sideways inside the content width, going by the right edge of its last
// letter. It needs the records of the current text, laid out from the left edge.
bool LabelTextFormatter::alignText(Label* label)
{
    const Size size = label->_contentSize;
    // Widened before contentWidth is read, so lines align within the label's width and not just
    // within the longest line.
    if (label->_labelWidth > size.width)
        label->setContentSize(Size(label->_labelWidth, size.height));
    const float contentWidth = label->_contentSize.width;

    const std::u16string& text = label->_utf16Text;
    const int count = label->_letterRecordCount;
    const int length = static_cast<int>(text.length());
    std::vector<Label::LetterInfo>& letters = label->_lettersInfo;
    int i = 0;
    int lineNumber = 0;
    int lineLength = 0;

    // Runs one step past the last record, where c becomes zero, so the last line is closed like
    // those that end in a line feed.
    for (int ctr = 0; ctr <= count; ++ctr) {
        const char16_t c = ctr < count && ctr < length ? text[static_cast<size_t>(ctr)] : u'\0';
        if (c != u'\0' && c != u'\n') {
            ++lineLength;
            continue;
        }
        if (lineLength == 0) {
            ++lineNumber;
            continue;
        }
        // i counts letters in finished lines and lineNumber the line feeds passed, so i +
        // lineNumber is where this line starts. In "ab\ncd" the second line has i = 2, lineNumber
        // = 1 and length 2, which gives 4, the index of "d".
        const int lastIndex = i + lineLength - 1 + lineNumber;
        if (lastIndex < 0 || lastIndex >= count || !letters[static_cast<size_t>(lastIndex)].def.validDefinition)
            continue; // left unshifted; its units count with the next line
        const Label::LetterInfo& last = letters[static_cast<size_t>(lastIndex)];
        const float lineRight = last.position.x + last.contentSize.width;
        float shift = 0.0f;
        // In a content width of 100, a line ending at 60 moves by 20 when centred and by 40 when
        // aligned right; left alignment keeps the shift at zero.
        if (label->_hAlignment == TextHAlignment::CENTER)
            shift = contentWidth / 2.0f - lineRight / 2.0f;
        else if (label->_hAlignment == TextHAlignment::RIGHT)
            shift = contentWidth - lineRight;
        if (shift != 0.0f) {
            for (int k = 0; k < lineLength; ++k) {
                const int index = i + k + lineNumber;
                if (index < count)
                    letters[static_cast<size_t>(index)].position.x += shift;
            }
        }
        i += lineLength;
        ++lineNumber;
        lineLength = 0;
    }
    return true;
}

} // namespace kite

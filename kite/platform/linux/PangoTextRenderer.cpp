#include "kite/platform/linux/PangoTextRenderer.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include "kite/base/Configuration.h"
#include "kite/base/Log.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/linux/Application.h"

namespace kite {

const char* const PangoTextRenderer::SYSTEM_FONT_FAMILY = "sans-serif";

namespace {

// GLib's g_utf8_next_char reads a table variable of GLib's, which a library
// opened on its first call cannot give (only functions reach it): the same
// step, by the length the first byte gives (one for a stray byte).
const char* nextUtf8Character(const char* p)
{
    const auto lead = static_cast<unsigned char>(*p);
    if (lead < 0xc0 || lead >= 0xfe)
        return p + 1;
    int length = 2;
    for (unsigned bit = 0x20; lead & bit; bit >>= 1)
        ++length;
    return p + length;
}
#undef g_utf8_next_char
#define g_utf8_next_char(p) nextUtf8Character(p)

bool hasFontExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) {
        return false;
    }
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext == "ttf" || ext == "otf" || ext == "ttc";
}

// The last path component without its extension.
std::string bareFontName(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        base.erase(dot);
    }
    return base;
}

// Lower case without spaces, so "DejaVu Sans" and "DejaVuSans" meet.
std::string normaliseFontName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c != ' ') {
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return out;
}

std::string xmlEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Pango units (1/1024 pixel) to whole pixels, rounded up.
int64_t ceilPixels(int64_t units)
{
    return units >= 0 ? (units + PANGO_SCALE - 1) / PANGO_SCALE : -(-units / PANGO_SCALE);
}

// The text without the control characters other than tab, line feed and
// carriage return, which draw nothing (Pango would show them as boxes).
std::string withoutControlCharacters(const char* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n' || c == '\r') {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Directional embeddings, overrides and isolates nested deeper than this
// are left out, with what ends them. Text nests them 125 levels deep at
// most, a step raising the level by two at worst, and the deeper ones
// change nothing; the system's FriBidi reads memory it never wrote on
// first-strong isolates nested past that depth.
constexpr size_t kMaxDirectionalNesting = 60;

std::string withinDirectionalNesting(const std::string& text)
{
    struct Opened
    {
        bool isolate;
        bool dropped;
    };
    std::vector<Opened> opened;
    size_t kept = 0;
    std::string out;
    out.reserve(text.size());
    for (const char* p = text.data(); p < text.data() + text.size();) {
        const gunichar c = g_utf8_get_char(p);
        const char* next = g_utf8_next_char(p);
        bool drop = false;
        if ((c >= 0x202A && c <= 0x202E && c != 0x202C) || (c >= 0x2066 && c <= 0x2068)) {
            drop = kept >= kMaxDirectionalNesting;
            opened.push_back({c >= 0x2066, drop});
            kept += drop ? 0 : 1;
        } else if (c == 0x202C && !opened.empty() && !opened.back().isolate) {
            drop = opened.back().dropped;
            kept -= drop ? 0 : 1;
            opened.pop_back();
        } else if (c == 0x2069
                   && std::any_of(opened.begin(), opened.end(), [](const Opened& o) { return o.isolate; })) {
            for (bool isolate = false; !isolate;) {
                isolate = opened.back().isolate;
                drop = opened.back().dropped;
                kept -= drop ? 0 : 1;
                opened.pop_back();
            }
        } else if (c == '\n' || c == '\r' || c == 0x2029) {
            opened.clear();
            kept = 0;
        }
        if (!drop) {
            out.append(p, next);
        }
        p = next;
    }
    return out;
}

// The language texts are laid out in, from the app's locale (LANG): its
// language code and territory ("zh_TW.UTF-8" gives "zh-tw"). Chinese is
// written Simplified without a territory or with the script "Hans",
// Traditional with "Hant" ("zh-Hant-HK" gives "zh-hk").
std::string localeLanguage(const char* locale)
{
    const std::string code = Application::languageCodeFromLocale(locale);
    std::string territory;
    if (locale && code != "en") {
        const char* p = locale + std::strcspn(locale, "_-.@");
        if (*p == '_' || *p == '-') {
            for (++p; *p && !std::strchr(".@", *p); ++p) {
                const unsigned char c = static_cast<unsigned char>(*p == '_' ? '-' : *p);
                if (!std::isalnum(c) && c != '-') {
                    territory.clear();
                    break;
                }
                territory.push_back(static_cast<char>(std::tolower(c)));
            }
        }
    }
    if (code == "zh") {
        for (const char* script : {"hans", "hant"}) {
            if (territory.compare(0, 4, script) == 0 && (territory.size() == 4 || territory[4] == '-')) {
                territory = territory.size() > 5 ? territory.substr(5) : script[3] == 's' ? "cn"
                                                                                          : "tw";
            }
        }
        if (territory.empty()) {
            territory = "cn";
        }
    }
    return territory.empty() ? code : code + "-" + territory;
}

bool isCJKLanguage(const std::string& language)
{
    const std::string code = language.substr(0, language.find('-'));
    return code == "zh" || code == "ja" || code == "ko";
}

// The punctuation and symbols of Chinese text, which belong to no script of
// their own: CJK symbols and punctuation, vertical and compatibility forms,
// full-width forms.
bool isCJKPunctuation(gunichar c)
{
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE10 && c <= 0xFE1F) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFFEF);
}

// Byte offsets of the paragraphs Pango lays out one by one: the text
// between line feeds, carriage returns (with or without a line feed after)
// and paragraph separators.
size_t paragraphStartBefore(const std::string& text, size_t at)
{
    for (size_t i = at; i > 0; --i) {
        const char c = text[i - 1];
        if (c == '\n' || c == '\r' || (i >= 3 && text.compare(i - 3, 3, "\xE2\x80\xA9") == 0)) {
            return i;
        }
    }
    return 0;
}

// An emoji skin-tone modifier (U+1F3FB to U+1F3FF) that follows no emoji
// base belongs to the cluster of the character before it, yet a line may
// break before it: a break inside a cluster. Pango's word-and-character
// wrapping aborts the process when it falls back to such a break in a line
// that does not fit (a corner bracket, two modifiers and a full-width comma
// at 26 px in a box narrower than the bracket and one modifier). A
// zero-width space before each such modifier makes that break one between
// clusters (a line broken there no longer ends in a hyphen); it draws
// nothing. Only the paragraphs that hold a modifier are looked at (their
// breaks are found as the layout finds them, paragraph by paragraph); texts
// without such a break are left as they are.
bool isSkinToneAt(const std::string& text, size_t i)
{
    return i + 3 < text.size() && text.compare(i, 3, "\xF0\x9F\x8F") == 0
        && static_cast<unsigned char>(text[i + 3]) >= 0xBB && static_cast<unsigned char>(text[i + 3]) <= 0xBF;
}

std::string withBreaksBetweenClusters(const std::string& text, PangoLanguage* language)
{
    size_t modifier = 0;
    while (modifier < text.size() && !isSkinToneAt(text, modifier)) {
        ++modifier;
    }
    if (modifier >= text.size()) {
        return text;
    }
    std::string out(text, 0, paragraphStartBefore(text, modifier));
    std::vector<PangoLogAttr> attributes;
    for (size_t start = out.size(); start < text.size();) {
        int delimiter = 0;
        int next = 0;
        pango_find_paragraph_boundary(text.data() + start, static_cast<int>(text.size() - start), &delimiter, &next);
        const size_t end = next > 0 ? start + static_cast<size_t>(next) : text.size();
        bool holdsModifier = false;
        for (size_t i = start; i < end && !holdsModifier; ++i) {
            holdsModifier = isSkinToneAt(text, i);
        }
        if (!holdsModifier) {
            out.append(text, start, end - start);
            start = end;
            continue;
        }
        const int length = static_cast<int>(end - start);
        attributes.assign(static_cast<size_t>(g_utf8_strlen(text.data() + start, length)) + 1, PangoLogAttr());
        pango_get_log_attrs(text.data() + start, length, -1, language, attributes.data(),
                            static_cast<int>(attributes.size()));
        size_t i = 0;
        for (const char* p = text.data() + start; p < text.data() + end; ++i) {
            const char* following = g_utf8_next_char(p);
            if (isSkinToneAt(text, static_cast<size_t>(p - text.data())) && attributes[i].is_line_break
                && !attributes[i].is_char_break) {
                out += "\xE2\x80\x8B"; // zero-width space
            }
            out.append(p, following);
            p = following;
        }
        start = end;
    }
    return out;
}

size_t paragraphEndFrom(const std::string& text, size_t at)
{
    int delimiter = 0;
    int next = 0;
    pango_find_paragraph_boundary(text.data() + at, static_cast<int>(text.size() - at), &delimiter, &next);
    return at + static_cast<size_t>(delimiter);
}

// Marks, for a locale whose language has no Han of its own, Han text as
// Simplified Chinese: the runs Pango gives the Han script, and the Chinese
// punctuation among characters of no script (a "，" alone). Pango splits
// text into script runs paragraph by paragraph; so does this.
PangoAttrList* hanAsSimplifiedChinese(const std::string& text)
{
    PangoAttrList* attributes = pango_attr_list_new();
    PangoLanguage* chinese = pango_language_from_string("zh-cn");
    auto mark = [&](const char* from, const char* to) {
        PangoAttribute* attribute = pango_attr_language_new(chinese);
        attribute->start_index = static_cast<guint>(from - text.data());
        attribute->end_index = static_cast<guint>(to - text.data());
        pango_attr_list_insert(attributes, attribute);
    };
    size_t start = 0;
    while (start < text.size()) {
        int delimiter = 0;
        int next = 0;
        pango_find_paragraph_boundary(text.data() + start, static_cast<int>(text.size() - start), &delimiter, &next);
        if (delimiter > 0) {
            PangoScriptIter* runs = pango_script_iter_new(text.data() + start, delimiter);
            do {
                const char* from = nullptr;
                const char* to = nullptr;
                PangoScript script = PANGO_SCRIPT_COMMON;
                pango_script_iter_get_range(runs, &from, &to, &script);
                if (script == PANGO_SCRIPT_HAN) {
                    mark(from, to);
                } else if (script == PANGO_SCRIPT_COMMON) {
                    const char* punctuation = nullptr;
                    for (const char* p = from; p < to; p = g_utf8_next_char(p)) {
                        const bool cjk = isCJKPunctuation(g_utf8_get_char(p));
                        if (cjk && !punctuation) {
                            punctuation = p;
                        } else if (!cjk && punctuation) {
                            mark(punctuation, p);
                            punctuation = nullptr;
                        }
                    }
                    if (punctuation) {
                        mark(punctuation, to);
                    }
                }
            } while (pango_script_iter_next(runs));
            pango_script_iter_free(runs);
        }
        if (next <= 0) {
            break;
        }
        start += static_cast<size_t>(next);
    }
    return attributes;
}

// The first characters of a text that a layout needs to show the lines a
// box holds as they come out of the whole text. Line breaking, shaping and
// the script and direction of a character depend on the text before it and
// on a few characters after it, except:
// - characters of no script take the script of the first character of one
//   that follows in the paragraph: when the part of the paragraph before
//   the cut has none, the first one after the cut is added after it;
// - a paragraph's direction is that of its first strong character (a
//   letter, an embedding or an override), else that of the paragraph before
//   it, and the first paragraph's that of the text's first strong
//   character: when the part before the cut leaves its paragraph without
//   one, the first after the cut in the paragraph is added after it, or, as
//   no paragraph before decides, an embedding of the direction of the
//   text's first strong character (which has no script of its own);
// - spaces and controls that begin a run of the layout take the font of
//   the first character after them that draws something: a run of them at
//   the cut that begins one does not count as settled;
// - the direction of a character (its embedding level) depends on what
//   follows it in the paragraph: a run of characters of no strong direction
//   on the strong character after it, a bracket on its partner, the text
//   before an isolate on the text after the isolate's end. Only the text
//   before the first character whose level in the part differs from its
//   level in the whole paragraph counts as settled.
struct Excerpt
{
    std::string text;
    bool whole = true;
    // Where the paragraph the cut is in starts; lines of the paragraphs
    // before it are complete.
    size_t paragraphStart = 0;
    // In that paragraph, the line breaks up to here come out as in the
    // whole text.
    size_t settledEnd = 0;
};

// Bytes kept between the settled text and the cut: more than any line
// breaking or shaping rule looks ahead.
constexpr size_t kExcerptMargin = 64;

FriBidiCharType bidiTypeOf(gunichar c)
{
    return fribidi_get_bidi_type(static_cast<FriBidiChar>(c));
}

bool hasScript(gunichar c)
{
    const GUnicodeScript script = g_unichar_get_script(c);
    return script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED
        && script != G_UNICODE_SCRIPT_UNKNOWN;
}

// Right to left, an Arabic digit or a directional control: where a
// paragraph runs left to right and the text of it before the cut has none,
// every character before the cut runs left to right whatever follows.
bool isRightToLeft(gunichar c)
{
    const FriBidiCharType type = bidiTypeOf(c);
    return FRIBIDI_IS_RTL(type) || FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type) || type == FRIBIDI_TYPE_AN;
}

// The direction of the first strong character in [from, to) as the layout
// takes it (letters, embeddings and overrides; isolated text counts);
// neutral when there is none.
PangoDirection firstStrongDirection(const std::string& text, size_t from, size_t to)
{
    for (const char* p = text.data() + from; p < text.data() + to; p = g_utf8_next_char(p)) {
        const FriBidiCharType type = bidiTypeOf(g_utf8_get_char(p));
        if (FRIBIDI_IS_STRONG(type)) {
            return FRIBIDI_IS_RTL(type) ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
        }
    }
    return PANGO_DIRECTION_NEUTRAL;
}

// The direction the layout gives the paragraph of a text that starts at
// start and ends at end: its first strong character's, else that of the
// last paragraph before it that has one, else the text's first strong
// character's, else the context's.
PangoDirection paragraphDirection(const std::string& text, size_t start, size_t end, PangoDirection fallback)
{
    const PangoDirection own = firstStrongDirection(text, start, end);
    if (own != PANGO_DIRECTION_NEUTRAL) {
        return own;
    }
    PangoDirection before = PANGO_DIRECTION_NEUTRAL;
    for (size_t at = 0; at < start;) {
        int delimiter = 0;
        int next = 0;
        pango_find_paragraph_boundary(text.data() + at, static_cast<int>(start - at), &delimiter, &next);
        const PangoDirection direction = firstStrongDirection(text, at, at + static_cast<size_t>(delimiter));
        if (direction != PANGO_DIRECTION_NEUTRAL) {
            before = direction;
        }
        at = next > 0 ? at + static_cast<size_t>(next) : start;
    }
    if (before != PANGO_DIRECTION_NEUTRAL) {
        return before;
    }
    const PangoDirection later = firstStrongDirection(text, end, text.size());
    return later != PANGO_DIRECTION_NEUTRAL ? later : fallback;
}

struct LevelsRelease
{
    void operator()(guint8* levels) const { g_free(levels); }
};

// The embedding levels the layout gives the characters of [start, end), a
// paragraph of that direction, one a character.
std::unique_ptr<guint8, LevelsRelease> embeddingLevels(const std::string& text, size_t start, size_t end,
                                                       PangoDirection direction)
{
    return std::unique_ptr<guint8, LevelsRelease>(
        pango_log2vis_get_embedding_levels(text.data() + start, static_cast<int>(end - start), &direction));
}

// Where, before the cut, the first character lies whose level in the
// excerpt's paragraph differs from its level in the whole text's; the cut
// when there is none.
size_t firstLevelChange(const std::string& text, const Excerpt& excerpt, size_t cut, PangoDirection fallback)
{
    const size_t start = excerpt.paragraphStart;
    int delimiter = 0;
    int next = 0;
    pango_find_paragraph_boundary(text.data() + start, static_cast<int>(text.size() - start), &delimiter, &next);
    const size_t end = start + static_cast<size_t>(delimiter);
    const PangoDirection direction = paragraphDirection(text, start, end, fallback);
    if (paragraphDirection(excerpt.text, start, excerpt.text.size(), fallback) != direction) {
        return start;
    }
    bool leftToRight = direction == PANGO_DIRECTION_LTR || direction == PANGO_DIRECTION_WEAK_LTR;
    for (const char* p = text.data() + start; p < text.data() + cut && leftToRight; p = g_utf8_next_char(p)) {
        leftToRight = !isRightToLeft(g_utf8_get_char(p));
    }
    if (leftToRight || cut == start) {
        return cut;
    }
    const auto whole = embeddingLevels(text, start, start + static_cast<size_t>(next), direction);
    const auto part = embeddingLevels(excerpt.text, start, excerpt.text.size(), direction);
    if (!whole || !part) {
        return start;
    }
    size_t i = 0;
    for (const char* p = text.data() + start; p < text.data() + cut; p = g_utf8_next_char(p), ++i) {
        if (whole.get()[i] != part.get()[i]) {
            return static_cast<size_t>(p - text.data());
        }
    }
    return cut;
}

// Whether [from, to) holds a strong character, and whether one of a
// script: each stays true once true.
void findDeciders(const std::string& text, size_t from, size_t to, bool& strong, bool& script)
{
    for (const char* p = text.data() + from; p < text.data() + to && (!strong || !script); p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        strong = strong || FRIBIDI_IS_STRONG(bidiTypeOf(c));
        script = script || hasScript(c);
    }
}

// Appends to out the first strong character of [from, to) unless strong,
// and its first character of a script unless script, in their order;
// strong and script tell whether the paragraph then has them.
void appendDeciders(const std::string& text, size_t from, size_t to, bool& strong, bool& script, std::string& out)
{
    for (const char* p = text.data() + from; p < text.data() + to && (!strong || !script);) {
        const gunichar c = g_utf8_get_char(p);
        const char* next = g_utf8_next_char(p);
        const bool newStrong = !strong && FRIBIDI_IS_STRONG(bidiTypeOf(c));
        const bool newScript = !script && hasScript(c);
        if (newStrong || newScript) {
            out.append(p, next);
        }
        strong = strong || newStrong;
        script = script || newScript;
        p = next;
    }
}

// The characters of [from, to) that can change the direction of a
// character before them, in order, at most kSkeletonBytes of them: all but
// what follows a letter up to the next letter of the same type when only
// spaces, marks, separators and neutrals other than brackets lie between
// (all of which take that type), and repeats of one space, neutral or
// digit. The first strong character and the first of a script stay.
constexpr size_t kSkeletonBytes = 4096;

std::string bidiSkeleton(const std::string& text, size_t from, size_t to)
{
    std::string out;
    // Where in out the last letter kept ends, while only what it decides
    // follows it; npos otherwise.
    size_t letterEnd = std::string::npos;
    FriBidiCharType letterType = 0;
    gunichar letter = 0;
    gunichar last = 0;
    bool scripted = false;
    for (const char* p = text.data() + from; p < text.data() + to;) {
        const gunichar c = g_utf8_get_char(p);
        const char* next = g_utf8_next_char(p);
        const FriBidiCharType type = bidiTypeOf(c);
        const bool neutral = (type == FRIBIDI_TYPE_ON && fribidi_get_bracket(c) == FRIBIDI_NO_BRACKET)
            || type == FRIBIDI_TYPE_WS;
        const char* piece = p;
        p = next;
        // The first character of a script gives it to what comes before.
        if (!scripted && hasScript(c)) {
            scripted = true;
            letterEnd = std::string::npos;
        }
        if (letterEnd != std::string::npos && type == letterType) {
            out.resize(letterEnd);
            last = letter;
            continue;
        }
        if (letterEnd != std::string::npos && !neutral && type != FRIBIDI_TYPE_NSM && type != FRIBIDI_TYPE_BN
            && type != FRIBIDI_TYPE_CS && type != FRIBIDI_TYPE_ES && type != FRIBIDI_TYPE_ET) {
            letterEnd = std::string::npos;
        }
        if (c == last && (neutral || type == FRIBIDI_TYPE_EN || type == FRIBIDI_TYPE_AN)) {
            continue;
        }
        if (out.size() + static_cast<size_t>(next - piece) > kSkeletonBytes) {
            break;
        }
        out.append(piece, next);
        last = c;
        if (FRIBIDI_IS_LETTER(type)) {
            letterEnd = out.size();
            letterType = type;
            letter = c;
        }
    }
    return out;
}

// The excerpt of a text cut at cut; fallback is the direction of a text
// with no strong character (the context's).
Excerpt excerptOf(const std::string& text, size_t cut, PangoDirection fallback)
{
    Excerpt excerpt;
    if (cut >= text.size()) {
        excerpt.text = text;
        return excerpt;
    }
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    excerpt.whole = false;
    excerpt.text.assign(text, 0, cut);
    excerpt.paragraphStart = paragraphStartBefore(text, cut);
    excerpt.settledEnd = cut > excerpt.paragraphStart + kExcerptMargin ? cut - kExcerptMargin : excerpt.paragraphStart;

    bool strong = false;
    bool script = false;
    findDeciders(text, excerpt.paragraphStart, cut, strong, script);
    const bool strongBefore = strong;
    const bool scriptBefore = script;
    const size_t end = paragraphEndFrom(text, cut);
    appendDeciders(text, cut, end, strong, script, excerpt.text);
    // A paragraph that no strong character of its own or of one before
    // decides runs in the direction of the text's first strong character.
    std::string direction;
    if (!strong && firstStrongDirection(text, 0, excerpt.paragraphStart) == PANGO_DIRECTION_NEUTRAL) {
        const PangoDirection later = firstStrongDirection(text, end, text.size());
        if (later == PANGO_DIRECTION_RTL) {
            direction = "\xE2\x80\xAB"; // right-to-left embedding
        } else if (later == PANGO_DIRECTION_LTR) {
            direction = "\xE2\x80\xAA"; // left-to-right embedding
        }
    }
    excerpt.text += direction;

    size_t change = firstLevelChange(text, excerpt, cut, fallback);
    if (change < cut) {
        // What decides the levels may lie far past the cut (a bracket's
        // partner): the rest of the paragraph in short may settle them.
        Excerpt skeletal = excerpt;
        skeletal.text.assign(text, 0, cut);
        std::string skeleton = bidiSkeleton(text, cut, end);
        bool skeletonStrong = strongBefore;
        bool skeletonScript = scriptBefore;
        findDeciders(skeleton, 0, skeleton.size(), skeletonStrong, skeletonScript);
        appendDeciders(text, cut, end, skeletonStrong, skeletonScript, skeleton);
        skeletal.text += skeleton;
        skeletal.text += direction;
        const size_t skeletalChange = firstLevelChange(text, skeletal, cut, fallback);
        if (skeletalChange > change) {
            excerpt.text = std::move(skeletal.text);
            change = skeletalChange;
        }
    }
    // Spaces and controls that begin a run of the layout (at the start of
    // the paragraph, of another direction than the character before them
    // or after Chinese punctuation, which is in a language of its own) take
    // the font of the first character after them that draws something.
    size_t blank = cut;
    while (blank > excerpt.paragraphStart && !g_unichar_isgraph(g_utf8_get_char(g_utf8_prev_char(text.data() + blank)))) {
        blank = static_cast<size_t>(g_utf8_prev_char(text.data() + blank) - text.data());
    }
    if (blank + kExcerptMargin < cut && blank < change) {
        const char* before = blank > excerpt.paragraphStart ? g_utf8_prev_char(text.data() + blank) : nullptr;
        bool beginsRun = !before || isCJKPunctuation(g_utf8_get_char(before));
        if (!beginsRun) {
            const PangoDirection direction = paragraphDirection(excerpt.text, excerpt.paragraphStart, excerpt.text.size(), fallback);
            const auto levels = embeddingLevels(excerpt.text, excerpt.paragraphStart, excerpt.text.size(), direction);
            const size_t first = static_cast<size_t>(g_utf8_pointer_to_offset(text.data() + excerpt.paragraphStart, before));
            const size_t last = static_cast<size_t>(g_utf8_pointer_to_offset(text.data() + excerpt.paragraphStart, text.data() + cut));
            for (size_t i = first; levels && i < last && !beginsRun; ++i) {
                beginsRun = levels.get()[i] != levels.get()[first];
            }
            beginsRun = beginsRun || !levels;
        }
        if (beginsRun) {
            change = blank;
        }
    }
    if (change < cut) {
        excerpt.settledEnd = std::min(excerpt.settledEnd, change > excerpt.paragraphStart + kExcerptMargin ? change - kExcerptMargin : excerpt.paragraphStart);
    }
    return excerpt;
}

// One face of an installed font, as a Pango description asks for it.
struct Face
{
    std::string family;
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    PangoStyle style = PANGO_STYLE_NORMAL;
    PangoStretch stretch = PANGO_STRETCH_NORMAL;
};

PangoStretch stretchOf(int width)
{
    static const struct
    {
        int width;
        PangoStretch stretch;
    } steps[] = {
        {FC_WIDTH_ULTRACONDENSED, PANGO_STRETCH_ULTRA_CONDENSED},
        {FC_WIDTH_EXTRACONDENSED, PANGO_STRETCH_EXTRA_CONDENSED},
        {FC_WIDTH_CONDENSED, PANGO_STRETCH_CONDENSED},
        {FC_WIDTH_SEMICONDENSED, PANGO_STRETCH_SEMI_CONDENSED},
        {FC_WIDTH_NORMAL, PANGO_STRETCH_NORMAL},
        {FC_WIDTH_SEMIEXPANDED, PANGO_STRETCH_SEMI_EXPANDED},
        {FC_WIDTH_EXPANDED, PANGO_STRETCH_EXPANDED},
        {FC_WIDTH_EXTRAEXPANDED, PANGO_STRETCH_EXTRA_EXPANDED},
        {FC_WIDTH_ULTRAEXPANDED, PANGO_STRETCH_ULTRA_EXPANDED},
    };
    for (const auto& step : steps) {
        if (width <= step.width) {
            return step.stretch;
        }
    }
    return PANGO_STRETCH_ULTRA_EXPANDED;
}

Face faceOf(FcPattern* font, const char* family)
{
    Face face;
    face.family = family;
    int value = 0;
    if (FcPatternGetInteger(font, FC_WEIGHT, 0, &value) == FcResultMatch) {
        face.weight = static_cast<PangoWeight>(std::lround(FcWeightToOpenTypeDouble(value)));
    }
    if (FcPatternGetInteger(font, FC_SLANT, 0, &value) == FcResultMatch) {
        face.style = value == FC_SLANT_ITALIC ? PANGO_STYLE_ITALIC
            : value == FC_SLANT_OBLIQUE       ? PANGO_STYLE_OBLIQUE
                                              : PANGO_STYLE_NORMAL;
    }
    if (FcPatternGetInteger(font, FC_WIDTH, 0, &value) == FcResultMatch) {
        face.stretch = stretchOf(value);
    }
    return face;
}

// Releases a GObject or Pango description on every way out.
struct GObjectRelease
{
    void operator()(void* object) const { g_object_unref(object); }
};
struct DescriptionRelease
{
    void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
using Description = std::unique_ptr<PangoFontDescription, DescriptionRelease>;

// One laid-out line and its size: each line is as high as its fonts' ascent
// and descent together, rounded up to whole pixels, its baseline where the
// ascent puts it.
struct PlacedLine
{
    PangoLayoutLine* line;
    int64_t originX; // Pango units: the logical left edge from the drawing origin
    int64_t width;
    int64_t ascent; // Pango units: the baseline below the line's top
    int64_t height; // whole pixels
};

} // namespace

// The font configuration and the Pango objects every text is laid out with.
struct PangoTextRenderer::Fonts
{
    bool hasDirectories = false;
    std::vector<std::string> directories;

    FcConfig* config = nullptr;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    bool failed = false;
    bool toldNoFont = false;
    // The locale's language has no Han of its own.
    bool hanAsChinese = false;

    // Bundle font file -> the family it was given ("" when it is no font).
    std::unordered_map<std::string, std::string> bundleFamilies;
    // Installed fonts by normalised family, and faces by normalised
    // PostScript name and file name.
    bool indexBuilt = false;
    std::unordered_set<std::string> families;
    std::unordered_map<std::string, Face> namedFaces;

    ~Fonts() { release(); }

    void release()
    {
        if (context) {
            g_object_unref(context);
            context = nullptr;
        }
        if (fontMap) {
            g_object_unref(fontMap);
            fontMap = nullptr;
        }
        if (config) {
            FcConfigDestroy(config);
            config = nullptr;
        }
        failed = false;
        toldNoFont = false;
        bundleFamilies.clear();
        indexBuilt = false;
        families.clear();
        namedFaces.clear();
    }

    // The configuration of the given folders, under the rules of the system's
    // configuration (the conf.d folder beside its file).
    FcConfig* configForDirectories() const
    {
        std::string rules;
        if (FcChar8* main = FcConfigFilename(nullptr)) {
            std::string path = reinterpret_cast<const char*>(main);
            FcStrFree(main);
            const size_t slash = path.find_last_of('/');
            if (slash != std::string::npos) {
                rules = path.substr(0, slash) + "/conf.d";
            }
        }
        std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
        for (const std::string& directory : directories) {
            xml += "<dir>" + xmlEscaped(directory) + "</dir>\n";
        }
        if (!rules.empty()) {
            xml += "<include ignore_missing=\"yes\">" + xmlEscaped(rules) + "</include>\n";
        }
        xml += "</fontconfig>\n";
        FcConfig* made = FcConfigCreate();
        if (made && (!FcConfigParseAndLoadFromMemory(made, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue) || !FcConfigBuildFonts(made))) {
            FcConfigDestroy(made);
            made = nullptr;
        }
        return made;
    }

    bool ensure()
    {
        if (context) {
            return true;
        }
        if (failed) {
            return false;
        }
        failed = true;
        config = hasDirectories ? configForDirectories() : FcInitLoadConfigAndFonts();
        if (!config) {
            log("PangoTextRenderer: the font configuration cannot be loaded");
            return false;
        }
        fontMap = pango_cairo_font_map_new();
        if (!fontMap || !PANGO_IS_FC_FONT_MAP(fontMap)) {
            log("PangoTextRenderer: Pango has no fontconfig font map");
            return false;
        }
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
        context = pango_font_map_create_context(fontMap);
        if (!context) {
            return false;
        }
        // Text is in the app's language; text in other scripts takes the
        // language its script is written in, Han Simplified Chinese.
        const std::string language = localeLanguage(std::getenv("LANG"));
        pango_context_set_language(context, pango_language_from_string(language.c_str()));
        hanAsChinese = !isCJKLanguage(language);
        // Glyphs at their exact positions, unhinted, in grey anti-aliasing,
        // as the device draws them.
        pango_context_set_round_glyph_positions(context, FALSE);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        failed = false;
        return true;
    }

    void buildIndex()
    {
        if (indexBuilt) {
            return;
        }
        indexBuilt = true;
        FcPattern* all = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_FILE, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                                static_cast<char*>(nullptr));
        FcFontSet* set = all && objects ? FcFontList(config, all, objects) : nullptr;
        if (all) {
            FcPatternDestroy(all);
        }
        if (objects) {
            FcObjectSetDestroy(objects);
        }
        if (!set) {
            return;
        }
        // By file, so that the same fonts always give the same choice.
        std::vector<std::pair<std::string, FcPattern*>> fonts;
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
            fonts.emplace_back(file ? reinterpret_cast<const char*>(file) : "", set->fonts[i]);
        }
        std::stable_sort(fonts.begin(), fonts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : fonts) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(entry.second, FC_FAMILY, 0, &family) != FcResultMatch) {
                continue;
            }
            for (int n = 0; FcPatternGetString(entry.second, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
                families.insert(normaliseFontName(reinterpret_cast<const char*>(family)));
            }
            FcPatternGetString(entry.second, FC_FAMILY, 0, &family);
            const Face face = faceOf(entry.second, reinterpret_cast<const char*>(family));
            FcChar8* postscript = nullptr;
            if (FcPatternGetString(entry.second, FC_POSTSCRIPT_NAME, 0, &postscript) == FcResultMatch) {
                namedFaces.emplace(normaliseFontName(reinterpret_cast<const char*>(postscript)), face);
            }
            if (!entry.first.empty()) {
                namedFaces.emplace(normaliseFontName(bareFontName(entry.first)), face);
            }
        }
        FcFontSetDestroy(set);
    }

    // The family under which a font file of the bundle is known to this
    // configuration; "" when the file holds no usable font. Each file gets a
    // family of its own, so that it is chosen even where an installed font
    // has the family written in it.
    std::string bundleFamily(const std::string& path)
    {
        auto found = bundleFamilies.find(path);
        if (found != bundleFamilies.end()) {
            return found->second;
        }
        std::string family;
        // fontconfig knows the file by its canonical name.
        if (char* real = realpath(path.c_str(), nullptr)) {
            const std::string file = real;
            free(real);
            const std::string name = "kite bundle font " + std::to_string(bundleFamilies.size() + 1);
            const std::string rule = "<?xml version=\"1.0\"?>\n<fontconfig><match target=\"scan\">"
                                     "<test name=\"file\"><string>"
                + xmlEscaped(file) + "</string></test><edit name=\"family\" mode=\"assign_replace\"><string>" + xmlEscaped(name) + "</string></edit></match></fontconfig>\n";
            if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rule.c_str()), FcFalse)
                && FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()))) {
                FcPattern* pattern = FcPatternCreate();
                FcObjectSet* objects = FcObjectSetBuild(FC_FILE, static_cast<char*>(nullptr));
                if (pattern && objects && FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()))
                    && FcPatternAddBool(pattern, FC_SCALABLE, FcTrue)) {
                    FcFontSet* set = FcFontList(config, pattern, objects);
                    if (set && set->nfont > 0) {
                        family = name;
                    }
                    if (set) {
                        FcFontSetDestroy(set);
                    }
                }
                if (pattern) {
                    FcPatternDestroy(pattern);
                }
                if (objects) {
                    FcObjectSetDestroy(objects);
                }
                pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap));
            }
        }
        bundleFamilies.emplace(path, family);
        return family;
    }

    // The description of the font a name stands for (resolveFontPath's
    // order), at the size in pixels.
    Description describe(const std::string& fontName, int pixelSize)
    {
        Face face;
        face.family = SYSTEM_FONT_FAMILY;
        const std::string bare = bareFontName(fontName);
        if (!bare.empty()) {
            std::vector<std::string> bundleFiles;
            if (FileUtils* fileUtils = FileUtils::getInstance()) {
                if (hasFontExtension(fontName) && fileUtils->isFileExist(fontName)) {
                    bundleFiles.push_back(fileUtils->fullPathForFilename(fontName));
                }
                for (const std::string& name : {"fonts/" + bare + ".ttf", bare + ".ttf"}) {
                    if (fileUtils->isFileExist(name)) {
                        bundleFiles.push_back(fileUtils->fullPathForFilename(name));
                    }
                }
            }
            std::string bundle;
            for (const std::string& file : bundleFiles) {
                bundle = bundleFamily(file);
                if (!bundle.empty()) {
                    break;
                }
            }
            if (!bundle.empty()) {
                face.family = bundle;
            } else {
                buildIndex();
                const std::string key = normaliseFontName(bare);
                auto named = namedFaces.find(key);
                if (!families.count(key) && named != namedFaces.end()) {
                    face = named->second;
                } else {
                    // An installed family, or a name the configuration may
                    // map to one; anything else comes out as the system font.
                    face.family = bare;
                }
            }
        }
        Description description(pango_font_description_new());
        pango_font_description_set_family(description.get(), face.family.c_str());
        pango_font_description_set_weight(description.get(), face.weight);
        pango_font_description_set_style(description.get(), face.style);
        pango_font_description_set_stretch(description.get(), face.stretch);
        pango_font_description_set_absolute_size(description.get(), static_cast<double>(pixelSize) * PANGO_SCALE);
        return description;
    }

    // The font that draws every character it has, or null.
    PangoFont* primaryFont(const PangoFontDescription* description)
    {
        return pango_font_map_load_font(fontMap, context, description);
    }

    // Pango's line breaking reads a font's average character width, which
    // Pango works out once per font and language by laying out a sample
    // text of the language in that font. A font that sample falls back to
    // is asked for its own widths meanwhile, and then keeps a width of 0
    // for good: where a line breaks would depend on which text asked
    // first. Each font here is asked before the fonts whose samples fall
    // back to it, so every font keeps its real widths, whatever was drawn
    // before. (Two fonts that each fall back to the other for a sample
    // still leave one of them at 0.)
    void settleMetrics(PangoFont* font, PangoLanguage* language)
    {
        static const GQuark settledQuark = g_quark_from_static_string("kite-settled-metrics");
        using Samples = std::unordered_set<const char*>;
        auto* settled = static_cast<Samples*>(g_object_get_qdata(G_OBJECT(font), settledQuark));
        if (!settled) {
            settled = new Samples();
            g_object_set_qdata_full(G_OBJECT(font), settledQuark, settled,
                                    [](gpointer samples) { delete static_cast<Samples*>(samples); });
        }
        // Pango keeps the widths by sample text, shared by languages.
        const char* sample = pango_language_get_sample_string(language);
        if (!settled->insert(sample).second) {
            return;
        }
        // The fonts of the sample and of the digits, itemized as Pango lays
        // them out: in a context of its own in the language, in this font.
        PangoContext* sampleContext = pango_font_map_create_context(fontMap);
        pango_context_set_language(sampleContext, language);
        PangoFontDescription* description = pango_font_describe_with_absolute_size(font);
        pango_context_set_font_description(sampleContext, description);
        pango_font_description_free(description);
        PangoAttrList* noAttributes = pango_attr_list_new();
        for (const char* text : {sample, "0123456789"}) {
            GList* items = pango_itemize(sampleContext, text, 0, static_cast<int>(std::strlen(text)), noAttributes, nullptr);
            for (GList* i = items; i; i = i->next) {
                const PangoItem* item = static_cast<const PangoItem*>(i->data);
                if (item->analysis.font && item->analysis.font != font) {
                    settleMetrics(item->analysis.font, item->analysis.language);
                }
            }
            g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
        }
        pango_attr_list_unref(noAttributes);
        g_object_unref(sampleContext);
        pango_font_metrics_unref(pango_font_get_metrics(font, language));
    }

    // Settles the widths of the fonts a layout of the text in the
    // description with the attributes asks for: each item's font in its
    // language, itemized paragraph by paragraph as the layout does, and the
    // font of an empty line in the context's language.
    void settleMetricsOf(const std::string& text, PangoAttrList* attributes, const PangoFontDescription* description)
    {
        if (PangoFont* font = primaryFont(description)) {
            settleMetrics(font, pango_context_get_language(context));
            g_object_unref(font);
        }
        PangoAttrList* withFont = pango_attr_list_copy(attributes);
        pango_attr_list_insert_before(withFont, pango_attr_font_desc_new(description));
        for (size_t start = 0; start < text.size();) {
            int delimiter = 0;
            int next = 0;
            pango_find_paragraph_boundary(text.data() + start, static_cast<int>(text.size() - start), &delimiter, &next);
            const int length = next > 0 ? next : static_cast<int>(text.size() - start);
            GList* items = pango_itemize(context, text.data(), static_cast<int>(start), length, withFont, nullptr);
            for (GList* i = items; i; i = i->next) {
                const PangoItem* item = static_cast<const PangoItem*>(i->data);
                if (item->analysis.font) {
                    settleMetrics(item->analysis.font, item->analysis.language);
                }
            }
            g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
            start += static_cast<size_t>(length);
        }
        pango_attr_list_unref(withFont);
    }
};

PangoTextRenderer* PangoTextRenderer::getInstance()
{
    static PangoTextRenderer* s_instance = new PangoTextRenderer();
    return s_instance;
}

PangoTextRenderer::PangoTextRenderer()
    : _fonts(new Fonts())
    , _maxBitmapSize(0)
    , _laysOutWholeTexts(false)
{
}

PangoTextRenderer::~PangoTextRenderer() = default;

void PangoTextRenderer::setSystemFontDirectories(const std::vector<std::string>& directories)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _fonts->release();
    _fonts->hasDirectories = true;
    _fonts->directories = directories;
}

void PangoTextRenderer::setMaxBitmapSize(int size)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _maxBitmapSize = size > 0 ? std::min(size, ABSOLUTE_MAX_BITMAP_SIZE) : 0;
}

void PangoTextRenderer::setLaysOutWholeTexts(bool whole)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _laysOutWholeTexts = whole;
}

int PangoTextRenderer::getMaxBitmapSize() const
{
    if (_maxBitmapSize > 0) {
        return _maxBitmapSize;
    }
    const int glMax = Configuration::getInstance()->getMaxTextureSize();
    if (glMax > 0) {
        return std::min(glMax, ABSOLUTE_MAX_BITMAP_SIZE);
    }
    return DEFAULT_MAX_BITMAP_SIZE;
}

std::string PangoTextRenderer::resolveFontPath(const std::string& fontName)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_fonts->ensure()) {
        return std::string();
    }
    const Description description = _fonts->describe(fontName, 20);
    PangoFont* font = _fonts->primaryFont(description.get());
    if (!font) {
        return std::string();
    }
    std::unique_ptr<PangoFont, GObjectRelease> held(font);
    if (!PANGO_IS_FC_FONT(font)) {
        return std::string();
    }
    FcChar8* file = nullptr;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    if (!pattern || FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file) {
        return std::string();
    }
    return reinterpret_cast<const char*>(file);
}

bool PangoTextRenderer::renderText(const char* text, const FontDefinition& definition, uint8_t align, Data& pixels,
                                   int& width, int& height)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Out of memory on a huge text or bitmap is a failed render, not an
    // exception for the caller.
    try {
        return renderTextLocked(text, definition, align, pixels, width, height);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool PangoTextRenderer::renderTextLocked(const char* text, const FontDefinition& definition, uint8_t align,
                                         Data& pixels, int& width, int& height)
{
    if (!text) {
        return false;
    }
    const int maxSize = getMaxBitmapSize();
    if (definition.fontSize <= 0 || definition.fontSize > maxSize) {
        return false;
    }
    const float dimW = definition.fontDimensions.width;
    const float dimH = definition.fontDimensions.height;
    if (!std::isfinite(dimW) || !std::isfinite(dimH) || dimW < 0.0f || dimH < 0.0f || dimW > static_cast<float>(maxSize) || dimH > static_cast<float>(maxSize)) {
        return false;
    }
    const bool stroked = definition.strokeEnabled && std::isfinite(definition.strokeSize) && definition.strokeSize > 0.0f;
    if (stroked && definition.strokeSize > static_cast<float>(maxSize)) {
        return false;
    }
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(INT_MAX) || !g_utf8_validate(text, static_cast<gssize>(length), nullptr)) {
        return false;
    }
    if (!_fonts->ensure()) {
        return false;
    }
    const Description description = _fonts->describe(definition.fontName, definition.fontSize);
    if (PangoFont* font = _fonts->primaryFont(description.get())) {
        g_object_unref(font);
    } else {
        if (!_fonts->toldNoFont) {
            _fonts->toldNoFont = true;
            log("PangoTextRenderer: no installed font can draw text");
        }
        return false;
    }

    // The box, whole pixels; 0 fits that side to the text.
    const int boxW = static_cast<int>(dimW);
    const int boxH = static_cast<int>(dimH);
    const int64_t padding = stroked ? static_cast<int64_t>(std::ceil(definition.strokeSize)) : 0;
    // No line shows past the box's height; without one, a text taller than
    // the largest bitmap is not drawn at all.
    const int64_t heightLimit = boxH > 0 ? boxH : maxSize - 2 * padding;

    std::unique_ptr<PangoLayout, GObjectRelease> layout(pango_layout_new(_fonts->context));
    if (!layout) {
        return false;
    }
    pango_layout_set_font_description(layout.get(), description.get());
    // Lines are placed and aligned below, one by one.
    pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
    if (boxW > 0) {
        pango_layout_set_width(layout.get(), boxW * PANGO_SCALE);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    const std::string drawn = withBreaksBetweenClusters(withinDirectionalNesting(withoutControlCharacters(text, length)),
                                                        pango_context_get_language(_fonts->context));

    // Only the first part of a long text is laid out (Pango lays out every
    // line of what it is given, and shapes the rest of a long word anew at
    // every break): a part that holds the lines that fit, the line that does
    // not and, settled behind them, what decides where they break. Lines
    // about a font size high, glyphs half of it wide, two bytes a character,
    // to start with; twice as much until the lines are settled (a part too
    // large costs more than one too small).
    const int64_t guessedLines = std::max<int64_t>(0, heightLimit) / definition.fontSize + 4;
    const int64_t guessedLineChars = boxW > 0 ? static_cast<int64_t>(boxW) * 2 / definition.fontSize + 1 : 64;
    size_t cut = _laysOutWholeTexts
        ? drawn.size()
        : static_cast<size_t>(std::max<int64_t>(256, guessedLines * guessedLineChars * 2 + 2 * kExcerptMargin));
    std::vector<PlacedLine> lines;
    int64_t measuredW = 0;
    int64_t measuredH = 0;
    bool overflows = false;
    for (;;) {
        const Excerpt excerpt = excerptOf(drawn, cut, pango_context_get_base_dir(_fonts->context));
        pango_layout_set_text(layout.get(), excerpt.text.data(), static_cast<int>(excerpt.text.size()));
        PangoAttrList* attributes = _fonts->hanAsChinese ? hanAsSimplifiedChinese(excerpt.text) : pango_attr_list_new();
        _fonts->settleMetricsOf(excerpt.text, attributes, description.get());
        pango_layout_set_attributes(layout.get(), attributes);
        pango_attr_list_unref(attributes);

        // Measure: every line in whole pixels, and the lines that fit the
        // height whole (in a box, the first line always counts).
        lines.clear();
        measuredW = 0;
        measuredH = 0;
        overflows = false;
        GSList* item = pango_layout_get_lines_readonly(layout.get());
        for (; item; item = item->next) {
            PangoLayoutLine* line = static_cast<PangoLayoutLine*>(item->data);
            PangoRectangle logical;
            pango_layout_line_get_extents(line, nullptr, &logical);
            PlacedLine placed;
            placed.line = line;
            placed.originX = logical.x;
            placed.width = ceilPixels(logical.width);
            placed.ascent = -logical.y;
            placed.height = std::max<int64_t>(1, ceilPixels(logical.height));
            if (measuredH + placed.height > heightLimit && (boxH == 0 || !lines.empty())) {
                overflows = true;
                break;
            }
            measuredW = std::max(measuredW, placed.width);
            measuredH += placed.height;
            lines.push_back(placed);
        }
        if (excerpt.whole || cut >= drawn.size()) {
            break;
        }
        // The line that did not fit is settled when it lies in a paragraph
        // before the cut, or when the two lines after it, and a line after
        // those, lie before the settled end: its break depends on no text
        // past the second of them.
        if (overflows) {
            const PangoLayoutLine* line = static_cast<PangoLayoutLine*>(item->data);
            if (static_cast<size_t>(line->start_index) < excerpt.paragraphStart) {
                break;
            }
            const GSList* third = item->next ? item->next->next : nullptr;
            if (third && third->next) {
                const PangoLayoutLine* last = static_cast<PangoLayoutLine*>(third->data);
                if (static_cast<size_t>(last->start_index) + static_cast<size_t>(last->length) <= excerpt.settledEnd) {
                    break;
                }
            }
        }
        cut = cut > drawn.size() / 2 ? drawn.size() : cut * 2;
    }
    if (boxH == 0 && overflows) {
        return false;
    }

    const int vertical = (align >> 4) & 0x0F;
    const int horizontal = align & 0x0F;
    int64_t verticalStart = 0;
    if (boxH > measuredH) {
        if (vertical == 3) {
            verticalStart = (boxH - measuredH) / 2;
        } else if (vertical == 2) {
            verticalStart = boxH - measuredH;
        }
    }

    const int64_t textW = boxW > 0 ? boxW : measuredW;
    const int64_t textH = boxH > 0 ? boxH : measuredH;
    const int64_t bitmapW = textW + 2 * padding;
    const int64_t bitmapH = textH + 2 * padding;
    if (textW <= 0 || textH <= 0 || bitmapW > maxSize || bitmapH > maxSize) {
        return false;
    }
    const int outW = static_cast<int>(bitmapW);
    const int outH = static_cast<int>(bitmapH);
    const size_t pixelCount = static_cast<size_t>(outW) * static_cast<size_t>(outH);
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, outW) != outW * 4) {
        return false;
    }
    std::unique_ptr<unsigned char, void (*)(void*)> bytes(static_cast<unsigned char*>(std::calloc(pixelCount, 4)),
                                                          std::free);
    if (!bytes) {
        return false;
    }

    cairo_surface_t* surface = cairo_image_surface_create_for_data(bytes.get(), CAIRO_FORMAT_ARGB32, outW, outH, outW * 4);
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surfaceGuard(surface, cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface);
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> crGuard(cr, cairo_destroy);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        return false;
    }

    // Where each kept line's drawing origin goes: its left edge by the
    // alignment, its baseline below the lines before it.
    struct Origin
    {
        double x;
        double baseline;
    };
    std::vector<Origin> origins;
    int64_t top = padding + verticalStart;
    for (const PlacedLine& line : lines) {
        if (top >= outH) {
            break;
        }
        int64_t lineX = padding;
        if (horizontal == 2) {
            lineX = padding + textW - line.width;
        } else if (horizontal == 3) {
            lineX = padding + (textW - line.width) / 2;
        }
        origins.push_back({static_cast<double>(lineX) - static_cast<double>(line.originX) / PANGO_SCALE,
                           static_cast<double>(top) + static_cast<double>(line.ascent) / PANGO_SCALE});
        top += line.height;
    }

    // The outline first, under the fill.
    if (stroked) {
        cairo_new_path(cr);
        for (size_t l = 0; l < origins.size(); ++l) {
            cairo_move_to(cr, origins[l].x, origins[l].baseline);
            pango_cairo_layout_line_path(cr, lines[l].line);
        }
        cairo_set_line_width(cr, definition.strokeSize);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_source_rgba(cr, definition.strokeColor.r / 255.0, definition.strokeColor.g / 255.0,
                              definition.strokeColor.b / 255.0, definition.strokeAlpha / 255.0);
        cairo_stroke(cr);
    }

    // The fill. Glyphs of colour fonts bring their own colours; a fill alpha
    // below 1 applies to the text as a whole (drawn opaque in a layer of its
    // own, then laid on), so that touching glyphs do not darken where they
    // meet and colour glyphs fade with the rest.
    const bool translucent = definition.fontAlpha < 255;
    if (translucent) {
        cairo_push_group(cr);
    }
    cairo_set_source_rgb(cr, definition.fontFillColor.r / 255.0, definition.fontFillColor.g / 255.0,
                         definition.fontFillColor.b / 255.0);
    for (size_t l = 0; l < origins.size(); ++l) {
        cairo_move_to(cr, origins[l].x, origins[l].baseline);
        pango_cairo_show_layout_line(cr, lines[l].line);
    }
    if (translucent) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, definition.fontAlpha / 255.0);
    }
    cairo_surface_flush(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    crGuard.reset();
    surfaceGuard.reset();

    // Cairo's pixels are premultiplied ARGB in native 32-bit words: R, G, B,
    // A bytes in memory, as the texture takes them.
    unsigned char* p = bytes.get();
    for (size_t i = 0; i < pixelCount; ++i, p += 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        p[0] = static_cast<unsigned char>(word >> 16);
        p[1] = static_cast<unsigned char>(word >> 8);
        p[2] = static_cast<unsigned char>(word);
        p[3] = static_cast<unsigned char>(word >> 24);
    }

    pixels.fastSet(bytes.release(), static_cast<ssize_t>(pixelCount * 4));
    width = outW;
    height = outH;
    return true;
}

} // namespace kite

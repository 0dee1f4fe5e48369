/*
 * Writes a study's settings as one line of name=value words and reads such a line back. A blank
 * ends a word and its first '=' ends the name, which is why the free base texts are escaped on the
 * way out and decoded on the way in. Reading first splits the line into a map, so the order of the
 * words does not matter there; the study word then decides which others are required. Names,
 * suffixes and number syntax are spelled out in both directions, so a change to one needs the same
 * change to the other.
 */
#include "study/study_settings.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "study/study_options.h"

namespace {

// The shortest text that reads back to exactly x's bits.
std::string ExactText(Extended x)
{
    // Without a format or precision, to_chars picks the shortest text that reads back exactly.
    // Sign, point, digits and exponent of a long double fit well within 64 bytes, and the text has
    // no terminating zero, hence the end pointer.
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, x.v);
    return std::string(text, written.ptr);
}

// A text as one word: every byte that is not printable ASCII, a blank or '%' as %XX.
std::string EncodedText(std::string_view text)
{
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string word;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative: it would fail the range
        // test wrongly and give a negative index into Hex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 0x7F && byte != '%') {
            word += c;
            continue;
        }
        // The high half comes first: a blank, 0x20, becomes %20 and '%' itself becomes %25. An '='
        // may stay, since the reader splits at the first one, which ends the name.
        word += '%';
        word += Hex[byte >> 4];
        word += Hex[byte & 15];
    }
    return word;
}

// "C1:5,R1:0.5ohm": the spreads above 0, an absolute one with its unit.
std::string SpreadWords(const TStudy& study)
{
    // Indexed by element number, so the entries must keep the order of the elements.
    constexpr std::array<const char*, ElementCount> Units = {"F", "H", "ohm", "F", "H", "ohm", "F", "H", "ohm", ""};
    std::string words;
    for (int e : VariedElements(study)) {
        if (!words.empty())
            words += ',';
        words += ElementOptionName(e);
        words += ':';
        words += ExactText(study.Spread[e]);
        if (study.AbsoluteSpread[e])
            words += Units[e];
    }
    return words;
}

// " element=C2 from=1e-11 to=3e-11 spacing=linear", the second axis of a grid with "2" after each name.
std::string AxisWords(const char* suffix, int element, Extended from, Extended to, bool geometric)
{
    // Every word brings its own leading blank, so the result can be appended straight after the
    // kind. With suffix "2" the names become element2, from2, to2 and spacing2, which ReadAxis
    // looks up with the same suffix.
    std::string words = " element";
    words += suffix;
    words += '=';
    words += ElementOptionName(element);
    for (const auto& [name, value] : {std::pair{" from", from}, std::pair{" to", to}}) {
        words += name;
        words += suffix;
        words += '=' + ExactText(value);
    }
    words += " spacing";
    words += suffix;
    words += geometric ? "=geometric" : "=linear";
    return words;
}

}  // namespace

// Built by appending: GCC 12 warns falsely on a literal + a temporary. A
// kind of study without its words here is a warning of the switch.
std::string FormatStudySettings(const TStudy& study, const TEditTexts& base)
{
    // The order of the words is fixed here because shards are matched by comparing this text:
    // equal settings must give equal characters.
    std::string words = "study=";
    switch (study.Kind) {
    case TStudyKind::Sweep:
        words += "sweep";
        words += AxisWords("", study.Element, study.From, study.To, study.Geometric);
        break;
    case TStudyKind::Sweep2:
        words += "sweep2";
        words += AxisWords("", study.Element, study.From, study.To, study.Geometric);
        words += AxisWords("2", study.Element2, study.From2, study.To2, study.Geometric2);
        words += " count2=" + std::to_string(study.Count2);
        break;
    case TStudyKind::Tolerance:
        words += "tolerance spread=" + SpreadWords(study);
        // Uniform is tested first, so Truncate has no effect on the words of a uniform study.
        words += study.Distribution == TDistribution::Uniform ? " distribution=uniform"
                 : study.Truncate                             ? " distribution=truncated-normal"
                                                              : " distribution=normal";
        words += " seed=" + std::to_string(study.Seed);
        break;
    case TStudyKind::WorstCase:
        words += "worstcase spread=" + SpreadWords(study);
        break;
    case TStudyKind::Sensitivity: {
        words += "sensitivity elements=";
        const char* separator = "";
        for (int e : study.Elements) {
            words += separator;
            words += ElementOptionName(e);
            separator = ",";
        }
        break;
    }
    }
    // Written only when on; the reader takes a missing word as off.
    if (study.Refine)
        words += " refine=on";
    // An empty text is still written, as "name=", because the reader refuses a line that lacks one
    // of these names.
    for (int i = 0; i < EditBoxCount; ++i) {
        words += ' ';
        words += EditBoxOptions[i];
        words += '=';
        words += EncodedText(base[i]);
    }
    return words;
}

namespace {

// The words "name=value" by name; false when a word has no '='.
bool SplitWords(std::string_view words, std::map<std::string, std::string, std::less<>>& values)
{
    // For "from=1 to=2" the first pass stores from and removes seven characters, the second stores
    // to. A name that comes twice keeps its last value, and two blanks in a row make an empty word
    // without '=', which fails.
    while (!words.empty()) {
        const std::string_view word = words.substr(0, words.find(' '));
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos)
            return false;
        values[std::string(word.substr(0, equals))] = word.substr(equals + 1);
        // The blank goes with its word; the last word has none after it, and the minimum keeps the
        // removal within the text.
        words.remove_prefix(std::min(words.size(), word.size() + 1));
    }
    return true;
}

// True only when the whole text is one number: "1e-11x" stops at the x and fails. x is overwritten
// in either case, so it means nothing after false.
bool ReadExact(const std::string& text, Extended& x)
{
    long double value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    x = Extended(value);
    return read.ec == std::errc() && read.ptr == text.data() + text.size();
}

// Undoes EncodedText; on false, text holds what was decoded up to the bad escape.
bool ReadDecoded(std::string_view word, std::string& text)
{
    text.clear();
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            text += word[i];
            continue;
        }
        unsigned byte = 0;
        // Both digits must lie inside the word, and the end pointer shows that both were read:
        // "%2" is too short, and "%2G" stops after the 2.
        if (i + 2 >= word.size()
            || std::from_chars(word.data() + i + 1, word.data() + i + 3, byte, 16).ptr != word.data() + i + 3)
            return false;
        text += static_cast<char>(byte);
        // Passes the two digits; the loop's own step passes the '%'.
        i += 2;
    }
    return true;
}

using TWords = std::map<std::string, std::string, std::less<>>;

bool ReadAxis(const TWords& values, const std::string& suffix, int& element, Extended& from, Extended& to,
              bool& geometric)
{
    // A missing word reads as an empty text and needs no check of its own: an empty spacing is
    // neither kind, and an empty number fails in ReadExact.
    const auto get = [&values](const std::string& name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
    element = FindStudyElement(get("element" + suffix));
    const std::string spacing = get("spacing" + suffix);
    geometric = spacing == "geometric";
    return element >= 0 && (geometric || spacing == "linear") && ReadExact(get("from" + suffix), from)
           && ReadExact(get("to" + suffix), to);
}

// Sets only the elements that are listed, so study must come in with its spreads at their
// defaults. An empty list is accepted and leaves them so.
bool ReadSpreads(const std::string& list, TStudy& study)
{
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, end - start);
        const std::size_t colon = item.find(':');
        // An item without a colon becomes element -1 and is refused, so the substr after the colon
        // below always has a colon to start from.
        const int element = colon == std::string::npos ? -1 : FindStudyElement(item.substr(0, colon));
        if (element < 0)
            return false;
        std::string amount = item.substr(colon + 1);
        // The unit is what marks a spread as absolute: "R1:0.5ohm" leaves 0.5 with the flag set,
        // "C1:5" leaves the flag off. It has to be cut before ReadExact, which takes nothing after
        // the number.
        for (const char* unit : {"F", "H", "ohm"})
            if (amount.ends_with(unit)) {
                amount.resize(amount.size() - std::strlen(unit));
                study.AbsoluteSpread[element] = true;
            }
        if (!ReadExact(amount, study.Spread[element]))
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool ReadStudySettings(std::string_view words, TStudy& study, TEditTexts& base)
{
    TWords values;
    if (!SplitWords(words, values))
        return false;
    // Starting afresh keeps settings of an earlier study, of whatever kind, from surviving beside
    // the ones read here. After a false return, study and base may be partly filled.
    study = TStudy{};
    // Indexing the map adds an empty text for a missing word, so a line without a kind ends in the
    // last branch as false.
    const std::string kind = values["study"];
    if (kind == "sweep" || kind == "sweep2") {
        study.Kind = kind == "sweep" ? TStudyKind::Sweep : TStudyKind::Sweep2;
        if (!ReadAxis(values, "", study.Element, study.From, study.To, study.Geometric))
            return false;
        if (study.Kind == TStudyKind::Sweep2) {
            // The second axis has a from and a to, so fewer than two points are refused.
            const std::optional<std::uint64_t> count2 = ParseWholeNumber(values["count2"], 1u << 31);
            if (!count2 || *count2 < 2
                || !ReadAxis(values, "2", study.Element2, study.From2, study.To2, study.Geometric2))
                return false;
            study.Count2 = static_cast<std::int64_t>(*count2);
        }
    } else if (kind == "tolerance" || kind == "worstcase") {
        study.Kind = kind == "tolerance" ? TStudyKind::Tolerance : TStudyKind::WorstCase;
        if (!ReadSpreads(values["spread"], study))
            return false;
        if (study.Kind == TStudyKind::Tolerance) {
            const std::string distribution = values["distribution"];
            // Normal is provisional for any other word; the test after the seed refuses what is
            // none of the three names. "truncated-normal" is Normal with Truncate set.
            study.Distribution = distribution == "uniform" ? TDistribution::Uniform : TDistribution::Normal;
            study.Truncate = distribution == "truncated-normal";
            const std::optional<std::uint64_t> seed = ParseWholeNumber(values["seed"], ~std::uint64_t{0});
            if (!seed || (distribution != "uniform" && distribution != "normal" && !study.Truncate))
                return false;
            study.Seed = *seed;
        }
    } else if (kind == "sensitivity") {
        study.Kind = TStudyKind::Sensitivity;
        const std::string list = values["elements"];
        for (std::size_t start = 0; start < list.size();) {
            // Without a further comma the end is the list's length, and start then passes it and
            // ends the loop: "C1,C2" is cut at 0 to 2 and 3 to 5.
            const std::size_t end = std::min(list.find(',', start), list.size());
            const int element = FindStudyElement(list.substr(start, end - start));
            if (element < 0)
                return false;
            study.Elements.push_back(element);
            start = end + 1;
        }
    } else {
        return false;
    }
    study.Refine = values["refine"] == "on";
    for (int i = 0; i < EditBoxCount; ++i) {
        const auto found = values.find(EditBoxOptions[i]);
        if (found == values.end() || !ReadDecoded(found->second, base[i]))
            return false;
    }
    return true;
}

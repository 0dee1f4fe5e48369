/*
 * Turns the window's form into study texts, and study texts back into a form. FormTexts copies the
 * boxes of the chosen kind unchecked, while ReadForm has ParseStudy judge the texts before it
 * takes anything from them. The two meet in the order of Words: a sweep's element, from, to and
 * count stand at 1 to 4 and a second axis at 5 to 8, so a change to that order must be made in
 * both.
 */
#include "study_view/study_form.h"

#include <cctype>

#include "app/shell/control_names.h"

namespace {

// The unit that --spread writes after an absolute amount: none for k12.
constexpr std::array<const char*, ElementCount> SpreadUnits = {"F", "H", "ohm", "F", "H", "ohm", "F", "H", "ohm", ""};

// Elements with an empty box are left out, so the result is empty when no box is filled. An
// absolute "1e-12" for element 3 gets its unit and ends in "=1e-12F"; a percentage stays a bare
// number.
std::string SpreadList(const TStudyForm& form)
{
    std::string list;
    for (int e = 0; e < ElementCount; ++e) {
        if (form.Spreads[e].empty())
            continue;
        if (!list.empty())
            list += ',';
        list += ElementOptionName(e);
        list += '=';
        list += form.Spreads[e];
        if (form.Absolute[e])
            list += SpreadUnits[e];
    }
    return list;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        // A separator that is not found gives npos, which the minimum turns into the end of the
        // text. So "a,,b" gives three parts, the middle one empty, and an empty text gives one
        // empty part.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        if (end == text.size())
            return parts;
        start = end + 1;
    }
}

}  // namespace

TStudyTexts FormTexts(const TStudyForm& form)
{
    TStudyTexts texts;
    const TSweepAxis& a = form.Axes[0];
    const TSweepAxis& b = form.Axes[1];
    switch (form.Kind) {
    case TStudyKind::Sweep:
        texts.Words = {"sweep", ElementOptionName(a.Element), a.From, a.To, a.Count};
        texts.Geometric = a.Geometric;
        break;
    case TStudyKind::Sweep2:
        texts.Words = {"sweep2", ElementOptionName(a.Element), a.From, a.To,
                       a.Count,  ElementOptionName(b.Element), b.From, b.To,
                       b.Count};
        texts.Geometric1 = a.Geometric;
        texts.Geometric2 = b.Geometric;
        break;
    case TStudyKind::Tolerance:
        texts.Words = {"tolerance", form.Cases};
        texts.Distribution = form.Normal ? "normal" : "uniform";
        texts.Truncate = form.Truncate;
        texts.Seed = form.Seed;
        texts.Spread = SpreadList(form);
        break;
    case TStudyKind::WorstCase:
        texts.Words = {"worstcase"};
        texts.Spread = SpreadList(form);
        break;
    case TStudyKind::Sensitivity: {
        std::string elements;
        for (int e = 0; e < ElementCount; ++e)
            if (form.Sensitive[e]) {
                if (!elements.empty())
                    elements += ',';
                elements += ElementOptionName(e);
            }
        texts.Words = {"sensitivity"};
        // No names would be every element: the window asks for at least one.
        texts.Words.push_back(elements.empty() ? "," : elements);
        break;
    }
    }
    if (form.Kind != TStudyKind::Sensitivity) {
        texts.Summary = true;
        if (!form.Yield.empty())
            texts.Yield = form.Yield;
    }
    // SpreadList gives an empty text when no box is filled; the option is then left unset instead
    // of being set to nothing.
    if (texts.Spread && texts.Spread->empty())
        texts.Spread.reset();
    return texts;
}

std::string ReadForm(const TStudyTexts& texts, TStudyForm& form)
{
    TStudy study;
    TStudyTexts checked = texts;
    // The window shows the summary and the yield of every kind that has them.
    checked.Summary = !texts.Words.empty() && texts.Words[0] != "sensitivity";
    if (std::string error = ParseStudy(checked, study); !error.empty())
        return error;
    // The values go into a copy, so the settings of other kinds carry over and the caller's form
    // changes only at the end.
    TStudyForm read = form;
    read.Kind = study.Kind;
    const std::vector<std::string>& w = texts.Words;
    // The element's word is at index at, its three texts right after it; indexing them without a
    // check relies on ParseStudy having accepted the words.
    auto axis = [&](TSweepAxis& to, std::size_t at, int element, bool geometric) {
        to = {element, w[at + 1], w[at + 2], w[at + 3], geometric};
    };
    switch (study.Kind) {
    case TStudyKind::Sweep:
        axis(read.Axes[0], 1, study.Element, texts.Geometric);
        break;
    case TStudyKind::Sweep2:
        axis(read.Axes[0], 1, study.Element, texts.Geometric || texts.Geometric1);
        axis(read.Axes[1], 5, study.Element2, texts.Geometric || texts.Geometric2);
        break;
    case TStudyKind::Tolerance:
        read.Cases = w[1];
        read.Normal = study.Distribution == TDistribution::Normal;
        read.Truncate = study.Truncate;
        read.Seed = texts.Seed.value_or("1");
        [[fallthrough]];
    case TStudyKind::WorstCase:
        // Cleared first, so that an element missing from the list ends with no spread instead of
        // the form's earlier one.
        read.Spreads = {};
        read.Absolute = study.AbsoluteSpread;
        if (texts.Spread)
            for (const std::string& item : Split(*texts.Spread, ',')) {
                const std::size_t equals = item.find('=');
                const int e = FindStudyElement(item.substr(0, equals));
                std::string amount = item.substr(equals + 1);
                // The form keeps the unit apart, as Absolute, so the trailing letters go: "1e-12F"
                // becomes "1e-12", where the last digit stops the loop before it reaches the
                // exponent. Left in, the unit would be written twice by FormTexts.
                if (study.AbsoluteSpread[e])
                    while (!amount.empty() && std::isalpha(static_cast<unsigned char>(amount.back())) != 0)
                        amount.pop_back();
                read.Spreads[e] = amount;
            }
        break;
    case TStudyKind::Sensitivity:
        read.Sensitive = {};
        for (int e : study.Elements)
            read.Sensitive[e] = true;
        break;
    }
    read.Yield = texts.Yield.value_or("");
    form = read;
    return {};
}

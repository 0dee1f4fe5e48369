/*
 * Reads and writes a study's settings together with the circuit they apply to, leaving the
 * circuit's own lines to ParseCircuit and FormatCircuit. On reading, a callback given to
 * ParseCircuit collects the study's texts, which are then tried out with ParseStudy but kept as
 * texts. On writing, the same option tables supply the names, so a new option needs only its table
 * entry here to be both read and written. Failures are reported through error, with an empty
 * result.
 */
#include "circuit/study_file.h"

#include "app/shell/control_names.h"
#include "app/shell/formats.h"

namespace {

// The study's options that take a text, and those that are yes or no.
struct TTextOption {
    const char* Name;
    // Stays unset when the option is not given, which differs from an option given with an empty
    // text.
    std::optional<std::string> TStudyTexts::*Text;
};
constexpr TTextOption TextOptions[] = {
    {"spread", &TStudyTexts::Spread},
    {"distribution", &TStudyTexts::Distribution},
    {"seed", &TStudyTexts::Seed},
    {"yield", &TStudyTexts::Yield},
};
struct TFlagOption {
    const char* Name;
    bool TStudyTexts::*Flag;
};
constexpr TFlagOption FlagOptions[] = {
    {"truncate", &TStudyTexts::Truncate},
    {"geometric", &TStudyTexts::Geometric},
    {"geometric1", &TStudyTexts::Geometric1},
    {"geometric2", &TStudyTexts::Geometric2},
};

// Runs of spaces and tabs count as one separator, and blanks at either end add no empty word.
std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace

TStudyFile ParseStudyFile(std::string_view contents, const std::string& fileName, std::string& error)
{
    TStudyFile file;
    TStudyTexts texts;
    int studyLine = 0;
    int firstOption = 0;
    // Returns the reason for a refusal, or an empty string. It writes to the locals above by
    // reference, so they are complete only after ParseCircuit returns.
    const TOtherLine studyLines = [&](int number, std::string_view name, std::string_view text,
                                      bool& taken) -> std::string {
        // Claimed in advance, so that the early returns, refusals included, count as study lines;
        // only an unknown name resets it.
        taken = true;
        if (SameName(name, "study")) {
            if (studyLine != 0)
                return "a second study (the first is on line " + std::to_string(studyLine) + ")";
            studyLine = number;
            texts.Words = Words(text);
            return {};
        }
        firstOption = firstOption == 0 ? number : firstOption;
        for (const TTextOption& option : TextOptions)
            if (SameName(name, option.Name)) {
                texts.*option.Text = std::string(text);
                return {};
            }
        for (const TFlagOption& option : FlagOptions)
            if (SameName(name, option.Name)) {
                if (text != "yes" && text != "no")
                    return Quoted(text) + " is not yes or no";
                // An explicit "no" leaves the same state as an absent option, so FormatStudyFile
                // does not write it back.
                texts.*option.Flag = text == "yes";
                return {};
            }
        taken = false;
        return {};
    };
    file.Circuit = ParseCircuit(contents, fileName, error, studyLines);
    if (!error.empty())
        return {};
    // Tested only after the whole file is read, so that options may stand before their study=
    // line.
    if (studyLine == 0 && firstOption != 0) {
        error = fileName + ":" + std::to_string(firstOption) + ": a study's setting without a study= line";
        return {};
    }
    if (studyLine == 0)
        return file;
    // The summary's settings belong to the study whether or not it is printed.
    TStudyTexts checked = texts;
    // Set on a copy, so that file.Study keeps its Summary as the file's texts left it. The test
    // for empty words guards the access to the first one.
    checked.Summary = texts.Words.empty() || texts.Words[0] != "sensitivity";
    TStudy study;
    // The parsed study is dropped, since only the verdict is wanted. A fault in an option's text
    // is therefore also reported on the study= line.
    if (const std::string wrong = ParseStudy(checked, study); !wrong.empty()) {
        error = fileName + ":" + std::to_string(studyLine) + ": " + wrong;
        return {};
    }
    file.Study = texts;
    return file;
}

TStudyFile LoadStudyFile(const std::string& path, std::string& error)
{
    std::string contents, name;
    if (!ReadSettingsFile(path, contents, name, error))
        return {};
    return ParseStudyFile(contents, name, error);
}

std::string FormatStudyFile(const TCircuit& circuit, const TStudyTexts& study, std::string& error)
{
    std::string circuitLines = FormatCircuit(circuit, error);
    if (!error.empty())
        return {};
    std::string file = "# Zelvar study\n";
    auto add = [&](const char* name, const std::string& text) {
        // The cast matters where char is signed: bytes of 0x80 and above would be negative and
        // pass for control characters. A tab is refused too, and the first fault found is the one
        // kept.
        for (char c : text)
            if ((static_cast<unsigned char>(c) < 0x20 || c == 0x7F) && error.empty())
                error = std::string("the study's ") + name + " holds a line break or another control character";
        file += name;
        file += '=';
        file += text;
        file += '\n';
    };
    std::string words;
    for (const std::string& word : study.Words) {
        if (!words.empty())
            words += ' ';
        words += word;
    }
    add("study", words);
    // A text that is set but empty is still written, as the name and a bare equals sign.
    for (const TTextOption& option : TextOptions)
        if (study.*option.Text)
            add(option.Name, *(study.*option.Text));
    for (const TFlagOption& option : FlagOptions)
        if (study.*option.Flag)
            add(option.Name, "yes");
    // add goes on appending after a fault, so the partly built text is discarded here.
    if (!error.empty())
        return {};
    // The circuit's lines after its own comment line.
    return file + circuitLines.substr(circuitLines.find('\n') + 1);
}

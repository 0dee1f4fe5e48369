/*
 * Turns the tool's arguments into a TCommandLine without running any action. ParseCommandLine
 * registers the options, has CanonicalOptionNames correct their spelling, and returns early for
 * help, version and merge. Otherwise it applies options and loaded files in the order they stand,
 * splits the remaining words into actions and reads the study, if any. TTextOrigins records on the
 * way who set each box, so that Misreadings can name the source of a doubtful text. What cannot be
 * accepted leaves as TUsageError; what is accepted but has no effect is collected in
 * line.Warnings.
 */
#include "cli/command_line.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "app/shell/control_names.h"
#include "app/shell/version.h"
#include "circuit/circuit_file.h"
#include "circuit/settings.h"
#include "circuit/study_file.h"
#include "cli/cli_output.h"
#include "cli/usage_error.h"
#include "core/processors.h"
#include "qt/qt_convert.h"

namespace {

// TakesFile steers two places: ParseActions then takes the next word as the file, and ActionsHelp
// shows FILE after the name.
struct TActionName {
    const char* Name;
    TActionKind Kind;
    bool TakesFile;
    const char* Help;  // the line of --help's "Actions:"
};

// A new row needs the size raised with it; a size larger than the number of rows would add entries
// with a null name. The studies and merge are not listed, because they take a varying number of
// words and are recognized elsewhere.
constexpr std::array<TActionName, 13> ActionNames = {{
    {"paint", TActionKind::Paint, false, "a repaint of the plot area (logs nothing)"},
    {"plot", TActionKind::Plot, false, "the Plot button"},
    {"table", TActionKind::Table, false, "Save table: writes kovrin.tab in the current directory"},
    {"design", TActionKind::Design, false, "Apply in the design dialog (Update: writes the boxes, repaints)"},
    {"optimize", TActionKind::Optimize, false, "the Optimize button; Ctrl-C during the run is Stop"},
    {"inputs", TActionKind::Inputs, false, "prints the twenty edit boxes as Name=text lines"},
    {"png", TActionKind::Png, true, "the plot area's picture (761 x 321) as PNG; - is standard output"},
    {"svg", TActionKind::Svg, true, "the plot area's picture as SVG; - is standard output"},
    {"save", TActionKind::Save, true, "Save circuit: the settings as a file; - is standard output"},
    {"csv", TActionKind::Csv, true, "the waveforms of Save table as CSV; - is standard output"},
    {"json", TActionKind::Json, true, "the report of Plot as JSON; - is standard output"},
    {"spice", TActionKind::Spice, true, "the circuit as an ngspice netlist; - is standard output"},
    {"formula", TActionKind::Formula, true, "the waveforms' closed forms (--format); - is standard output"},
}};

// The formats of the formula action, as --format names them.
struct TFormatName {
    const char* Name;
    TFormulaFormat Format;
};

constexpr std::array<TFormatName, 3> FormatNames = {{
    {"python", TFormulaFormat::Python},
    {"latex", TFormulaFormat::Latex},
    {"sympy", TFormulaFormat::Sympy},
}};

// The comparison is exact, so "Python" is refused, although option names may be written in any
// case.
TFormulaFormat ParseFormat(const QString& text)
{
    for (const TFormatName& format : FormatNames)
        if (text == QLatin1String(format.Name))
            return format.Format;
    throw TUsageError{QStringLiteral("--format: '%1' is not python, latex or sympy").arg(text)};
}

// Who set each text last, for the warnings: "--tmax" or "my.zelvar:3: Etmax".
struct TTextOrigins {
    // An empty entry means that nobody set the box and it still holds its default; Misreadings
    // passes over such boxes. A later setting replaces the entry along with the text.
    std::array<QString, EditBoxCount> Edit;
    std::array<QString, DesignBoxCount> Design;
};

// Sets one setting from an option's or a file line's text; `who` names it in
// the origins and in a usage error ("--select", "my.zelvar:3: select").
void ApplyText(TCommandLine& line, TTextOrigins& origins, TSetting setting, const std::string& text, const QString& who)
{
    // The origin is recorded after the text has been accepted, so it names the source of the text
    // that the box really holds.
    const std::string error = ApplySetting(line.Circuit, setting, text);
    if (!error.empty())
        throw TUsageError{who + QStringLiteral(": ") + FromUtf8(error)};
    // A mode sets several design boxes at once, and each of them gets the same origin. The loop
    // counts from Ek to Em, so these enumerators must stay adjacent. Other kinds, such as a
    // selection, leave no origin and so cause no misreading warning.
    if (setting.Kind == TSettingKind::EditBox)
        origins.Edit[setting.Box] = who;
    else if (setting.Kind == TSettingKind::DesignBox)
        origins.Design[setting.Box] = who;
    else if (setting.Kind == TSettingKind::Mode)
        for (int box = static_cast<int>(TDesignBox::Ek); box <= static_cast<int>(TDesignBox::Em); ++box)
            origins.Design[box] = who;
}

// --load FILE: every line of the circuit file or study file, in the file's
// order, or a usage error that names the file and line; nothing of a refused
// file is applied. The study of a study file, the last one loaded, is kept in
// `study`.
void LoadFile(TCommandLine& line, TTextOrigins& origins, const QString& path, std::optional<TStudyTexts>& study)
{
    std::string error;
    // The whole file is read and checked before its first line is applied. The error text already
    // names the file and line, so it is thrown without a prefix.
    const TStudyFile file = LoadStudyFile(QFile::encodeName(path).toStdString(), error);
    if (!error.empty())
        throw TUsageError{FromUtf8(error)};
    const QString name = path == QStringLiteral("-") ? QStringLiteral("standard input") : path;
    for (const TCircuitLine& set : file.Circuit)
        ApplyText(line, origins, set.Setting, set.Text,
                  QStringLiteral("%1:%2: %3").arg(name).arg(set.Number).arg(FromUtf8(set.Name)));
    // A circuit file without a study leaves an earlier one in place, so a study file followed by a
    // circuit file keeps its study and takes the newer settings.
    if (file.Study)
        study = file.Study;
}

// The texts that are not read as they are written, one line each: "--tmax
// '15us' is read as 15". Design texts count only when a design reads them.
std::vector<QString> Misreadings(const TCommandLine& line, const TTextOrigins& origins, bool designed)
{
    std::vector<QString> found;
    // Looks at the text that a box holds in the end; one that a later option or file line has
    // replaced gives no warning.
    auto check = [&found](TSetting setting, const QString& who, const std::string& text) {
        const std::string misreading = who.isEmpty() ? std::string() : DescribeMisreading(setting, text);
        if (!misreading.empty())
            found.push_back(QStringLiteral("%1 '%2' %3").arg(who, FromUtf8(text), FromUtf8(misreading)));
    };
    for (int box = 0; box < EditBoxCount; ++box)
        check({TSettingKind::EditBox, box}, origins.Edit[box], line.Circuit.EditTexts[box]);
    if (designed)
        for (int box = 0; box < DesignBoxCount; ++box)
            check({TSettingKind::DesignBox, box}, origins.Design[box], line.Circuit.DesignTexts[box]);
    return found;
}

int ParseJobs(const QString& text)
{
    bool ok = false;
    const int jobs = text.toInt(&ok);
    // toInt fails on an empty text and on trailing letters such as "4x". 0 is refused too,
    // although RunStudyCommand reads it as every core; leaving the option out is the way to ask
    // for the default.
    if (!ok || jobs < 1 || jobs > MaxJobs)
        throw TUsageError{
            QStringLiteral("--jobs: '%1' is not a number of workers from 1 to %2").arg(text, QString::number(MaxJobs))};
    return jobs;
}

// studyWords receives the words of the one study action. No action runs
// the study of a loaded study file, when there is one.
std::vector<TAction> ParseActions(const QStringList& words, QStringList& studyWords, bool loadedStudy)
{
    // The action stands for the loaded study; its settings are not copied here but reach
    // ReadStudyCommand through loadedStudy.
    if (words.isEmpty() && loadedStudy)
        return {{TActionKind::Study, {}}};
    if (words.isEmpty())
        throw TUsageError{QStringLiteral("no action given")};
    std::vector<TAction> actions;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // The study words are tried first, as they are not in ActionNames and would end below as
        // unknown actions.
        if (const qsizetype taken = TakeStudyWords(words, i, studyWords); taken > 0) {
            // The action marks just the study's place in the order of the run. Its words go to
            // studyWords, which has room for a single study.
            actions.push_back({TActionKind::Study, {}});
            // The loop's own ++i adds the last step: with i = 1 and taken = 5, i becomes 5 and
            // then 6, the first word after the study.
            i += taken - 1;
            continue;
        }
        const TActionName* known = nullptr;
        for (const TActionName& action : ActionNames)
            if (words[i] == QLatin1String(action.Name))
                known = &action;
        if (known == nullptr)
            throw TUsageError{QStringLiteral("unknown action '%1'").arg(words[i])};
        TAction action{known->Kind, {}};
        if (known->TakesFile) {
            if (i + 1 >= words.size())
                throw TUsageError{QStringLiteral("%1 needs a FILE").arg(words[i])};
            // The next word is the file whatever it says: "svg plot" writes to a file named plot
            // and does not run the plot action. Advancing i keeps it from being read as an action.
            action.File = words[++i];
        }
        actions.push_back(action);
    }
    return actions;
}

// The "Actions:" part of --help, one line per action of ActionNames.
QString ActionsHelp()
{
    QString text = QStringLiteral("Actions:");
    for (const TActionName& action : ActionNames) {
        const QString usage = QLatin1String(action.Name) + (action.TakesFile ? QStringLiteral(" FILE") : QString());
        // The negative width pads on the right to 12 characters, the length of the longest usage,
        // "formula FILE". A longer one would push its help text out of the column.
        text += QStringLiteral("\n  %1  %2").arg(usage, -12).arg(QLatin1String(action.Help));
    }
    // The studies take words of their own, and write CSV on standard output.
    text += QStringLiteral("\n  sweep NAME FROM TO COUNT  a parameter sweep"
                           "\n  sweep2 NAME1 FROM1 TO1 COUNT1 NAME2 FROM2 TO2 COUNT2"
                           "\n                            a grid of two swept elements"
                           "\n  tolerance COUNT           a Monte-Carlo tolerance study"
                           "\n  worstcase                 every corner of the --spread box"
                           "\n  sensitivity [NAMES]       each element's sensitivities (all ten by default)"
                           "\n  merge PARTS...            the shards' outputs joined into one study (alone)"
                           "\nThe studies write CSV on standard output.");
    return text;
}

// The edit distance of two names, letters compared in any case.
qsizetype Distance(const QString& a, const QString& b)
{
    // One row of the edit-distance table is enough: after round i, row[j] is the distance between
    // the first i letters of a and the first j letters of b. The start row is 0, 1, 2 and so on,
    // since j letters must be added to an empty name.
    std::vector<qsizetype> row(static_cast<std::size_t>(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[static_cast<std::size_t>(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Holds the previous round's value at j - 1, which the row itself has already overwritten
        // by the time it is needed.
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[static_cast<std::size_t>(j)];
            const bool same = a[i - 1].toLower() == b[j - 1].toLower();
            // The cheapest of dropping a letter of a, adding a letter of b, or keeping or
            // replacing one. For "tmx" against "tmax" the row goes from 0 1 2 3 4 to 1 0 1 2 3,
            // then 2 1 0 1 2, then 3 2 1 1 1, which gives a distance of 1.
            row[static_cast<std::size_t>(j)] = std::min(
                {above + 1, row[static_cast<std::size_t>(j - 1)] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[static_cast<std::size_t>(b.size())];
}

// The arguments with each option name written in any case ("--c1") given
// the case of its option ("--C1"), as circuit files read names. An unknown
// name is a usage error, which suggests the nearest option when one is a
// letter or two away ("--tmx": did you mean --tmax?). Option values, and
// everything after "--", are left as they are.
QStringList CanonicalOptionNames(const QStringList& arguments, const std::vector<const QCommandLineOption*>& options)
{
    QStringList canonical = arguments;
    // Starts at 1 because the first argument is the program's name.
    for (qsizetype i = 1; i < canonical.size(); ++i) {
        const QString& word = canonical[i];
        if (word == QLatin1String("--"))
            break;
        // Passes over action words and the lone "-", which stands for a standard stream.
        if (word.size() < 2 || word[0] != QLatin1Char('-'))
            continue;
        const qsizetype dashes = word.startsWith(QLatin1String("--")) ? 2 : 1;
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        // The name ends before '=' or at the end of the word: in "--tmax=15" dashes is 2 and
        // equals is 6, so four letters from position 2 give "tmax". With no '=', the length -1
        // takes all the rest.
        const QString name = word.mid(dashes, equals < 0 ? -1 : equals - dashes);
        const QCommandLineOption* found = nullptr;
        QString spelled;
        for (const QCommandLineOption* option : options)
            for (const QString& known : option->names())
                if (known.compare(name, Qt::CaseInsensitive) == 0 && (found == nullptr || known == name)) {
                    // The first match in any case is taken, but an exact one found later replaces
                    // it, so two names that differ just in case can both be reached.
                    found = option;
                    spelled = known;
                }
        if (found == nullptr) {
            // The nearest long name, if it is near enough to be a slip.
            QString nearest;
            // Starts one above the largest distance allowed, because the test below is strict. A
            // name of 3 letters gets 2, so one slip passes; one of 10 letters gets 3, so two slips
            // pass.
            qsizetype best = std::max<qsizetype>(1, name.size() / 5) + 1;
            for (const QCommandLineOption* option : options)
                for (const QString& known : option->names())
                    if (known.size() > 1 && name.size() > 1 && Distance(name, known) < best) {
                        // Lowering the limit to the distance found means that a later name must be
                        // strictly nearer; on a tie the earlier option stays.
                        best = Distance(name, known);
                        nearest = known;
                    }
            QString message = QStringLiteral("Unknown option '%1'.").arg(name);
            if (!nearest.isEmpty())
                message = QStringLiteral("Unknown option '%1'; did you mean --%2?").arg(name, nearest);
            throw TUsageError{message};
        }
        // Puts back the dashes and the value around the corrected name: "--c1=2e-9" becomes
        // "--C1=2e-9", with everything from '=' on unchanged.
        canonical[i] = word.left(dashes) + spelled + (equals < 0 ? QString() : word.mid(equals));
        // An option's value follows it unless it is given after '='.
        if (!found->valueName().isEmpty() && equals < 0)
            ++i;
    }
    return canonical;
}

}  // namespace

TCommandLine ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments)
{
    parser.setApplicationDescription(
        QStringLiteral("Runs the buttons of the Zelvar magnifier optimizer without a display and prints\n"
                       "what the window's log would show. Options set the edit boxes (texts read as the\n"
                       "window reads them) before the first action; the actions run in order.\n\n")
        + ActionsHelp());
    // Makes "-tmax" mean the same as "--tmax" instead of a cluster of one-letter options.
    // CanonicalOptionNames counts on this when it reads a word with one dash as a single name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt's own --help-all would list options of Qt, which takes none here.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(help);
    parser.addOption(version);

    // Pointers to these elements are put into `options` further down, so the vector must be filled
    // before that and must not grow afterwards, as a reallocation would leave them dangling.
    std::vector<QCommandLineOption> editOptions;
    for (int i = 0; i < EditBoxCount; ++i)
        editOptions.emplace_back(QString::fromLatin1(EditBoxOptions[i]),
                                 QStringLiteral("Text of %1 (default \"%2\").")
                                     .arg(QLatin1String(EditBoxNames[i]), QLatin1String(EditBoxDefaults[i])),
                                 QStringLiteral("TEXT"));
    for (const QCommandLineOption& option : editOptions)
        parser.addOption(option);
    // The values of the edit boxes, the selection, the criterion, the mode and the design texts
    // are not read through their option objects: the loop over optionNames() finds the setting by
    // the option's name. A name that FindSetting does not know would be skipped there without an
    // error.
    const QCommandLineOption select(QStringLiteral("select"),
                                    QStringLiteral("Elements the optimizer varies, e.g. C2,L2 "
                                                   "(of C1 L1 R1 C2 L2 R2 C3 L3 R3 K12; none by default)."),
                                    QStringLiteral("LIST"));
    const QCommandLineOption criterion(QStringLiteral("criterion"),
                                       QStringLiteral("Optimize for: 0 maximum voltage (default), 1 maximum "
                                                      "energy, 2 complete energy transfer, 3 max Vc3, zero "
                                                      "Vc1 and Vc2."),
                                       QStringLiteral("N"));
    auto designDefault = [](TDesignBox box) { return QLatin1String(DesignBoxDefaults[static_cast<int>(box)]); };
    const QCommandLineOption mode(
        QStringLiteral("mode"),
        QStringLiteral("Mode of the design dialog (default %1:%2:%3).")
            .arg(designDefault(TDesignBox::Ek), designDefault(TDesignBox::El), designDefault(TDesignBox::Em)),
        QStringLiteral("K:L:M"));
    const QCommandLineOption designC1(
        QStringLiteral("design-c1"),
        QStringLiteral("C1 of the design dialog (default \"%1\").").arg(designDefault(TDesignBox::Ec1)),
        QStringLiteral("TEXT"));
    const QCommandLineOption designL3(
        QStringLiteral("design-l3"),
        QStringLiteral("L3 of the design dialog (default \"%1\").").arg(designDefault(TDesignBox::El3)),
        QStringLiteral("TEXT"));
    const QCommandLineOption designC3(
        QStringLiteral("design-c3"),
        QStringLiteral("C3 of the design dialog (default \"%1\").").arg(designDefault(TDesignBox::Ec3)),
        QStringLiteral("TEXT"));
    const QCommandLineOption noUpdate(QStringLiteral("no-update"),
                                      QStringLiteral("Untick the design dialog's Update: design only logs."));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Number of workers (default: every processor; 1: none). The "
                                                 "results are the same whatever the number."),
                                  QStringLiteral("N"));
    const QCommandLineOption load(QStringLiteral("load"),
                                  QStringLiteral("Settings from a circuit file or a study file (- for standard "
                                                 "input), applied in order with the other options; a study "
                                                 "file's study runs when no action is given."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("The form of the formula action: python (default; a module "
                                                   "with a function per output), latex (an align block) or sympy "
                                                   "(SymPy expressions of t)."),
                                    QStringLiteral("FORM"));
    const QCommandLineOption refine(QStringLiteral("refine"),
                                    QStringLiteral("json and the studies also give the largest |VC3| of the "
                                                   "waveform's closed form, by a dense search of the window."));
    const QCommandLineOption strict(QStringLiteral("strict"),
                                    QStringLiteral("A text that is not read as it is written (15us, 2,2e-9) is a "
                                                   "usage error, not a warning."));
    // Registers with the parser. An option added here must also go into `options` below, or
    // CanonicalOptionNames would refuse it as unknown before the parser saw it.
    for (const QCommandLineOption* option : {&select, &criterion, &mode, &designC1, &designL3, &designC3, &noUpdate,
                                             &load, &strict, &jobs, &format, &refine})
        parser.addOption(*option);
    const TStudyOptions studyOptions = AddStudyOptions(parser);
    parser.addPositionalArgument(QStringLiteral("ACTION"), QStringLiteral("The actions above, run in order."),
                                 QStringLiteral("ACTION..."));

    std::vector<const QCommandLineOption*> options = {&help,     &version,  &select,   &criterion, &mode,
                                                      &designC1, &designL3, &designC3, &noUpdate,  &load,
                                                      &strict,   &jobs,     &format,   &refine};
    for (const QCommandLineOption& option : editOptions)
        options.push_back(&option);
    for (const QCommandLineOption* option : StudyOptionList(studyOptions))
        options.push_back(option);
    // Unknown names have been refused by now, so what remains for the parser are errors such as a
    // missing value. parse() is used rather than process(), which would print the error and end
    // the program itself.
    if (!parser.parse(CanonicalOptionNames(arguments, options)))
        throw TUsageError{parser.errorText()};
    TCommandLine line;
    // Answered before any setting is applied or file loaded, so a bad value elsewhere on the line
    // does not stand in the way of the help.
    if (parser.isSet(help)) {
        line.Answer = parser.helpText();
        return line;
    }
    if (parser.isSet(version)) {
        line.Answer = QStringLiteral("%1 %2\n").arg(QLatin1String(ProgramName), QStringLiteral(ZELVAR_VERSION));
        return line;
    }
    // Comes before the settings, as merge uses none of them; the result then carries the merge
    // request and no actions.
    line.Merge = ReadMergeCommand(parser, studyOptions, parser.positionalArguments());
    if (line.Merge)
        return line;
    // Options and loaded files apply in the order they stand, so that a later
    // one overrides an earlier one; of an option given twice only the last
    // counts, as everywhere in the parser.
    TTextOrigins origins;
    // Counts how many times each option name has been met so far, since optionNames() lists a
    // repeated option once for each time it was given.
    std::map<QString, qsizetype> seen;
    std::optional<TStudyTexts> loadedStudy;
    for (const QString& name : parser.optionNames()) {
        if (name == load.names().front()) {
            // The count picks the value that belongs to this occurrence. In "--load a --tmax 5
            // --load b", a is loaded first, then tmax is set, then b is loaded and may override
            // it.
            LoadFile(line, origins, parser.values(load)[seen[name]++], loadedStudy);
            continue;
        }
        TSetting setting;
        const QStringList values = parser.values(name);
        // Skips flags, which have no values, and every occurrence but the last. In "--tmax 1
        // --load f --tmax 2" the first gives 1 < 2 and is passed over; the second gives 2 < 2,
        // false, so 2 is applied after the file. Options that are not settings, such as --jobs,
        // are left for the code below.
        if (values.isEmpty() || ++seen[name] < values.size() || !FindSetting(name.toStdString(), setting))
            continue;
        const QString text = values.back();
        // An empty --select has always been refused, unlike "select=" in a file.
        if (setting.Kind == TSettingKind::Select && text.isEmpty())
            throw TUsageError{QStringLiteral("--select: ") + FromUtf8(ReadSelection("", false, line.Circuit.Selected))};
        ApplyText(line, origins, setting, text.toUtf8().toStdString(), QStringLiteral("--") + name);
    }
    line.Update = !parser.isSet(noUpdate);
    if (parser.isSet(jobs))
        line.Jobs = ParseJobs(parser.value(jobs));
    if (parser.isSet(format))
        line.Format = ParseFormat(parser.value(format));
    QStringList studyWords;
    // Also fills studyWords, so it must run before ReadStudyCommand. A loaded study lets an empty
    // list of words pass instead of being refused as no action.
    line.Actions = ParseActions(parser.positionalArguments(), studyWords, loadedStudy.has_value());
    // A study file's study runs when the line names no action.
    if (!parser.positionalArguments().isEmpty())
        loadedStudy.reset();
    // With other actions on the line there is no loaded study left at this point, so a study
    // option next to a plain "plot" is refused as lacking a study.
    line.Study = ReadStudyCommand(parser, studyOptions, studyWords, loadedStudy);
    line.Refine = parser.isSet(refine);
    // The refinement is not among the study's texts, so it is set on the study after parsing.
    if (line.Study)
        line.Study->Study.Refine = line.Refine;
    bool designed = false;
    bool formulas = false;
    bool refined = false;
    for (const TAction& action : line.Actions) {
        designed = designed || action.Kind == TActionKind::Design;
        formulas = formulas || action.Kind == TActionKind::Formula;
        // Both json and the studies make use of --refine, so either one keeps the warning below
        // away.
        refined = refined || action.Kind == TActionKind::Json || action.Kind == TActionKind::Study;
    }
    // Needs `designed`, and so waits until the actions are known. With --strict the first
    // misreading ends the parse, edit boxes before design boxes; otherwise each becomes a warning.
    const std::vector<QString> misread = Misreadings(line, origins, designed);
    if (parser.isSet(strict) && !misread.empty())
        throw TUsageError{misread.front()};
    for (const QString& text : misread)
        line.Warnings.push_back(text);
    // These options have been read and checked like the others; without a design action their
    // values go unused, which calls for a warning rather than an error.
    if (!designed)
        for (const QCommandLineOption* option : {&mode, &designC1, &designL3, &designC3, &noUpdate})
            if (parser.isSet(*option))
                line.Warnings.push_back(
                    QStringLiteral("--%1 has no effect without the design action").arg(option->names().front()));
    if (!formulas && parser.isSet(format))
        line.Warnings.push_back(QStringLiteral("--format has no effect without the formula action"));
    if (!refined && line.Refine)
        line.Warnings.push_back(QStringLiteral("--refine has no effect without the json, sweep or tolerance action"));
    return line;
}

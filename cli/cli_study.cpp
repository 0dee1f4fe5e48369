/*
 * Turns the study part of the command line into a TStudyCommand or TMergeRequest, and runs either
 * one onto standard output. TakeStudyWords claims a study's words while the actions are split;
 * ReadStudyCommand then joins them, or a loaded study, with the options and the Slurm environment,
 * and ParseStudy turns the texts into a TStudy. RunStudyCommand writes the shard line, the rows or
 * the summary, and last the picture. A malformed request is thrown as TUsageError before anything
 * runs, while a failure during the run goes through `report` and comes back as false.
 */
#include "cli/cli_study.h"

#include <QFile>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_drawing.h"
#include "cli/usage_error.h"
#include "core/file_replace.h"
#include "core/processors.h"
#include "study/progress_bar.h"
#include "study/sensitivity.h"
#include "study/study_options.h"
#include "study/study_run.h"
#include "study/study_summary.h"

TStudyOptions AddStudyOptions(QCommandLineParser& parser)
{
    // The entries are matched to the members by position, so they must stand in the order in which
    // TStudyOptions declares them. All members have one type, so the compiler would not notice two
    // swapped entries. An entry with a third string takes a value; the others are flags.
    TStudyOptions options{
        {QStringLiteral("shard"),
         QStringLiteral("Run only the study's cases whose index is K modulo N (0 <= K < N), one of N processes; "
                        "slurm: K and N of the task of a Slurm job array."),
         QStringLiteral("K/N")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the tolerance study's draws (default 1)."),
         QStringLiteral("N")},
        {QStringLiteral("spread"),
         QStringLiteral("Tolerances of the tolerance and worst-case studies in percent, or in the element's unit "
                        "(ohm, F, H), e.g. C1=5,L1=2,R1=0.5ohm."),
         QStringLiteral("LIST")},
        {QStringLiteral("distribution"),
         QStringLiteral("uniform (within +-spread, the default) or normal (sigma = spread/3)."),
         QStringLiteral("NAME")},
        {QStringLiteral("truncate"), QStringLiteral("Draw normal values beyond +-spread again.")},
        {QStringLiteral("geometric"), QStringLiteral("Space the values of every swept axis in a constant ratio.")},
        {QStringLiteral("geometric1"), QStringLiteral("Space sweep2's first axis in a constant ratio.")},
        {QStringLiteral("geometric2"), QStringLiteral("Space sweep2's second axis in a constant ratio.")},
        {QStringLiteral("summary"), QStringLiteral("Print the study's summary table instead of its rows.")},
        {QStringLiteral("yield"),
         QStringLiteral("With --summary: the share of cases that meet each condition and all, e.g. "
                        "energy_C3_percent>=99.5,6.2e-6<=t_peak_s<=6.4e-6 (a number X alone: "
                        "energy_C3_percent>=X); outlined on sweep2's picture."),
         QStringLiteral("LIST")},
        {QStringLiteral("png"), QStringLiteral("Also draw the study into FILE (PNG)."), QStringLiteral("FILE")},
    };
    for (const QCommandLineOption* option : StudyOptionList(options))
        parser.addOption(*option);
    return options;
}

std::vector<const QCommandLineOption*> StudyOptionList(const TStudyOptions& options)
{
    // The pointers lead into the caller's struct, which must outlive the list. An option left out
    // here would be neither registered by AddStudyOptions nor known to the command line's check of
    // option names.
    return {&options.Shard,    &options.Seed,      &options.Spread,     &options.Distribution,
            &options.Truncate, &options.Geometric, &options.Geometric1, &options.Geometric2,
            &options.Summary,  &options.Yield,     &options.Png};
}

qsizetype TakeStudyWords(const QStringList& words, qsizetype i, QStringList& studyWords)
{
    // A leading merge has already been taken by ReadMergeCommand, so one met here follows another
    // action.
    if (words[i] == QLatin1String("merge"))
        throw TUsageError{QStringLiteral("merge runs alone: zelvar-cli [--summary [--yield X]] merge PARTS...")};
    std::vector<std::string> texts;
    for (const QString& word : words)
        texts.push_back(word.toStdString());
    const auto taken = static_cast<qsizetype>(StudyActionWords(texts, static_cast<std::size_t>(i)));
    if (taken == 0)
        return 0;
    if (!studyWords.isEmpty())
        throw TUsageError{QStringLiteral("only one study (sweep, sweep2, tolerance, worstcase, sensitivity) per run")};
    // The count may reach past the last word when arguments are missing: with i = 3, taken = 5 and
    // 6 words, 8 > 6 is refused. Without the test, mid() would quietly return a shorter study.
    if (i + taken > words.size())
        throw TUsageError{QString::fromStdString(StudyActionUsage(texts[static_cast<std::size_t>(i)]))};
    studyWords = words.mid(i, taken);
    return taken;
}

namespace {

// Keeps an absent option apart from one given with an empty text, which comes back as an empty
// string rather than as nullopt.
std::optional<std::string> Value(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    return parser.value(option).toStdString();
}

bool WriteOut(const std::string& text)
{
    // The flush brings out an error that buffering would hide until later, while errno still tells
    // its cause. An empty text counts as written, since 0 == 0.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

QString WriteFailure()
{
    // Reads errno at the time of the call, so it must be called right after the failed write,
    // before another library call can change it.
    return QStringLiteral("Cannot write the study: %1.").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

bool WritePicture(const QString& file, const std::string& picture, void (*report)(const QString& message))
{
    // An empty picture stands for a failed drawing. It is caught before the write, so that the
    // named file is not replaced by an empty one.
    if (picture.empty()) {
        report(QStringLiteral("Cannot draw the study's figure."));
        return false;
    }
    if (const int error = WriteNamedFile(QFile::encodeName(file).toStdString(), picture); error != 0) {
        report(QStringLiteral("Cannot write %1: %2.").arg(file, QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    return true;
}

// Works out all results first and writes them in one piece, unlike the other kinds, which go
// through RunStudy.
bool RunSensitivityCommand(const TStudyCommand& command, const TEditTexts& base, const TCliDrawing* drawing,
                           void (*report)(const QString& message))
{
    const TStudy& study = command.Study;
    TProgressBar bar(isatty(STDERR_FILENO) ? stderr : nullptr, study.Count);
    const std::vector<TElementSensitivity> results = RunSensitivity(base, study.Elements, [&bar](std::size_t done) {
        bar.Show(static_cast<std::int64_t>(done));
        return true;
    });
    // The bar and the table may share one terminal, so the bar goes before the table is written.
    bar.Erase();
    if (!WriteOut(FormatSensitivity(study, results))) {
        report(WriteFailure());
        return false;
    }
    // `drawing` may be null without --png; the test of Png comes first and keeps it from being
    // dereferenced.
    return command.Png.isEmpty() || WritePicture(command.Png, drawing->DrawSensitivityFigure(results), report);
}

// The texts of the study from the options set (the environment's Slurm task too), over `texts`.
void TakeOptions(const QCommandLineParser& parser, const TStudyOptions& options, TStudyTexts& texts)
{
    // An option that is not set leaves its text alone, so a loaded study keeps its own value
    // there, and a set one replaces it.
    for (const auto& [option, text] :
         {std::pair{&options.Shard, &texts.Shard}, std::pair{&options.Seed, &texts.Seed},
          std::pair{&options.Spread, &texts.Spread}, std::pair{&options.Distribution, &texts.Distribution},
          std::pair{&options.Yield, &texts.Yield}})
        if (parser.isSet(*option))
            *text = parser.value(*option).toStdString();
    // A flag can be turned on here but not off: what a loaded study has set stays set.
    for (const auto& [option, flag] :
         {std::pair{&options.Truncate, &texts.Truncate}, std::pair{&options.Geometric, &texts.Geometric},
          std::pair{&options.Geometric1, &texts.Geometric1}, std::pair{&options.Geometric2, &texts.Geometric2},
          std::pair{&options.Summary, &texts.Summary}, std::pair{&options.Png, &texts.Picture}})
        *flag = *flag || parser.isSet(*option);
    // Read whether or not --shard asks for slurm; a variable that is not set leaves its value as
    // it was.
    for (const auto& [name, value] :
         {std::pair{"SLURM_ARRAY_TASK_ID", &texts.Slurm.Id}, std::pair{"SLURM_ARRAY_TASK_COUNT", &texts.Slurm.Count},
          std::pair{"SLURM_ARRAY_TASK_MIN", &texts.Slurm.Min}, std::pair{"SLURM_ARRAY_TASK_MAX", &texts.Slurm.Max}})
        if (const char* variable = std::getenv(name))
            *value = variable;
}

// The command of the texts, or a usage error.
TStudyCommand StudyCommandOf(const QCommandLineParser& parser, const TStudyOptions& options, const TStudyTexts& texts)
{
    TStudyCommand command;
    command.Texts = texts;
    const std::string error = ParseStudy(command.Texts, command.Study);
    if (!error.empty())
        throw TUsageError{QString::fromStdString(error)};
    command.Sharded = command.Texts.Shard.has_value();
    // The texts hold just whether a picture is wanted; the file's name comes from the parser.
    if (command.Texts.Picture)
        command.Png = parser.value(options.Png);
    return command;
}

// A study file's study: its yield is the study window's, for its summary and
// picture, which the rows alone do not use.
TStudyCommand ReadLoadedStudy(const QCommandLineParser& parser, const TStudyOptions& options, const TStudyTexts& loaded)
{
    TStudyTexts texts = loaded;
    TakeOptions(parser, options, texts);
    const bool sweep2 = !texts.Words.empty() && texts.Words[0] == "sweep2";
    // Must follow TakeOptions, so that --summary and --png from the command line count. A loaded
    // sweep with a yield loses it in a plain run and keeps it with --summary; a yield given by
    // --yield stays in any case.
    if (!parser.isSet(options.Yield) && !texts.Summary && !(sweep2 && texts.Picture))
        texts.Yield.reset();
    return StudyCommandOf(parser, options, texts);
}

}  // namespace

std::optional<TStudyCommand> ReadStudyCommand(const QCommandLineParser& parser, const TStudyOptions& options,
                                              const QStringList& words, const std::optional<TStudyTexts>& loaded)
{
    if (words.isEmpty() && loaded)
        return ReadLoadedStudy(parser, options, *loaded);
    if (words.isEmpty()) {
        // Without a study these options would be dropped in silence, so the first one set, in this
        // list's order, is refused by name.
        for (const QCommandLineOption* option : {&options.Shard, &options.Seed, &options.Spread, &options.Distribution,
                                                 &options.Truncate, &options.Geometric, &options.Geometric1,
                                                 &options.Geometric2, &options.Summary, &options.Yield, &options.Png})
            if (parser.isSet(*option))
                throw TUsageError{
                    QStringLiteral("--%1 needs a study (sweep, sweep2, tolerance, worstcase or sensitivity)")
                        .arg(option->names()[0])};
        return std::nullopt;
    }
    // Starts from empty texts: a study named on the command line takes nothing from `loaded`.
    TStudyTexts texts;
    for (const QString& word : words)
        texts.Words.push_back(word.toStdString());
    TakeOptions(parser, options, texts);
    return StudyCommandOf(parser, options, texts);
}

std::optional<TMergeRequest> ReadMergeCommand(const QCommandLineParser& parser, const TStudyOptions& options,
                                              const QStringList& words)
{
    if (words.isEmpty() || words.front() != QLatin1String("merge"))
        return std::nullopt;
    // Names every option found on the line, so even --jobs or --load is refused here rather than
    // ignored.
    for (const QString& name : parser.optionNames())
        if (!options.Summary.names().contains(name) && !options.Yield.names().contains(name))
            throw TUsageError{
                QStringLiteral("--%1 does not apply to merge, which takes only --summary and --yield").arg(name)};
    if (words.size() < 2)
        throw TUsageError{QStringLiteral("merge needs PARTS: the outputs of the study's shards")};
    TStudyTexts texts;
    texts.Summary = parser.isSet(options.Summary);
    texts.Yield = Value(parser, options.Yield);
    TMergeRequest request;
    request.Summary = texts.Summary;
    // ParseYield writes into a whole TStudy, so this one serves as a holder from which the yield
    // alone is taken.
    TStudy conditions;
    if (const std::string error = ParseYield(texts, conditions); !error.empty())
        throw TUsageError{QString::fromStdString(error)};
    request.Yield = conditions.Yield;
    for (qsizetype i = 1; i < words.size(); ++i)
        request.Parts.push_back(QFile::encodeName(words[i]).toStdString());
    return request;
}

bool RunMergeCommand(const TMergeRequest& request, void (*report)(const QString& message))
{
    const TStudyOutcome outcome = MergeStudy(request, stdout);
    if (outcome.End != TStudyEnd::Done) {
        report(QString::fromLocal8Bit(outcome.Message));
        return false;
    }
    return true;
}

bool RunStudyCommand(const TStudyCommand& command, const TEditTexts& base, int jobs, const TCliDrawing* drawing,
                     void (*report)(const QString& message), void (*warn)(const QString& message))
{
    const TStudy& study = command.Study;
    for (const std::string& idle : IdleSpreads(study, base))
        warn(QString::fromStdString(idle));
    // Comes before the branch on the kind, so that a sharded sensitivity begins with its shard
    // line too.
    if (command.Sharded && !WriteOut(FormatShardLine(study, base))) {
        report(WriteFailure());
        return false;
    }
    if (study.Kind == TStudyKind::Sensitivity)
        return RunSensitivityCommand(command, base, drawing, report);
    TStudyRequest request;
    request.Study = study;
    request.Base = base;
    request.Jobs = jobs > 0 ? jobs : AvailableProcessors();
    request.Rows = !command.Texts.Summary;
    // The figures of every case, for the summary and the picture only.
    std::vector<TCaseFigures> figures;
    // A run that just prints rows passes null to RunStudy instead of collecting figures that
    // nothing would read.
    const bool keep = command.Texts.Summary || !command.Png.isEmpty();
    // Leaves nothing in the stdio buffer when the study starts: a process forked with a filled
    // buffer would hold its own copy of those bytes and could write them again.
    std::fflush(stdout);
    const TStudyOutcome outcome = RunStudy(request, stdout, keep ? &figures : nullptr,
                                           isatty(STDERR_FILENO) ? stderr : nullptr);
    if (outcome.End != TStudyEnd::Done) {
        report(QString::fromStdString(outcome.Message));
        if (outcome.End == TStudyEnd::Interrupted) {
            // Ended by the signal, as the shell and a scheduler expect of an interrupted program.
            std::fflush(stdout);
            // With the default action back in place, raise() ends the process instead of calling
            // an installed handler, and a shell sees 128 plus the signal's number, 130 for SIGINT.
            // Death by a signal does not flush stdio, hence the flush before it.
            std::signal(outcome.Signal, SIG_DFL);
            std::raise(outcome.Signal);
        }
        return false;
    }
    if (command.Texts.Summary) {
        // The worst-case summary also needs the figures of the nominal circuit, which are not
        // among the cases' figures, so that circuit is run here once more.
        const std::string table = study.Kind == TStudyKind::WorstCase
                                      ? FormatWorstCaseSummary(study, figures, FiguresOf(study, RunNominal(base)))
                                      : FormatSummary(study, figures);
        if (!WriteOut(table)) {
            report(WriteFailure());
            return false;
        }
    }
    // The picture comes last: when it fails, the rows or the summary are already out, and the
    // command still returns false.
    return command.Png.isEmpty() || WritePicture(command.Png, drawing->DrawStudyFigure(study, figures), report);
}

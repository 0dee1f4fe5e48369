#include "cli/cli_study.h"

#include <QFile>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/usage_error.h"
#include "core/file_replace.h"
#include "core/processors.h"
#include "study/figure/study_figure.h"
#include "study/study_options.h"
#include "study/study_run.h"
#include "study/study_summary.h"

TStudyOptions AddStudyOptions(QCommandLineParser& parser)
{
    TStudyOptions options{
        {QStringLiteral("shard"),
         QStringLiteral("Run only the study's cases whose index is K modulo N (0 <= K < N), one of N processes; "
                        "slurm: K and N of the task of a Slurm job array."),
         QStringLiteral("K/N")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the tolerance study's draws (default 1)."),
         QStringLiteral("N")},
        {QStringLiteral("spread"),
         QStringLiteral("Tolerances of the tolerance study in percent, e.g. C1=5,L1=2,k12=1."), QStringLiteral("LIST")},
        {QStringLiteral("distribution"),
         QStringLiteral("uniform (within +-spread, the default) or normal (sigma = spread/3)."),
         QStringLiteral("NAME")},
        {QStringLiteral("geometric"), QStringLiteral("Space the sweep's values in a constant ratio.")},
        {QStringLiteral("summary"), QStringLiteral("Print the study's summary table instead of its rows.")},
        {QStringLiteral("yield"), QStringLiteral("With --summary: the share of cases with energy_C3_percent >= X."),
         QStringLiteral("X")},
        {QStringLiteral("png"), QStringLiteral("Also draw the study into FILE (PNG)."), QStringLiteral("FILE")},
    };
    for (const QCommandLineOption* option : {&options.Shard, &options.Seed, &options.Spread, &options.Distribution,
                                             &options.Geometric, &options.Summary, &options.Yield, &options.Png})
        parser.addOption(*option);
    return options;
}

qsizetype TakeStudyWords(const QStringList& words, qsizetype i, QStringList& studyWords)
{
    if (words[i] == QLatin1String("merge"))
        throw TUsageError{QStringLiteral("merge runs alone: zelvar-cli [--summary [--yield X]] merge PARTS...")};
    const int taken = StudyActionWords(words[i].toStdString());
    if (taken == 0)
        return 0;
    if (!studyWords.isEmpty())
        throw TUsageError{QStringLiteral("only one sweep or tolerance per run")};
    if (i + taken > words.size())
        throw TUsageError{words[i] == QLatin1String("sweep") ? QStringLiteral("sweep needs NAME FROM TO COUNT")
                                                             : QStringLiteral("tolerance needs COUNT")};
    studyWords = words.mid(i, taken);
    return taken;
}

namespace {

std::optional<std::string> Value(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    return parser.value(option).toStdString();
}

}  // namespace

std::optional<TStudyCommand> ReadStudyCommand(const QCommandLineParser& parser, const TStudyOptions& options,
                                              const QStringList& words)
{
    if (words.isEmpty()) {
        for (const QCommandLineOption* option : {&options.Shard, &options.Seed, &options.Spread, &options.Distribution,
                                                 &options.Geometric, &options.Summary, &options.Yield, &options.Png})
            if (parser.isSet(*option))
                throw TUsageError{QStringLiteral("--%1 needs a sweep or tolerance action").arg(option->names()[0])};
        return std::nullopt;
    }
    TStudyTexts texts;
    for (const QString& word : words)
        texts.Words.push_back(word.toStdString());
    texts.Shard = Value(parser, options.Shard);
    texts.Seed = Value(parser, options.Seed);
    texts.Spread = Value(parser, options.Spread);
    texts.Distribution = Value(parser, options.Distribution);
    texts.Yield = Value(parser, options.Yield);
    texts.Geometric = parser.isSet(options.Geometric);
    texts.Summary = parser.isSet(options.Summary);
    for (const auto& [name, value] :
         {std::pair{"SLURM_ARRAY_TASK_ID", &texts.Slurm.Id}, std::pair{"SLURM_ARRAY_TASK_COUNT", &texts.Slurm.Count},
          std::pair{"SLURM_ARRAY_TASK_MIN", &texts.Slurm.Min}, std::pair{"SLURM_ARRAY_TASK_MAX", &texts.Slurm.Max}})
        if (const char* variable = std::getenv(name))
            *value = variable;
    TStudyCommand command;
    const std::string error = ParseStudy(texts, command.Study, command.Yield);
    if (!error.empty())
        throw TUsageError{QString::fromStdString(error)};
    command.Summary = texts.Summary;
    command.Sharded = texts.Shard.has_value();
    if (parser.isSet(options.Png))
        command.Png = parser.value(options.Png);
    return command;
}

std::optional<TMergeRequest> ReadMergeCommand(const QCommandLineParser& parser, const TStudyOptions& options,
                                              const QStringList& words)
{
    if (words.isEmpty() || words.front() != QLatin1String("merge"))
        return std::nullopt;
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
    if (const std::string error = ParseYield(texts, request.Yield); !error.empty())
        throw TUsageError{QString::fromStdString(error)};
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

bool RunStudyCommand(const TStudyCommand& command, const TEditTexts& base, int jobs,
                     void (*report)(const QString& message))
{
    if (command.Sharded) {
        const std::string line = FormatShardLine(command.Study, base);
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
            report(QStringLiteral("Cannot write the study: %1.").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
    }
    TStudyRequest request;
    request.Study = command.Study;
    request.Base = base;
    request.Jobs = jobs > 0 ? jobs : AvailableProcessors();
    request.Rows = !command.Summary;
    // The figures of every case, for the summary and the picture only.
    std::vector<TCaseFigures> figures;
    const bool keep = command.Summary || !command.Png.isEmpty();
    std::fflush(stdout);
    const TStudyOutcome outcome = RunStudy(request, stdout, keep ? &figures : nullptr,
                                           isatty(STDERR_FILENO) ? stderr : nullptr);
    if (outcome.End != TStudyEnd::Done) {
        report(QString::fromStdString(outcome.Message));
        if (outcome.End == TStudyEnd::Interrupted) {
            // Ended by the signal, as the shell and a scheduler expect of an interrupted program.
            std::fflush(stdout);
            std::signal(outcome.Signal, SIG_DFL);
            std::raise(outcome.Signal);
        }
        return false;
    }
    if (command.Summary) {
        const std::string table = FormatSummary(figures, command.Yield ? &*command.Yield : nullptr);
        if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size() || std::fflush(stdout) != 0) {
            report(QStringLiteral("Cannot write the study: %1.").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
    }
    if (!command.Png.isEmpty()) {
        const std::string picture = DrawStudyFigure(command.Study, figures);
        if (picture.empty()) {
            report(QStringLiteral("Cannot draw the study's figure."));
            return false;
        }
        if (const int error = WriteNamedFile(QFile::encodeName(command.Png).toStdString(), picture); error != 0) {
            report(
                QStringLiteral("Cannot write %1: %2.").arg(command.Png, QString::fromLocal8Bit(std::strerror(error))));
            return false;
        }
    }
    return true;
}
